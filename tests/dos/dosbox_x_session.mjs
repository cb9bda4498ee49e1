// SCROLLER.COM on DOSBox-X, the one way tests and the benchmark run it
// there: DOSBox-X compiled to WebAssembly in the npm package `emulators`
// (installed with the browser tests' packages, from tests/browser's lock
// file), headless in this Node.js process. DOSBox-X emulates the processors
// DOSBox can't: an 8086, an 80186, a 286. The program runs from the batch
// file scripts/dosbox-session writes (--batch-only), so its return code
// lands in RC.TXT as it does in DOSBox.
import { execFile } from 'node:child_process';
import { existsSync, promises as fs } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = path.resolve(here, '../..');
const packages = path.join(sourceDir, 'tests', 'browser');
// Where npm ci failed, scripts/install-deps leaves its one line here.
const installFailed = path.join(packages, '.driver-install-failed');

// The reason DOSBox-X can't be run here, or null.
export async function missingDosboxX() {
  try {
    createRequire(path.join(packages, 'package.json')).resolve('emulators');
    return null;
  } catch {
    if (existsSync(installFailed)) {
      const failure = (await fs.readFile(installFailed, 'utf8')).split('\n')[0].trim();
      return `emulators (DOSBox-X) is not installed: ${failure} (scripts/install-deps test warned)`;
    }
    return 'emulators (DOSBox-X) is not installed in tests/browser (scripts/install-deps test installs it)';
  }
}

let emulators = null;
function loadEmulators() {
  if (!emulators) {
    const require = createRequire(path.join(packages, 'package.json'));
    const main = require.resolve('emulators');
    require(main); // it sets globalThis.emulators
    emulators = globalThis.emulators;
    emulators.pathPrefix = path.dirname(main) + '/';
  }
  return emulators;
}

// The emulator reads a file's bytes through its `buffer`: a Buffer from
// fs.readFile can be a view of Node's shared pool, which would hand it
// another 8 KiB. A fresh Uint8Array holds the file alone.
function alone(bytes) {
  return new Uint8Array(bytes);
}

const run = promisify(execFile);

async function timedBatch(command) {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'scroller-dosbox-x-'));
  try {
    await run(path.join(sourceDir, 'scripts', 'dosbox-session'), ['--batch-only', dir, command]);
    return await fs.readFile(path.join(dir, 'RUN.BAT'));
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}

// Lines the start-up batch echoes to DOSBox-X's console, which it also
// hands to this process, each alone on its line (the command before it
// shows it after the prompt): before the timed batch and after it. Nothing
// else is asked of the emulator while the program runs.
const startMarker = 'SCROLLER-SESSION-STARTS';
const endMarker = 'SCROLLER-SESSION-ENDS';

function configuration({ cputype, machine, cycles }) {
  return ['[dosbox]', `machine=${machine}`, 'memsize=16', '[render]', 'frameskip=0',
    '[cpu]', 'core=normal', `cputype=${cputype}`, `cycles=${cycles}`,
    '[mixer]', 'nosound=true', '[speaker]', 'pcspeaker=false',
    '[autoexec]', 'mount c .', 'c:', `echo ${startMarker}`, 'call RUN.BAT', `echo ${endMarker}`, ''].join('\n');
}

function marked(session, marker) {
  const waiting = { marker, seen: false };
  waiting.promise = new Promise((resolve) => { waiting.resolve = resolve; });
  return waiting;
}

async function within(promise, timeout) {
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve(false), timeout); });
  const result = await Promise.race([promise.then(() => true), late]);
  clearTimeout(timer);
  return result;
}

// DOSBox-X in this package now and then traps ("null function or function
// signature mismatch", from its WebAssembly, thrown from its own loop): seen
// here about once in 30 runs on a busy machine, on its 8086 and 80186 just
// as the program ends, and as it shuts down from its autoexec. A trap while
// a session runs fails that session's waits with DosboxXTrapped; one after
// its close is noted, not a failure.
export class DosboxXTrapped extends Error {}

const running = new Set();
let listening = false;
function listenForTraps() {
  if (listening) return;
  listening = true;
  process.on('uncaughtException', (error) => {
    if (!(error instanceof WebAssembly.RuntimeError)) {
      console.error(error);
      process.exit(1);
    }
    if (running.size === 0) {
      console.log(`DOSBox-X trapped as it shut down (${error.message}); what was read before stands`);
      return;
    }
    for (const session of running) session.trappedWith(error);
  });
}

