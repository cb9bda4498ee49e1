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

function configuration({ cputype, machine, cycles }) {
  return ['[dosbox]', `machine=${machine}`, 'memsize=16', '[render]', 'frameskip=0',
    '[cpu]', 'core=normal', `cputype=${cputype}`, `cycles=${cycles}`,
    '[mixer]', 'nosound=true', '[speaker]', 'pcspeaker=false',
    '[autoexec]', 'mount c .', 'c:', 'call RUN.BAT', 'exit', ''].join('\n');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class DosboxXSession {
  // files: { NAME: bytes } for C:\, SCROLLER.COM among them. The machine is
  // DOSBox-X's `cputype` and `machine` at `cycles`; with redirectOutput the
  // program's standard output goes to OUTPUT.TXT.
  static async start(files, { cputype = '386', machine = 'svga_s3', cycles = 'fixed 4000', redirectOutput = false } = {}) {
    const batch = await timedBatch(redirectOutput ? 'SCROLLER.COM >OUTPUT.TXT' : 'SCROLLER.COM');
    const init = Object.entries(files).map(([name, bytes]) => ({ path: name, contents: alone(bytes) }));
    init.push({ path: 'RUN.BAT', contents: alone(batch) });
    init.push({ dosboxConf: configuration({ cputype, machine, cycles }), jsdosConf: { version: '8' } });
    const session = new DosboxXSession();
    session.emulator = await loadEmulators().dosboxXNode(init);
    session.emulator.events().onFrame((rgb) => session.frameSeen(rgb));
    // C:\ must hold each file as it was given, and nothing more of it.
    const tree = await session.emulator.fsTree();
    for (const { path: name, contents } of init.filter((entry) => entry.path)) {
      const size = tree.nodes.find((node) => node.name === name)?.size;
      if (size !== contents.length) {
        await session.close();
        throw new Error(`DOSBox-X was handed ${name} as ${size} bytes, not its ${contents.length}`);
      }
    }
    return session;
  }

  constructor() {
    this.emulator = null;
    this.frameWanted = null;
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

  async has(name) {
    const tree = await this.emulator.fsTree();
    return tree.nodes.some((node) => node.name === name && node.size > 0);
  }

  async readFile(name) {
    return Buffer.from(await this.emulator.fsReadFile(name));
  }

  // Waits for a file the batch writes, looking every `every` ms; false if
  // it hasn't after `timeout` ms.
  async waitFor(name, timeout, every) {
    const deadline = Date.now() + timeout;
    while (!(await this.has(name))) {
      if (Date.now() > deadline) return false;
      await sleep(every);
    }
    return true;
  }

  waitForProgramStart(timeout, every = 50) {
    return this.waitFor('BEFORE.TXT', timeout, every);
  }

  // True once the program has ended and its return code is written.
  waitForEnd(timeout, every = 50) {
    return this.waitFor('RC.TXT', timeout, every);
  }

  async returnCode() {
    return Number((await this.readFile('RC.TXT')).toString('latin1').trim());
  }

  async close() {
    if (this.emulator) await this.emulator.exit();
    this.emulator = null;
  }
}
