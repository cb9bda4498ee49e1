// The program's display on the page: where the picture stands, and who
// draws it. The program sends one line for each run of scan lines that show
// the same line; only the changed ones go on, with the runs, to the
// drawing (picture_drawing.js). That runs in a worker of its own where the
// browser can hand a canvas to one, which leaves this thread the program
// and the user; elsewhere it runs here, on the same canvas.
import workerSource from 'picture-worker-source';

import { bytes, words } from './program.js';
import { PictureDrawing } from './picture_drawing.js';
import { packUpdate } from './picture_update.js';
import { pageState } from './runs.js';

// At most this many pictures wait for the worker. One that falls behind
// (a slow machine, a large crt picture) gets no more until it catches up,
// and then the latest picture whole: the page's memory stays bounded.
const waitingAtMost = 16;

// The drawing in a worker, on the canvas handed over to it; null where the
// browser can't do that. A worker's script comes from the page's own script
// (a Blob), so a page opened from a file can start one as well. caughtUp()
// is called when pictures were held back and the worker can take more.
function drawingInWorker(canvas, caughtUp) {
  if (typeof canvas.transferControlToOffscreen !== 'function' || typeof Worker !== 'function' ||
      typeof OffscreenCanvas !== 'function')
    return null;
  let worker;
  try {
    const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
  } catch {
    return null;
  }
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({ canvas: offscreen }, [offscreen]);
  // Copied into the same buffer each time its size is the same, and posted
  // as a copy: no new memory each frame.
  let buffer = null, sent = 0, drawn = 0, holding = false;
  worker.addEventListener('message', ({ data }) => {
    if (typeof data?.drawn !== 'number') return;
    drawn = data.drawn;
    if (holding && sent - drawn < waitingAtMost) {
      holding = false;
      caughtUp();
    }
  });
  return {
    update(update) {
      if (sent - drawn >= waitingAtMost) {
        holding = true;
        return;
      }
      buffer = packUpdate(update, buffer);
      worker.postMessage(buffer);
      ++sent;
    },
    resize(width, height) {
      worker.postMessage({ resize: { width, height } });
    },
    worker,
  };
}

function drawingHere(canvas) {
  return new PictureDrawing(canvas, () => document.createElement('canvas'));
}

export class Picture {
  // area: the element the picture is centred in; canvas: the visible one.
  constructor(area, canvas) {
    this.area = area;
    this.canvas = canvas;
    this.drawing = drawingInWorker(canvas, () => this.drawLastAgain()) || drawingHere(canvas);
    this.drawing.worker?.addEventListener('error', () => this.drawHere());
    pageState.pictureDrawnBy = this.drawing.worker ? 'worker' : 'page';
    this.box = { left: 0, top: 0, width: 0, height: 0 }; // CSS pixels, in the area
    this.display = { width: 0, height: 0 };               // the display's own pixels
    this.size = { width: 0, height: 0 };                  // the canvas's pixels
    this.deviceWidth = 1;                                 // the box, in the screen's pixels
    this.deviceHeight = 1;
    this.runCount = 0;                                    // the lines in the last picture
    this.last = null;                                     // the last picture, to draw it again
    this.onLayout = () => {};                             // called with the box after each layout
    this.onRows = () => {};                               // called with the device rows it fills
  }

  // A worker that can't run (a browser that refuses a script from a Blob,
  // say) leaves its canvas unusable here: a new one takes its place.
  drawHere() {
    this.drawing.worker.terminate();
    const canvas = this.canvas.cloneNode(false);
    this.canvas.replaceWith(canvas);
    this.canvas = canvas;
    this.drawing = drawingHere(canvas);
    pageState.pictureDrawnBy = 'page';
    this.size = { width: 0, height: 0 };
    this.drawLastAgain();
  }

  // The last picture, every line of it, as the program's memory holds it.
  drawLastAgain() {
    if (this.last) this.draw(...this.last, true);
  }

  layout() {
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = this.area.clientWidth, areaHeight = this.area.clientHeight;
    const width = Math.min(areaWidth, areaHeight * 4 / 3);
    // Whole device pixels, so the edges stay crisp.
    const deviceWidth = Math.max(1, Math.floor(width * ratio));
    const deviceHeight = Math.max(1, Math.floor(deviceWidth * 3 / 4));
    const box = this.box;
    box.width = deviceWidth / ratio;
    box.height = deviceHeight / ratio;
    box.left = Math.round((areaWidth - box.width) / 2 * ratio) / ratio;
    box.top = Math.round((areaHeight - box.height) / 2 * ratio) / ratio;
    const style = this.canvas.style;
    style.left = box.left + 'px';
    style.top = box.top + 'px';
    style.width = box.width + 'px';
    style.height = box.height + 'px';
    this.deviceWidth = deviceWidth;
    this.deviceHeight = deviceHeight;
    this.onLayout(box);
    this.onRows(deviceHeight);
    if (this.fitCanvas()) this.drawing.resize(this.size.width, this.size.height);
  }

  // The canvas's size for the display in this box; whether it is new.
  fitCanvas() {
    const display = this.display, size = this.size;
    if (!display.width) return false;
    const across = Math.max(1, Math.floor(this.deviceWidth / display.width));
    const down = Math.max(1, Math.floor(this.deviceHeight / display.height));
    if (size.width === display.width * across && size.height === display.height * down) return false;
    size.width = display.width * across;
    size.height = display.height * down;
    return true;
  }

  // The program's picture: `count` lines at byte `lines` of its memory, and
  // their runs at word `runs`. The lines from the first changed one to the
  // last go on in one piece; all of them where the display is new.
  draw(lines, width, height, runs, count, all = false) {
    this.last = [lines, width, height, runs, count];
    const display = this.display;
    if (display.width !== width || display.height !== height || this.runCount !== count) all = true;
    this.runCount = count;
    display.width = width;
    display.height = height;
    this.fitCanvas();
    const lineRuns = words(runs, count * 3);
    let first = 0, end = 0;
    for (let run = 0; run < count; ++run) {
      if (!all && !lineRuns[run * 3 + 2]) continue;
      if (end === 0) first = run;
      end = run + 1;
    }
    const changed = bytes(lines + first * width * 4, (end - first) * width * 4);
    this.drawing.update({ width, height, runs: lineRuns, first, lines: changed, all,
                          canvasWidth: this.size.width, canvasHeight: this.size.height });
  }
}
