// The page around the program: it puts the parts together. Bundled, it is
// page.js, which runs before scroller.js; the program calls the imports
// given to answerImports() while it runs.
import { readAddressOptions } from './address_options.js';
import { Controls } from './controls.js';
import { DosConsole } from './dos_console.js';
import { fetchFontBeside, readFontFile, refusedFromFile } from './font_source.js';
import { holdStopKeys, letGoOfStopKeys, listenForKeys } from './keys.js';
import { Picture } from './picture.js';
import * as program from './program.js';
import { Runs, pageState } from './runs.js';
import { savePicture } from './saved_picture.js';

const controls = new Controls();
const options = readAddressOptions(location.search);
const fontBeside = 'font.dat';

// Where the crt look asked for falls back to sharp, why; said in the status
// line while it does.
let lookNote = '';
let stateText = '';

function sayState(text) {
  stateText = text;
  controls.say([text, pageState.font, lookNote, ...options.problems]);
}

function start() {
  if (typeof WebAssembly !== 'object') {
    pageState.state = 'failed';
    controls.notify('This page needs WebAssembly, which this browser does not have.');
    controls.say([]);
    program.onAbort(() => {});
    return;
  }

  const picture = new Picture(document.getElementById('screen'), document.getElementById('picture'));
  const dosConsole = new DosConsole(document.getElementById('console'));
  picture.onLayout = (box) => dosConsole.layout(box);

  // The look, for the rows of the screen's pixels the picture fills: the
  // program draws the crt look's rows itself, where they fit.
  let look = options.look || 'sharp', rows = 0, ready = false;
  function applyLook() {
    if (!ready || !rows) return;
    const note = program.setLook(look, rows);
    if (note !== lookNote) {
      lookNote = note;
      sayState(stateText);
    }
    program.redrawPicture();
  }
  picture.onRows = (deviceRows) => {
    if (deviceRows === rows) return;
    rows = deviceRows;
    applyLook();
  };

  const runs = new Runs(options.pauseFrames, {
    state(state, text) {
      controls.offer(state);
      sayState(text);
    },
    started() {
      letGoOfStopKeys();
      dosConsole.clear();
    },
    ended() {
      letGoOfStopKeys();
      controls.leaveFullscreen();
    },
  });

  program.answerImports({
    waitForAnimationFrame: (resume) => runs.waitForAnimationFrame(resume),
    waitForContinue: (resume) => runs.waitForContinue(resume),
    pausesAt: (frame) => runs.pausesAt(frame),
    drawPicture(lines, width, height, textMode, lineRuns, count, frame) {
      picture.draw(lines, width, height, lineRuns, count);
      pageState.frame = frame;
      dosConsole.showIn(textMode);
    },
    write: (bytes) => dosConsole.write(bytes),
  });
  program.onAbort((what) => {
    pageState.state = 'failed';
    controls.notify('The program stopped: ' + what);
  });

  // A font picked or dropped before the program is ready is the one its
  // first run uses; after that, each starts a run with it.
  let picked = null; // { bytes, label }, until the first run
  function useFont(font) {
    if (!ready) {
      picked = font;
      return;
    }
    controls.clearNotice();
    pageState.font = font.label;
    if (font.bytes === undefined) program.removeFont();
    else program.storeFont(font.bytes);
    runs.start();
  }
  function openFont(file) {
    readFontFile(file).then((bytes) => bytes, () => null)
      .then((bytes) => useFont({ bytes, label: 'font.dat: ' + file.name }));
  }

  async function fontAtStart() {
    try {
      return { bytes: await fetchFontBeside(fontBeside), label: 'font.dat beside the page' };
    } catch (error) {
      if (refusedFromFile(fontBeside)) return null;
      return { bytes: undefined, label: 'font.dat beside the page: ' + (error.message || 'not fetched') };
    }
  }

  controls.listen({
    continue: () => runs.continue(),
    pause: () => runs.togglePause(),
    step: () => runs.step(),
    save() {
      if (ready) savePicture().catch((error) => controls.say([error.message]));
    },
    look(name) {
      look = name;
      applyLook();
    },
    stop() {
      if (!runs.running()) return;
      holdStopKeys();
      runs.continue();
    },
    again() {
      if (ready && pageState.state !== 'waiting') runs.start();
    },
    font: openFont,
    rate(name) {
      if (ready) program.setRate(name);
    },
  });
  if (options.rate) controls.setRate(options.rate);
  controls.setLook(look);

  program.whenReady().then(async () => {
    program.setRate(controls.rateSelect.value);
    listenForKeys({
      togglePause: () => runs.togglePause(),
      step: () => runs.step(),
      // Ctrl and Alt reach a paused program once it passes its retrace.
      ctrlAndAlt: () => runs.continue(),
    });
    const font = picked || await fontAtStart();
    ready = true;
    applyLook();
    if (picked || font) {
      useFont(picked || font);
      return;
    }
    pageState.state = 'waiting';
    controls.offer('waiting');
    sayState('waiting for a font');
    controls.notify('This browser does not let a page opened from a file read the font.dat beside it. ' +
                    'Open it, or another font, here:', { offerFont: true });
  });

  new ResizeObserver(() => picture.layout()).observe(picture.area);
  window.addEventListener('resize', () => picture.layout()); // a change of zoom changes the device pixels
  picture.layout();
  controls.offer('loading');
  sayState('Loading…');
}

start();
