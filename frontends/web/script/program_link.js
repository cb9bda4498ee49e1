// Where the program runs, seen from the page: in a worker of its own, on
// the canvas handed to it, where the browser allows; on the page itself
// otherwise. Both take the same messages (program_side.js). The worker's
// script, and the program's (emscripten's runtime with the WebAssembly
// inside), ride in the page's script as text: a page opened from a file
// can start a worker from a Blob, and load nothing beside it.
import programSource from 'program-source';
import programWorkerSource from 'program-worker-source';

import { startProgramSide } from './program_side.js';

function canHandOver(canvas) {
  return typeof canvas.transferControlToOffscreen === 'function' && typeof Worker === 'function' &&
    typeof OffscreenCanvas === 'function';
}

// The program in a worker, or null. cannotRun() is called where the worker
// turns out unable to run it, before it is ready.
function inWorker(canvas, pauseFrames, onMessage, cannotRun) {
  if (!canHandOver(canvas)) return null;
  let worker;
  try {
    const url = URL.createObjectURL(new Blob([programWorkerSource, '\n', programSource], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
  } catch {
    return null;
  }
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({ canvas: offscreen, pauseFrames: [...pauseFrames] }, [offscreen]);
  let ready = false, failed = false;
  worker.addEventListener('message', ({ data }) => {
    if (data.cannotRun) {
      cannotRun();
      return;
    }
    if (data.ready) ready = true;
    if (data.failed) failed = true;
    onMessage(data);
  });
  worker.addEventListener('error', (event) => {
    // Handled here: not reported again as an error of the page's own.
    event.preventDefault();
    if (!ready) {
      cannotRun();
    } else if (!failed) {
      failed = true;
      onMessage({ failed: event.message || 'an error in its worker' });
    }
  });
  return { post: (message) => worker.postMessage(message), worker };
}

// The program on the page: its runtime runs as a script of the page.
function here(canvas, pauseFrames, onMessage) {
  const side = startProgramSide(canvas, () => document.createElement('canvas'), pauseFrames, onMessage);
  (0, eval)(programSource); // at the page's top level, where it finds the Module object
  return { post: (message) => side.handle(message) };
}

export class ProgramLink {
  // canvas: the picture's; onMessage(message): each message from the
  // program; onCanvas(canvas): a new canvas has taken the picture's place.
  constructor(canvas, pauseFrames, onMessage, onCanvas) {
    this.early = []; // what was sent before the program was ready, to send again where it moves
    const heard = (message) => {
      if (message.ready) this.early = null;
      onMessage(message);
    };
    this.program = inWorker(canvas, pauseFrames, heard, () => {
      // A worker that can't run (a browser that refuses a script from a
      // Blob, say) leaves its canvas unusable here: a new one takes its place.
      this.program.worker.terminate();
      const fresh = canvas.cloneNode(false);
      canvas.replaceWith(fresh);
      const early = this.early;
      this.early = [];
      this.program = here(fresh, pauseFrames, heard);
      this.runsIn = 'page';
      onCanvas(fresh);
      for (const message of early) this.send(message);
    });
    this.runsIn = this.program ? 'worker' : 'page';
    if (!this.program) this.program = here(canvas, pauseFrames, heard);
  }

  // Messages are copied, never transferred: those sent early may be sent
  // again.
  send(message) {
    this.early?.push(message);
    this.program.post(message);
  }
}
