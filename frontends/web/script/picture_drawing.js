// The drawing of the program's picture on one canvas, wherever that canvas
// lives: handed to the picture's worker, or on the page where a browser
// can't hand it over. It keeps its own copy of the program's lines, one
// pixel row each, and `source` holds them too; the canvas holds the display
// enlarged by whole multiples without smoothing, and the browser scales
// that to the 4:3 box with smoothing: sharp, even pixels. Only the lines
// the program drew again go up and are enlarged; a new size, or a canvas
// the browser lost, takes them all from the copy.
export class PictureDrawing {
  // canvas: the one shown (an OffscreenCanvas, or the page's own canvas);
  // newCanvas(): a canvas for the lines, of the same kind.
  constructor(canvas, newCanvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.source = newCanvas();
    this.sourceContext = this.source.getContext('2d');
    this.display = { width: 0, height: 0 }; // the display's own pixels
    this.lineRuns = new Int32Array(0);      // (top, lines, changed) of each line
    this.image = null;                      // every line, as RGBA
    for (const each of [this.source, canvas]) each.addEventListener('contextrestored', () => this.redrawAll());
  }

  // One picture from the program: the display's size, its line runs, and
  // the RGBA bytes of the lines from `first` on (the changed ones among
  // them, or every line where `all`), with the canvas's size. The arrays
  // may be views of memory the program draws over next: they are copied.
  update({ width, height, runs, first, lines, all, canvasWidth, canvasHeight }) {
    const count = runs.length / 3;
    this.display.width = width;
    this.display.height = height;
    if (this.lineRuns.length !== runs.length) this.lineRuns = new Int32Array(runs.length);
    this.lineRuns.set(runs);
    if (!this.image || this.image.width !== width || this.image.height !== count)
      this.image = new ImageData(width, count);
    if (lines.length) this.image.data.set(lines, first * width * 4);
    // A canvas given a new size is cleared.
    const source = this.source;
    if (source.width !== width || source.height !== count) {
      source.width = width;
      source.height = count;
      this.sourceContext.putImageData(this.image, 0, 0);
    } else if (lines.length) {
      this.sourceContext.putImageData(this.image, 0, 0, 0, first, width, lines.length / (width * 4));
    }
    if (!this.fit(canvasWidth, canvasHeight)) this.drawRuns(all);
  }

  // The canvas at a new size, from a new layout.
  resize(width, height) {
    this.fit(width, height);
  }

  // The canvas at this size, drawn whole where that is new; whether it was.
  fit(width, height) {
    if (this.canvas.width === width && this.canvas.height === height) return false;
    this.canvas.width = width;
    this.canvas.height = height;
    this.drawRuns(true);
    return true;
  }

  // Neighbouring runs of one height are enlarged together: their lines
  // stand in a block, each over the same number of scan lines.
  drawRuns(all) {
    if (!this.display.height) return;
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
    if (!this.image) return;
    this.sourceContext.putImageData(this.image, 0, 0);
    this.drawRuns(true);
  }
}
