// The one way tests and the benchmark drive the page: a server of their own
// on 127.0.0.1 and a browser, headless, through puppeteer-core: Debian's
// Chromium, or its Firefox ESR over WebDriver BiDi. It also runs
// scroller-record for the frames the page must match.
import { execFile } from 'node:child_process';
import { promises as fs, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';

import { serve } from '../../frontends/web/serve.mjs';
import { readPng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');

// Exit code by which a CTest test says it was skipped.
export const skipExitCode = 77;

// Each engine: the programs that may be it, and what puppeteer calls it.
export const engines = {
  chromium: { names: [process.env.CHROMIUM, 'chromium', 'chromium-browser', 'google-chrome'], browser: 'chrome' },
  firefox: { names: [process.env.FIREFOX, 'firefox-esr', 'firefox'], browser: 'firefox' },
};

function findProgram(names) {
  for (const name of names.filter(Boolean)) {
    if (name.includes('/')) {
      if (existsSync(name)) return name;
      continue;
    }
    for (const dir of (process.env.PATH || '').split(':')) {
      const file = path.join(dir, name);
      if (existsSync(file)) return file;
    }
  }
  return null;
}

// Where the browser driver's install failed, scripts/install-deps leaves
// this file beside the lock file: one line, saying what failed.
export const driverInstallFailed = path.join(here, '.driver-install-failed');

// The reason the page can't be tested here in this engine, or null.
export async function missingTool(buildDir, engine = 'chromium') {
  if (!engines[engine]) return `no engine called "${engine}" (chromium or firefox)`;
  if (!findProgram(engines[engine].names))
    return `${engine} was not found (scripts/install-deps test installs it)`;
  try {
    await import('puppeteer-core');
  } catch {
    if (existsSync(driverInstallFailed)) {
      const failure = (await fs.readFile(driverInstallFailed, 'utf8')).split('\n')[0].trim();
      return `puppeteer-core is not installed: ${failure} (scripts/install-deps test warned)`;
    }
    return 'puppeteer-core is not installed in tests/browser (scripts/install-deps test installs it)';
  }
  if (!existsSync(path.join(buildDir, 'web', 'page.js')))
    return 'the web page was not built (the configure step says why)';
  return null;
}

// Where Chromium can't start its sandbox (as root, or in a container
// without user namespaces), it runs without: the tests only load their own
// page.
const sandboxFailure = /sandbox/i;

// reducedMotion: the browser asks pages for less motion, as its user's
// setting does (Firefox's driver can't emulate it, but its preference is
// the setting itself).
async function launch(puppeteer, engine, { reducedMotion = false } = {}) {
  const executablePath = findProgram(engines[engine].names);
  const common = { executablePath, headless: true, defaultViewport: { width: 1024, height: 768 },
                   protocolTimeout: 120000 };
  if (engine === 'firefox') {
    return puppeteer.launch({ ...common, browser: 'firefox', args: ['--width=1024', '--height=768'],
                              extraPrefsFirefox: reducedMotion ? { 'ui.prefersReducedMotion': 1 } : {} });
  }
  const args = ['--mute-audio', '--disable-dev-shm-usage', '--window-size=1024,768',
                ...(reducedMotion ? ['--force-prefers-reduced-motion'] : [])];
  try {
    return await puppeteer.launch({ ...common, browser: 'chrome', args });
  } catch (failure) {
    if (!sandboxFailure.test(String(failure))) throw failure;
    console.error(`note: Chromium can't start its sandbox here (${String(failure).match(/[^\n]*sandbox[^\n]*/i)[0].trim()}); ` +
                'it runs without it');
    return puppeteer.launch({ ...common, browser: 'chrome', args: [...args, '--no-sandbox'] });
  }
}

// The VGA's frame rate, from its one home: the dot clock over the dots of
// a frame.
export async function vgaFramesPerSecond() {
  const header = await fs.readFile(path.join(sourceDir, 'frontends/common/vga_timing.h'), 'utf8');
  const number = (name) => {
    const found = header.match(new RegExp('constexpr int64_t ' + name + ' = ([0-9\']+);'));
    if (!found) throw new Error('vga_timing.h defines no ' + name);
    return Number(found[1].replace(/'/g, ''));
  };
  return number('vga_dot_clock_hz') / (number('vga_dots_per_line') * number('vga_lines_per_frame'));
}

export class PageSession {
  // webDir: the folder to serve (build/web, or a copy changed for a test).
  static async open(webDir, { isolated = false, engine = 'chromium', reducedMotion = false } = {}) {
    const { default: puppeteer } = await import('puppeteer-core');
    const session = new PageSession();
    session.engine = engine;
    session.server = await serve(webDir, { isolated });
    session.browser = await launch(puppeteer, engine, { reducedMotion });
    return session;
  }

  // Why this engine can't do what a case needs, or false: for a test's
  // `skip` option. Puppeteer drives Chromium alone with device emulation
  // (touch, a coarse pointer, a phone's screen).
  cannot(need) {
    if (need === 'device emulation' && this.engine !== 'chromium')
      return `${this.engine}: puppeteer's WebDriver BiDi driver has no ${need} (the Chromium run has this case)`;
    return false;
  }

  // Runs `step`, a driver command a case needs. Where this browser's driver
  // lacks the command (Firefox ESR's, for some of WebDriver BiDi's newer
  // ones), the case `t` is skipped, naming the browser, its version and
  // the command, and this returns false.
  async need(t, step) {
    try {
      await step();
      return true;
    } catch (error) {
      const lacking = String(error?.message).match(/Protocol error \(([^)]+)\): unknown command/);
      if (!lacking) throw error;
      t.skip(`${await this.browser.version()}: its driver lacks ${lacking[1]}`);
      return false;
    }
  }

  // A new tab, ready for the page; the tests reach the program's worker
  // through it.
  async newPage() {
    const page = await this.browser.newPage();
    await page.evaluateOnNewDocument(changeWorkerScript, `(${probeListener})();\n`);
    await page.evaluateOnNewDocument(keepProgramWorker);
    return page;
  }

  // A new tab on the page, with URL options like '?pause=5'.
  async load(query = '') {
    const page = await this.newPage();
    page.on('pageerror', (error) => { this.pageErrors.push(String(error)); });
    await page.goto(this.server.url + query, { waitUntil: 'load' });
    return page;
  }

  pageErrors = [];

  async close() {
    await this.browser?.close();
    await new Promise((resolve) => this.server?.server.close(resolve));
  }
}

// Waits until `condition` (run in the page, given `argument`) holds, and
// returns the page's state object.
export async function waitForPage(page, condition, argument, timeout = 60000) {
  await page.waitForFunction(condition, { timeout, polling: 20 }, argument);
  return page.evaluate(() => ({ ...window.scroller }));
}

export function waitForPause(page, frame, font) {
  return waitForPage(page, ([frame, font]) => {
    const p = window.scroller;
    return p.state === 'paused' && p.frame === frame && (!font || p.font.includes(font));
  }, [frame, font]);
}

export function waitForEnd(page, timeout) {
  return waitForPage(page, () => window.scroller.state === 'ended', undefined, timeout);
}

// Added to a page before its own scripts, by
// page.evaluateOnNewDocument(changeWorkerScript, code, instead): the page
// makes its worker's script a Blob of JavaScript, and this puts `code`
// ahead of it, or in its place.
export function changeWorkerScript(code, instead = false) {
  const PageBlob = window.Blob;
  window.Blob = class extends PageBlob {
    constructor(parts, options) {
      super(options?.type === 'text/javascript' ? (instead ? [code] : [code, ...parts]) : parts, options);
    }
  };
}

// The program's WebAssembly held back until the test lets it start, as on a
// slow machine: put ahead of the program's worker's script, this waits for
// a message from the page: window.programWorker.postMessage({ loadProgram: true }).
export function holdProgram() {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (...args) => new Promise((resolve) => {
    self.addEventListener('message', function go(event) {
      if (!event.data?.loadProgram) return;
      event.stopImmediatePropagation();
      self.removeEventListener('message', go);
      resolve(instantiate(...args));
    });
  });
}

// A way into the program's worker for the tests: put ahead of the worker's
// own script, a listener that runs a probe on the worker's canvas and posts
// back what it returns.
function probeListener() {
  self.addEventListener('message', (event) => {
    const { probe, args } = event.data || {};
    if (typeof probe !== 'string') return;
    event.stopImmediatePropagation();
    let answer;
    try {
      answer = { value: (0, eval)(probe)(self.picture.canvas, self.picture.context, ...args) };
    } catch (error) {
      answer = { error: String(error) };
    }
    self.postMessage({ probeAnswer: answer });
  });
}

// Added to each page before its own scripts: the page's worker, as
// window.programWorker.
function keepProgramWorker() {
  const PageWorker = window.Worker;
  if (!PageWorker) return;
  window.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      window.programWorker = this;
    }
  };
}

// Added to a page before its own scripts: the page then runs the program
// itself, as in a browser that can't hand a canvas to a worker.
export function runOnThePage() {
  delete HTMLCanvasElement.prototype.transferControlToOffscreen;
}

// Runs `probe(canvas, context, ...args)` on the canvas the picture is drawn
// on (and its 2D context: Firefox gives a worker's canvas's context only
// to the code that made it), and
// returns what it returns: in the program's worker, between its frames,
// where the page handed its canvas to one; on the page otherwise. `args`
// and the answer must be plain data.
export async function inPicture(page, probe, ...args) {
  const answer = await page.evaluate((probe, args) => {
    const canvas = document.getElementById('picture');
    if (window.scroller?.runsIn !== 'worker')
      return { value: (0, eval)(probe)(canvas, canvas.getContext('2d'), ...args) };
    const worker = window.programWorker;
    return new Promise((resolve) => {
      worker.addEventListener('message', function answered(event) {
        if (!event.data?.probeAnswer) return;
        worker.removeEventListener('message', answered);
        resolve(event.data.probeAnswer);
      });
      worker.postMessage({ probe, args });
    });
  }, String(probe), args);
  if ('error' in answer) throw new Error(`in the program's worker: ${answer.error}`);
  return answer.value;
}

// The picture canvas's size in its own pixels.
export function pictureSize(page) {
  return inPicture(page, (canvas) => [canvas.width, canvas.height]);
}

// Waits until the picture canvas's size passes `fits([width, height])`,
// and returns it.
export async function waitForPictureSize(page, fits, timeout = 60000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const size = await pictureSize(page);
    if (fits(size)) return size;
    if (Date.now() > deadline) throw new Error(`the picture stayed ${size.join(' x ')}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Compares every pixel of the picture's canvas with an RGB picture enlarged
// as the page enlarges it; returns the size seen and the first difference.
export async function comparePicture(page, picture) {
  return inPicture(page, (canvas, context, width, height, rgbBase64) => {
    const rgb = Uint8Array.from(atob(rgbBase64), (c) => c.charCodeAt(0));
    const across = canvas.width / width, down = canvas.height / height;
    const seen = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let differing = 0, first = null;
    for (let y = 0; y < canvas.height; ++y) {
      for (let x = 0; x < canvas.width; ++x) {
        const at = (y * canvas.width + x) * 4;
        const want = (Math.floor(y / down) * width + Math.floor(x / across)) * 3;
        if (seen[at] !== rgb[want] || seen[at + 1] !== rgb[want + 1] || seen[at + 2] !== rgb[want + 2] ||
            seen[at + 3] !== 255) {
          if (!first) first = { x, y, seen: Array.from(seen.slice(at, at + 4)), want: Array.from(rgb.slice(want, want + 3)) };
          ++differing;
        }
      }
    }
    return { canvas: [canvas.width, canvas.height], whole: Number.isInteger(across) && Number.isInteger(down),
             differing, first };
  }, picture.width, picture.height, Buffer.from(picture.rgb).toString('base64'));
}

const run = promisify(execFile);

// A temporary directory, removed by the returned function.
export async function temporaryDirectory() {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'scroller-web-'));
  return { dir, remove: () => fs.rm(dir, { recursive: true, force: true }) };
}

// scroller-record in a directory holding `font` (bytes, or null for none):
// the PNG frames asked for, the final picture, and its summary line.
export async function record(buildDir, font, frames) {
  const { dir, remove } = await temporaryDirectory();
  try {
    if (font) await fs.writeFile(path.join(dir, 'font.dat'), font);
    const args = ['--final-png', 'final.png'];
    if (frames.length) args.push('--png', 'frames', '--frames', frames.join(','));
    let summary;
    try {
      summary = (await run(path.join(buildDir, 'scroller-record'), args, { cwd: dir })).stderr;
    } catch (failure) {
      summary = failure.stderr; // a return code other than 0
    }
    const pictures = new Map();
    for (const frame of frames)
      pictures.set(frame, readPng(await fs.readFile(path.join(dir, 'frames', `frame-${String(frame).padStart(5, '0')}.png`))));
    return { pictures, final: readPng(await fs.readFile(path.join(dir, 'final.png'))), summary: summary.trim() };
  } finally {
    await remove();
  }
}

// Reproducible noise for font files: the same bytes for a seed every run.
export function randomBytes(count, seed) {
  const bytes = new Uint8Array(count);
  let state = seed >>> 0 || 1;
  for (let i = 0; i < count; ++i) {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    bytes[i] = state & 0xFF;
  }
  return bytes;
}

// What every test file starts with: the build folder and the engine (its
// arguments), a skip with the reason where the tools are missing, and a
// session closed when the file's tests are done.
export async function startSession({ webDir } = {}) {
  const buildDir = path.resolve(process.argv[2] || 'build');
  const engine = process.argv[3] || 'chromium';
  const missing = await missingTool(buildDir, engine);
  if (missing) {
    console.log('skipped: ' + missing);
    process.exit(skipExitCode);
  }
  const session = await PageSession.open(webDir || path.join(buildDir, 'web'), { engine });
  return { session, buildDir, engine };
}

// The page's display and the text over it, as a user sees them.
export async function screenState(page) {
  const canvas = await pictureSize(page);
  return page.evaluate((canvas) => {
    const text = document.getElementById('console');
    return {
      status: document.getElementById('status').textContent,
      notice: document.getElementById('notice').hidden ? '' : document.getElementById('notice-text').textContent,
      noticeOffersFont: !document.getElementById('notice').hidden && !document.getElementById('notice-font').hidden,
      console: text.hidden ? '' : text.textContent,
      canvas,
      again: !document.getElementById('again').hidden && !document.getElementById('again').disabled,
      stop: !document.getElementById('stop').hidden && !document.getElementById('stop').disabled,
    };
  }, canvas);
}
