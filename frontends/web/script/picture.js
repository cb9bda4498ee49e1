// The program's picture, where the program runs: the program sends one line
// for each run of scan lines that show the same line, and only the changed
// ones go on, with the runs, to the drawing (picture_drawing.js) on the
// page's canvas, or on that canvas handed to the program's worker. The page
// says how many of the screen's pixels the picture's box holds; the canvas
// takes the display enlarged by whole multiples to fit them.
import { bytes, words } from './program.js';
import { PictureDrawing } from './picture_drawing.js';

export class Picture {
  // canvas: the one shown; newCanvas(): a canvas of the same kind.
  constructor(canvas, newCanvas) {
    this.drawing = new PictureDrawing(canvas, newCanvas);
    this.display = { width: 0, height: 0 }; // the display's own pixels
    this.size = { width: 0, height: 0 };    // the canvas's pixels
    this.box = { width: 1, height: 1 };     // the picture's box, in the screen's pixels
    this.runCount = 0;                      // the lines in the last picture
  }

  // The box at a new size, from the page's layout.
  fit(width, height) {
    this.box.width = width;
    this.box.height = height;
    if (this.fitCanvas()) this.drawing.resize(this.size.width, this.size.height);
  }

  // The canvas's size for the display in the box; whether it is new.
  fitCanvas() {
    const display = this.display, size = this.size;
    if (!display.width) return false;
    const across = Math.max(1, Math.floor(this.box.width / display.width));
    const down = Math.max(1, Math.floor(this.box.height / display.height));
    if (size.width === display.width * across && size.height === display.height * down) return false;
    size.width = display.width * across;
    size.height = display.height * down;
    return true;
  }

  // The program's picture: `count` lines at byte `lines` of its memory, and
  // their runs at word `runs`. The lines from the first changed one to the
  // last go to the drawing; all of them where the display is new.
  draw(lines, width, height, runs, count) {
    const display = this.display;
    const all = display.width !== width || display.height !== height || this.runCount !== count;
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
