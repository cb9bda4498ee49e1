// The program's end of the page: the runs, the picture and the calls into
// the program, driven by the page's messages and telling the page what it
// shows. It runs in the program's worker where the browser allows, so that
// the frames leave the page's thread to the visitor, or on the page
// itself; the messages are the same either way.
//
// From the page: { start }, { continue }, { togglePause }, { step },
// { key: { code, down, locks } }, { releaseKeys }, { storeFont: bytes, or
// null for a file that can't be read }, { removeFont }, { rate: name },
// { look: name }, { layout: { width, height } } (the picture's box in the
// screen's pixels), { hidden: whether the page is out of sight },
// { pauseFirstRun } and { save }.
// To the page: { ready, message: the text the program scrolls }, { state: { state, text, frame, returnCode } },
// { started }, { drawn: frame, textMode }, { write: bytes },
// { lookNote: text }, { picture: { frame, width, height, rgb } } and
// { failed: what }.
import * as program from './program.js';
import { Picture } from './picture.js';
import { Runs } from './runs.js';

// canvas: the one shown; newCanvas(): another of its kind; pauseFrames: the
// frames to pause at; tell(message, transfer): to the page. Returns how to
// hand it a message from the page, and the picture's drawing.
export function startProgramSide(canvas, newCanvas, pauseFrames, tell) {
  const picture = new Picture(canvas, newCanvas);
  const runs = new Runs(new Set(pauseFrames), {
    state: (state) => tell({ state }),
    started: () => tell({ started: true }),
    failed: (what) => tell({ failed: what }),
  });
  program.answerImports({
    waitForAnimationFrame: (resume) => runs.waitForAnimationFrame(resume),
    waitForContinue: (resume) => runs.waitForContinue(resume),
    pausesAt: (frame) => runs.pausesAt(frame),
    drawPicture(lines, width, height, textMode, lineRuns, count, frame) {
      picture.draw(lines, width, height, lineRuns, count);
      runs.frame = frame;
      tell({ drawn: frame, textMode });
    },
    // A view of the program's memory would take all of that memory along.
    write: (bytes) => tell({ write: bytes.slice() }),
  });
  program.onAbort((what) => tell({ failed: String(what) }));

  // The look, for the rows of the screen's pixels the picture fills: the
  // program draws the crt look's rows itself, where they fit.
  let look = 'sharp', rows = 0, ready = false, lookNote = '';
  function applyLook() {
    if (!ready || !rows) return;
    // Said once as the page opens, and again each time the picture's
    // height crosses the crt look's line: not at every size in between.
    const note = program.setLook(look, rows);
    if ((note === '') !== (lookNote === '')) {
      lookNote = note;
      tell({ lookNote });
    }
    program.redrawPicture();
  }

  const on = {
    start: () => runs.start(),
    continue: () => runs.continue(),
    togglePause: () => runs.togglePause(),
    step: () => runs.step(),
    key: ({ code, down, locks }) => program.key(code, down, locks),
    releaseKeys: () => program.releaseKeys(),
    storeFont: (bytes) => program.storeFont(bytes),
    removeFont: () => program.removeFont(),
    rate: (name) => program.setRate(name),
    hidden: (hidden) => runs.setHidden(hidden),
    pauseFirstRun: () => runs.pauseFirstRun(),
    look(name) {
      look = name;
      applyLook();
    },
    layout({ width, height }) {
      picture.fit(width, height);
      if (height === rows) return;
      rows = height;
      applyLook();
    },
    save() {
      const shown = program.framePicture();
      tell({ picture: shown }, [shown.rgb.buffer]);
    },
  };
  program.whenReady().then(() => {
    ready = true;
    applyLook();
    tell({ ready: true, message: program.messageText() });
  });
  return {
    handle(message) {
      for (const [name, value] of Object.entries(message)) on[name]?.(value);
    },
    drawing: picture.drawing,
  };
}
