// A font opened the two ways a person opens one: through the file picker,
// or dropped on the screen. Returns the file's name, as the page reports it.
import { mkdtempSync, promises as fs, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The picker's files stay until the process ends: the page reads them
// after the pick, at its own pace.
let pickedDir = null;
function pickerFolder() {
  if (!pickedDir) {
    pickedDir = mkdtempSync(path.join(os.tmpdir(), 'scroller-fonts-'));
    process.on('exit', () => rmSync(pickedDir, { recursive: true, force: true }));
  }
  return pickedDir;
}

let opened = 0;
export async function openFont(page, font, via) {
  const name = `font-${font.length}-${++opened}.bin`;
  if (via === 'picker') {
    const file = path.join(pickerFolder(), name);
    await fs.writeFile(file, font);
    await (await page.$('#font')).uploadFile(file);
  } else {
    await page.evaluate((name, base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
    }, name, Buffer.from(font).toString('base64'));
  }
  return name;
}
