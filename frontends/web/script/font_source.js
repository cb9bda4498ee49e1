// Where the program's font.dat comes from: the file beside the page, or one
// the visitor picks or drops. Each is read only up to the same bound, so no
// file costs the browser more than that: the program reads far less.
const fontBytesKept = 1 << 20;

// The first bytes of a picked or dropped file; rejects if it can't be read.
export async function readFontFile(file) {
  return new Uint8Array(await file.slice(0, fontBytesKept).arrayBuffer());
}

// The first bytes of the font beside the page, read as a stream that is
// cancelled at the bound. Rejects with an Error whose message says why.
export async function fetchFontBeside(address) {
  const response = await fetch(address, { cache: 'no-cache' });
  if (!response.ok) throw new Error('HTTP ' + response.status);
  const reader = response.body.getReader();
  const kept = new Uint8Array(fontBytesKept);
  let size = 0;
  while (size < fontBytesKept) {
    const { done, value } = await reader.read();
    if (done) return kept.slice(0, size);
    const taken = Math.min(value.length, fontBytesKept - size);
    kept.set(value.subarray(0, taken), size);
    size += taken;
  }
  reader.cancel().catch(() => {});
  return kept;
}

// Whether a failed read of the font beside the page is the browser keeping
// a page opened from a file from the files beside it.
export function refusedFromFile(address) {
  return new URL(address, location.href).protocol === 'file:';
}
