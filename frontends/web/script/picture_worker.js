// The picture's worker: it draws the program's picture on the page's canvas,
// handed to it, so that the enlarging and the browser's canvas work stay off
// the thread that runs the program and answers the user. The page sends
// { canvas } first, then updates (picture_update.js) and { resize }; the
// worker answers { drawn } now and then, so that the page can hold back.
import { PictureDrawing } from './picture_drawing.js';
import { drawnEvery, unpackUpdate } from './picture_update.js';

let drawn = 0; // updates drawn, told to the page every drawnEvery

self.onmessage = ({ data }) => {
  if (data.canvas) {
    // Named on the worker's global, as the page names its state, for
    // whoever drives the page (the tests look at its canvas).
    self.picture = new PictureDrawing(data.canvas, () => new OffscreenCanvas(1, 1));
    return;
  }
  if (data instanceof ArrayBuffer) {
    self.picture.update(unpackUpdate(data));
    if (++drawn % drawnEvery === 0) self.postMessage({ drawn });
  } else if (data.resize) self.picture.resize(data.resize.width, data.resize.height);
};
