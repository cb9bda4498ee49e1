// The program's worker: the program, its runs and its picture, on the
// page's canvas handed to it, paced by the worker's own animation frames.
// Its script is this, then emscripten's runtime with the WebAssembly
// inside. The page sends { canvas, pauseFrames } first, then the messages
// program_side.js takes; a worker that can't pace the program answers
// { cannotRun } and the page runs it itself.
import { startProgramSide } from './program_side.js';

self.addEventListener('message', function first({ data }) {
  self.removeEventListener('message', first);
  if (typeof self.requestAnimationFrame !== 'function') {
    self.postMessage({ cannotRun: 'no animation frames in a worker' });
    return;
  }
  const side = startProgramSide(data.canvas, () => new OffscreenCanvas(1, 1), data.pauseFrames,
                                (message, transfer) => self.postMessage(message, transfer));
  // Named on the worker's global, as the page names its state, for whoever
  // drives the page (the tests look at its canvas).
  self.picture = side.drawing;
  self.addEventListener('message', ({ data }) => side.handle(data));
  // Whatever fails in here once the program runs ends as a failure the
  // page says.
  self.addEventListener('unhandledrejection', (event) => {
    self.postMessage({ failed: String(event.reason?.message || event.reason) });
  });
});
