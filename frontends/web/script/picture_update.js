// A picture update as the page sends it to the picture's worker: one
// ArrayBuffer, so that a message is one copy and no object to clone. Eight
// words of sizes and flags, the line runs (three words a line), then the lines' RGBA
// bytes from `first` on.
// The worker says how many updates it has drawn after this many more.
export const drawnEvery = 8;

const fields = ['width', 'height', 'first', 'all', 'canvasWidth', 'canvasHeight', 'runWords', 'lineBytes'];
const headerBytes = fields.length * 4;

// Packs `update` ({ width, height, runs, first, lines, all, canvasWidth,
// canvasHeight }, its arrays views of the program's memory) into `buffer`
// where it is the size needed, or into a new one; returns the buffer.
export function packUpdate(update, buffer) {
  const size = headerBytes + update.runs.length * 4 + update.lines.length;
  if (!buffer || buffer.byteLength !== size) buffer = new ArrayBuffer(size);
  const header = new Int32Array(buffer, 0, fields.length);
  const sizes = { ...update, all: update.all ? 1 : 0, runWords: update.runs.length, lineBytes: update.lines.length };
  fields.forEach((field, at) => { header[at] = sizes[field]; });
  new Int32Array(buffer, headerBytes, update.runs.length).set(update.runs);
  new Uint8Array(buffer, headerBytes + update.runs.length * 4).set(update.lines);
  return buffer;
}

// The update a buffer from packUpdate holds, its arrays views of it.
export function unpackUpdate(buffer) {
  const header = new Int32Array(buffer, 0, fields.length);
  const update = {};
  fields.forEach((field, at) => { update[field] = header[at]; });
  update.runs = new Int32Array(buffer, headerBytes, update.runWords);
  update.lines = new Uint8Array(buffer, headerBytes + update.runWords * 4, update.lineBytes);
  return update;
}
