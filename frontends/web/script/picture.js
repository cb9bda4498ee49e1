// The program's display on the page. The program sends one line for each
// run of scan lines that show the same line; `source` holds them, one pixel
// row each. The visible canvas holds the display enlarged by whole multiples
// without smoothing, and the browser scales that to the 4:3 box with
// smoothing: sharp, even pixels. Only the lines the program drew again go
// up and are enlarged; a new size, or a canvas the browser lost, takes them
// all from the program's memory.
import { memory, words } from './program.js';

export class Picture {
  // area: the element the picture is centred in; canvas: the visible one.
  constructor(area, canvas) {
    this.area = area;
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.source = document.createElement('canvas');
    this.sourceContext = this.source.getContext('2d');
    this.box = { left: 0, top: 0, width: 0, height: 0 }; // CSS pixels, in the area
    this.display = { width: 0, height: 0 };               // the display's own pixels
    this.lineRuns = new Int32Array(0);                    // (top, lines, changed) of each line
    this.linesAt = 0;                                     // where the lines are in the program's memory
    this.image = null;                                    // the lines, over that memory
    this.onLayout = () => {};                             // called with the box after each layout
    this.onRows = () => {};                               // called with the device rows it fills
    for (const each of [this.source, canvas]) each.addEventListener('contextrestored', () => this.redrawAll());
  }

  lineImage() {
    const count = this.lineRuns.length / 3, width = this.display.width;
    const image = this.image;
    if (!image || image.data.buffer !== memory() || image.data.byteOffset !== this.linesAt ||
        image.width !== width || image.height !== count)
      this.image = new ImageData(new Uint8ClampedArray(memory(), this.linesAt, width * count * 4), width, count);
    return this.image;
  }

  // The lines from the first changed one to the last go up in one piece.
  uploadLines(all) {
    const runs = this.lineRuns;
    let first = -1, last = -1;
    for (let run = 0; run < runs.length / 3; ++run) {
      if (!all && !runs[run * 3 + 2]) continue;
      if (first < 0) first = run;
      last = run;
    }
    if (first >= 0)
      this.sourceContext.putImageData(this.lineImage(), 0, 0, 0, first, this.display.width, last - first + 1);
  }

  // Neighbouring runs of one height are enlarged together: their lines
  // stand in a block, each over the same number of scan lines.
  drawRuns(all) {
    const runs = this.lineRuns, canvas = this.canvas;
    const down = canvas.height / this.display.height;
    this.context.imageSmoothingEnabled = false;
    for (let first = 0; first < runs.length;) {
      let last = first + 3;
      if (all || runs[first + 2]) {
        while (last < runs.length && (all || runs[last + 2]) && runs[last + 1] === runs[first + 1]) last += 3;
        const count = (last - first) / 3, height = runs[first + 1] * down;
        this.context.drawImage(this.source, 0, first / 3, this.source.width, count,
                               0, runs[first] * down, canvas.width, count * height);
      }
      first = last;
    }
  }

  // After the browser drops a canvas's pixels (its graphics memory was
  // reclaimed, say), the picture is drawn whole again.
  redrawAll() {
    if (!this.display.width) return;
    this.uploadLines(true);
    this.drawRuns(true);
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
    this.onLayout(box);
    this.onRows(deviceHeight);
    const display = this.display;
    if (!display.width) return;
    const across = Math.max(1, Math.floor(deviceWidth / display.width));
    const down = Math.max(1, Math.floor(deviceHeight / display.height));
    if (this.canvas.width !== display.width * across || this.canvas.height !== display.height * down) {
      this.canvas.width = display.width * across;
      this.canvas.height = display.height * down;
    }
    this.drawRuns(true);
  }

  // The program's picture: `count` lines at byte `lines` of its memory, and
  // their runs at word `runs`.
  draw(lines, width, height, runs, count) {
    const display = this.display;
    const resized = display.width !== width || display.height !== height;
    display.width = width;
    display.height = height;
    this.linesAt = lines;
    if (this.lineRuns.length !== count * 3) this.lineRuns = new Int32Array(count * 3);
    this.lineRuns.set(words(runs, count * 3));
    // A canvas given a new size is cleared.
    const source = this.source;
    const newSource = source.width !== width || source.height !== count;
    if (newSource) {
      source.width = width;
      source.height = count;
    }
    this.uploadLines(newSource);
    if (resized) this.layout();
    else this.drawRuns(false);
  }
}
