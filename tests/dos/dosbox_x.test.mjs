// SCROLLER.COM on the processors and cards of DOSBox-X (the npm package
// emulators, headless in Node.js): the machines it refuses, each with its
// line and return code, and full runs on a 386, a 486 and a Pentium with an
// S3 VGA, whose picture mid-run is one of the recorder's frames.
//
// Usage: node dosbox_x.test.mjs BUILD_DIR CASE   one row of the table
//        node dosbox_x.test.mjs --list           the rows' names
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { readPng } from '../browser/png.mjs';
import { missingDosboxX, runOnDosboxX } from './dosbox_x_session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// name, DOSBox-X's cputype and machine, and the refusal expected (none: a
// full run).
const cases = [
  { name: '8086', cputype: '8086', machine: 'svga_s3', refusal: 'NO_386' },
  { name: '80186', cputype: '80186', machine: 'svga_s3', refusal: 'NO_386' },
  { name: '286', cputype: '286', machine: 'svga_s3', refusal: 'NO_386' },
  { name: '386_ega', cputype: '386', machine: 'ega', refusal: 'NO_VGA' },
  { name: '386_cga', cputype: '386', machine: 'cga', refusal: 'NO_VGA' },
  { name: '386_hercules', cputype: '386', machine: 'hercules', refusal: 'NO_VGA' },
  { name: '386_svga_s3', cputype: '386', machine: 'svga_s3' },
  { name: '486_svga_s3', cputype: '486', machine: 'svga_s3' },
  { name: 'pentium_svga_s3', cputype: 'pentium', machine: 'svga_s3' },
];

if (process.argv[2] === '--list') {
  console.log(cases.map((row) => row.name).join(';'));
  process.exit(0);
}

const skipExitCode = 77;
const buildDir = path.resolve(process.argv[2] || 'build');
const row = cases.find((candidate) => candidate.name === process.argv[3]);
if (!row) {
  console.error(`no case called "${process.argv[3]}" (${cases.map((candidate) => candidate.name).join(', ')})`);
  process.exit(2);
}
const missing = await missingDosboxX();
if (missing) {
  console.log('skipped: ' + missing);
  process.exit(skipExitCode);
}

// The refusals' return codes and lines, from their one home.
async function machineChecks() {
  const header = await fs.readFile(path.join(here, '..', '..', 'loader', 'dos', 'machine_checks.h'), 'utf8');
  const checks = {};
  for (const [, name, value] of header.matchAll(/^#define (\w+) (.+)$/gm))
    checks[name] = value.startsWith('"') ? JSON.parse(value) : Number(value);
  return checks;
}

const program = await fs.readFile(path.join(buildDir, 'dos', 'SCROLLER.COM'));
const font = await fs.readFile(path.join(buildDir, 'dos', 'FONT.DAT'));

// A picture at the DAC's 6 bits a channel, as a key: DOSBox-X and the
// recorder may widen the DAC's components to 8 bits differently.
function key(rgb) {
  return createHash('sha256').update(rgb.map((channel) => channel >> 2)).digest('hex');
}

// DOSBox-X shows mode 13h's pixels doubled across: the 320-pixel rows.
function halved({ width, height, rgb }) {
  const half = new Uint8Array(width / 2 * height * 3);
  for (let pixel = 0; pixel < width / 2 * height; ++pixel) {
    for (let channel = 0; channel < 3; ++channel) {
      const left = rgb[pixel * 6 + channel], right = rgb[pixel * 6 + 3 + channel];
      if (left !== right) return null;
      half[pixel * 3 + channel] = left;
    }
  }
  return { width: width / 2, height, rgb: half };
}

// Every frame the recorder writes for the font: frame numbers by picture.
async function recordedFrames() {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'scroller-dosbox-x-record-'));
  try {
    await fs.writeFile(path.join(dir, 'font.dat'), font);
    await promisify(execFile)(path.join(buildDir, 'scroller-record'), ['--png', 'frames', '--quiet'], { cwd: dir });
    const frames = new Map();
    for (const name of (await fs.readdir(path.join(dir, 'frames'))).sort()) {
      const picture = readPng(await fs.readFile(path.join(dir, 'frames', name)));
      const seen = key(picture.rgb);
      frames.set(seen, [...(frames.get(seen) || []), Number(name.match(/\d+/)[0])]);
    }
    return frames;
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}

if (row.refusal) {
  // Refused before any mode is set; a font is there, so the font failure
  // can't stand in for the refusal.
  test(`${row.cputype} with ${row.machine}: the ${row.refusal === 'NO_386' ? '386' : 'VGA'} line and its return code`,
    { timeout: 45000 }, async () => {
      const checks = await machineChecks();
      await runOnDosboxX({ 'SCROLLER.COM': program, 'FONT.DAT': font },
        { cputype: row.cputype, machine: row.machine, redirectOutput: true }, async (session) => {
          assert.ok(await session.waitForEnd(30000), 'the program did not end within 30 s');
          assert.equal((await session.readFile('OUTPUT.TXT')).toString('latin1'), checks[`${row.refusal}_TEXT`]);
          assert.equal(await session.returnCode(), checks[`${row.refusal}_RETURN_CODE`]);
        });
    });
} else {
  // The whole run to return code 0, and a picture taken from it a few
  // seconds in that is the recorder's frame, that frame alone.
  test(`${row.cputype} with ${row.machine}: a full run ends with 0, and a frame mid-run is the recorder's`,
    { timeout: 100000 }, async () => {
      const expected = recordedFrames();
      const { frame, seconds } = await runOnDosboxX({ 'SCROLLER.COM': program, 'FONT.DAT': font },
        { cputype: row.cputype, machine: row.machine }, async (session) => {
          assert.ok(await session.waitForProgramStart(20000), 'the program did not start within 20 s');
          const started = Date.now();
          await new Promise((resolve) => setTimeout(resolve, 3000));
          const frame = await session.nextFrame();
          assert.ok(await session.waitForEnd(60000), 'the run did not end within 60 s of its start');
          assert.equal(await session.returnCode(), 0);
          return { frame, seconds: (Date.now() - started) / 1000 };
        });
      assert.deepEqual([frame.width, frame.height], [640, 400]);
      const shown = halved(frame);
      assert.ok(shown, "the frame's pixels don't come in pairs");
      const matching = (await expected).get(key(shown.rgb));
      assert.ok(matching, 'the frame is none of the recorded frames');
      assert.equal(matching.length, 1, `the frame shows what frames ${matching} all show: nothing moving`);
      console.log(`the frame mid-run is the recorder's frame ${matching[0]}; the run took ${seconds.toFixed(2)} s`);
    });
}
