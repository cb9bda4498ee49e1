// The page around the program: it puts the parts together, and talks to
// the program, wherever it runs, in messages (program_side.js). Bundled, it
// is page.js, the page's one script, the program inside.
import { readAddressOptions } from './address_options.js';
import { Controls } from './controls.js';
import { DosConsole } from './dos_console.js';
import { fetchFontBeside, readFontFile, refusedFromFile } from './font_source.js';
import { holdStopKeys, letGoOfStopKeys, listenForKeys } from './keys.js';
import { PictureBox } from './picture_box.js';
import { ProgramLink } from './program_link.js';
import { savePicture } from './saved_picture.js';
import { shownSafely } from './shown_text.js';

const controls = new Controls();
const options = readAddressOptions(location.search);
const fontBeside = 'font.dat';

// Where the crt look asked for falls back to sharp, why; said in the status
// line while it does.
let lookNote = '';
let stateText = '';
// Where the browser asks for reduced motion, the page opens paused at the
// first frame, and says so until the run goes on.
const reducedMotion = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
let motionNote = '';

function sayState(text) {
  stateText = text;
  controls.say([text, motionNote, pageState.font, lookNote, ...options.problems]);
}

// What the page is doing, for whoever drives it (the tests, the benchmark).
const pageState = window.scroller = {
  state: 'loading',  // loading, waiting (for a font), running, paused, ended or failed
  frame: 0,          // the frame drawn last, from 1
  returnCode: null,  // once ended
  font: '',          // where font.dat came from
  runsIn: '',        // where the program runs: worker, or page where the browser can't hand a canvas to a worker
};

function start() {
  if (typeof WebAssembly !== 'object') {
    pageState.state = 'failed';
    controls.notify('This page needs WebAssembly, which this browser does not have.');
    controls.say([]);
    return;
  }

  const box = new PictureBox(document.getElementById('screen'), document.getElementById('picture'));
  const dosConsole = new DosConsole(document.getElementById('console'));
  box.onLayout = (where) => dosConsole.layout(where);

  let ready = false, saved = null;
  function showState({ state, text, frame, returnCode }) {
    if (pageState.state === 'failed') return;
    if (pageState.state === 'paused' && state !== 'paused') motionNote = '';
    pageState.state = state;
    pageState.frame = frame;
    pageState.returnCode = returnCode;
    controls.offer(state);
    sayState(text);
    if (state === 'ended') {
      letGoOfStopKeys();
      controls.leaveFullscreen();
    }
  }
  // A run asked for starts at once on the page: what the program tells of
  // the run before it, until it says the new one started, is let go.
  let startsAsked = 0;
  function startRun() {
    showState({ state: 'running', text: 'running', frame: 0, returnCode: null });
    ++startsAsked;
    program.send({ start: true });
  }
  function fail(what) {
    if (pageState.state === 'failed') return;
    pageState.state = 'failed';
    controls.offer('failed');
    sayState('failed');
    controls.notify('The program stopped: ' + what);
    letGoOfStopKeys();
    controls.leaveFullscreen();
  }
  const heard = {
    ready(_, { message }) {
      // What the picture shows, for a screen reader: the program's own text.
      if (message) box.canvas.setAttribute('aria-label', 'The VGA screen, scrolling the text “' + message + '”');
      whenReady();
    },
    state(report) {
      if (!startsAsked) showState(report);
    },
    started() {
      --startsAsked;
      letGoOfStopKeys();
      dosConsole.clear();
    },
    drawn(frame, { textMode }) {
      if (startsAsked) return;
      pageState.frame = frame;
      dosConsole.showIn(textMode);
    },
    write(bytes) {
      if (!startsAsked) dosConsole.write(bytes);
    },
    lookNote(note) {
      lookNote = note;
      sayState(stateText);
    },
    picture(shown) {
      saved?.(shown);
      saved = null;
    },
    failed: fail,
  };
  const program = new ProgramLink(box.canvas, options.pauseFrames, (message) => {
    for (const [name, value] of Object.entries(message)) heard[name]?.(value, message);
  }, (canvas) => {
    box.canvas = canvas;
    pageState.runsIn = program.runsIn;
    box.layout();
  });
  pageState.runsIn = program.runsIn;
  // A failure anywhere in the page's script, early or late, is said.
  window.addEventListener('error', (event) => fail(event.message || 'an error in the page'));
  window.addEventListener('unhandledrejection', (event) => fail(String(event.reason?.message || event.reason)));
  // Out of sight, the program's clock holds.
  const sayHidden = () => program.send({ hidden: document.hidden });
  document.addEventListener('visibilitychange', sayHidden);
  sayHidden();
  if (reducedMotion) {
    motionNote = 'paused at the first frame, as this browser asks for reduced motion: Continue or Space starts it';
    program.send({ pauseFirstRun: true });
  }
  box.onDevicePixels = (width, height) => program.send({ layout: { width, height } });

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
    if (font.bytes === undefined) program.send({ removeFont: true });
    else program.send({ storeFont: font.bytes });
    startRun();
  }
  function openFont(file) {
    readFontFile(file).then((bytes) => bytes, () => null)
      .then((bytes) => useFont({ bytes, label: 'font.dat: ' + shownSafely(file.name) }));
  }

  async function fontAtStart() {
    try {
      return { bytes: await fetchFontBeside(fontBeside), label: 'font.dat beside the page' };
    } catch (error) {
      if (refusedFromFile(fontBeside)) return null;
      return { bytes: undefined, label: 'font.dat beside the page: ' + (error.message || 'not fetched') };
    }
  }

  const running = () => pageState.state === 'running' || pageState.state === 'paused';
  controls.listen({
    continue: () => program.send({ continue: true }),
    pause: () => program.send({ togglePause: true }),
    step: () => program.send({ step: true }),
    save() {
      if (!ready || saved) return;
      new Promise((resolve) => {
        saved = resolve;
        program.send({ save: true });
      }).then(savePicture).catch((error) => controls.say([error.message]));
    },
    look: (name) => program.send({ look: name }),
    stop() {
      if (!running()) return;
      holdStopKeys();
      program.send({ continue: true });
    },
    again() {
      if (ready && pageState.state !== 'waiting') startRun();
    },
    font: openFont,
    rate(name) {
      if (ready) program.send({ rate: name });
    },
  });
  if (options.rate) controls.setRate(options.rate);
  const look = options.look || 'sharp';
  controls.setLook(look);
  program.send({ look });

  async function whenReady() {
    program.send({ rate: controls.rateSelect.value });
    listenForKeys({
      togglePause: () => program.send({ togglePause: true }),
      step: () => program.send({ step: true }),
      // Ctrl and Alt reach a paused program once it passes its retrace.
      ctrlAndAlt: () => program.send({ continue: true }),
    }, (message) => program.send(message));
    const font = picked || await fontAtStart();
    ready = true;
    if (picked || font) {
      useFont(picked || font);
      return;
    }
    pageState.state = 'waiting';
    controls.offer('waiting');
    sayState('waiting for a font');
    controls.notify('This browser does not let a page opened from a file read the font.dat beside it. ' +
                    'Open it, or another font, here:', { offerFont: true });
  }

  new ResizeObserver(() => box.layout()).observe(box.area);
  window.addEventListener('resize', () => box.layout()); // a change of zoom changes the device pixels
  box.layout();
  controls.offer('loading');
  sayState('Loading…');
}

start();