// Runs `body(session)` on a fresh session, closed after it; a run that
// DOSBox-X trapped in is run once more, and said so.
export async function runOnDosboxX(files, options, body) {
  for (let attempt = 1; ; ++attempt) {
    const session = await DosboxXSession.start(files, options);
    try {
      return await body(session);
    } catch (error) {
      if (!(error instanceof DosboxXTrapped) || attempt === 2) throw error;
      console.log(`${error.message}: running it once more`);
    } finally {
      await session.close();
    }
  }
}

export class DosboxXSession {
  // files: { NAME: bytes } for C:\, SCROLLER.COM among them. The machine is
  // DOSBox-X's `cputype` and `machine` at `cycles`; with redirectOutput the
  // program's standard output goes to OUTPUT.TXT.
  static async start(files, { cputype = '386', machine = 'svga_s3', cycles = 'fixed 4000', redirectOutput = false } = {}) {
    const batch = await timedBatch(redirectOutput ? 'SCROLLER.COM >OUTPUT.TXT' : 'SCROLLER.COM');
    const init = Object.entries(files).map(([name, bytes]) => ({ path: name, contents: alone(bytes) }));
    init.push({ path: 'RUN.BAT', contents: alone(batch) });
    init.push({ dosboxConf: configuration({ cputype, machine, cycles }), jsdosConf: { version: '8' } });
    const session = new DosboxXSession(init);
    listenForTraps();
    running.add(session);
    session.emulator = await loadEmulators().dosboxXNode(init);
    const events = session.emulator.events();
    events.onFrame((rgb) => session.frameSeen(rgb));
    events.onStdout((text) => session.consoleSeen(text));
    return session;
  }

  constructor(init) {
    this.init = init;
    this.emulator = null;
    this.frameWanted = null;
    this.console = '';
    this.started = marked(this, startMarker);
    this.ended = marked(this, endMarker);
    this.trap = null;
    this.trapSeen = new Promise((resolve, reject) => { this.rejectOnTrap = reject; });
    this.trapSeen.catch(() => {});
  }

  trappedWith(error) {
    const lastLines = this.console.trimEnd().split('\n').slice(-2).map((line) => line.trim()).join(' / ');
    this.trap = new DosboxXTrapped(`DOSBox-X trapped (${error.message}) after ${JSON.stringify(lastLines)}`);
    this.rejectOnTrap(this.trap);
    this.started.resolve();
    this.ended.resolve();
  }

  // What the emulator answers, unless it traps first.
  ask(question) {
    return Promise.race([question, this.trapSeen]);
  }

  async waitForMarker(waiting, timeout) {
    const seen = await within(waiting.promise, timeout);
    if (this.trap) throw this.trap;
    return seen;
  }

  consoleSeen(text) {
    this.console += text;
    for (const waiting of [this.started, this.ended])
      if (!waiting.seen && this.console.includes('\n' + waiting.marker + '\r\n')) {
        waiting.seen = true;
        waiting.resolve();
      }
  }

  frameSeen(rgb) {
    if (!this.frameWanted || !rgb) return;
    const resolve = this.frameWanted;
    this.frameWanted = null;
    resolve({ width: this.emulator.width(), height: this.emulator.height(), rgb: rgb.slice() });
  }

  // The next frame DOSBox-X draws, as 8-bit RGB at its size.
  nextFrame() {
    return new Promise((resolve) => { this.frameWanted = resolve; });
  }

  async readFile(name) {
    return Buffer.from(await this.ask(this.emulator.fsReadFile(name)));
  }

  // True once the batch is about to start the program; false if it isn't
  // after `timeout` ms.
  waitForProgramStart(timeout) {
    return this.waitForMarker(this.started, timeout);
  }

  // True once the program has ended and its return code is written, and C:
  // is seen to hold each file as it was given, and nothing more of it.
  async waitForEnd(timeout) {
    if (!(await this.waitForMarker(this.ended, timeout))) return false;
    const tree = await this.ask(this.emulator.fsTree());
    for (const { path: name, contents } of this.init.filter((entry) => entry.path)) {
      const size = tree.nodes.find((node) => node.name === name)?.size;
      if (size !== contents.length)
        throw new Error(`DOSBox-X was handed ${name} as ${size} bytes, not its ${contents.length}`);
    }
    return true;
  }

  async returnCode() {
    return Number((await this.readFile('RC.TXT')).toString('latin1').trim());
  }

  async close() {
    running.delete(this);
    if (!this.emulator) return;
    const emulator = this.emulator;
    this.emulator = null;
    try {
      // One that trapped may never answer.
      await within(emulator.exit(), 5000);
    } catch (error) {
      if (!(error instanceof WebAssembly.RuntimeError)) throw error;
      console.log(`DOSBox-X trapped as it shut down (${error.message}); what was read before stands`);
    }
  }
}
