// One full run of SCROLLER.COM on DOSBox-X for bench/run, through the tests'
// harness: prints one line of JSON, the program's time (from just before it
// starts to its return code written, seen every 10 ms), its return code and
// this process's CPU time and wall time; or why it can't run.
// Usage: node dosbox_x_run.mjs BUILD_DIR CPUTYPE
import { promises as fs } from 'node:fs';
import path from 'node:path';

import { DosboxXSession, missingDosboxX } from '../tests/dos/dosbox_x_session.mjs';

const [buildDir, cputype] = process.argv.slice(2);
const missing = await missingDosboxX();
if (missing) {
  console.log(JSON.stringify({ missing }));
  process.exit(0);
}
const files = {
  'SCROLLER.COM': await fs.readFile(path.join(buildDir, 'dos', 'SCROLLER.COM')),
  'FONT.DAT': await fs.readFile(path.join(buildDir, 'dos', 'FONT.DAT')),
};
const session = await DosboxXSession.start(files, { cputype });
try {
  if (!(await session.waitForProgramStart(20000, 10))) throw new Error('the program did not start within 20 s');
  const started = performance.now();
  if (!(await session.waitForEnd(60000, 10))) throw new Error('the run did not end within 60 s');
  const seconds = (performance.now() - started) / 1000;
  const returnCode = await session.returnCode();
  const cpu = process.cpuUsage();
  console.log(JSON.stringify({ seconds, returnCode, cpu: (cpu.user + cpu.system) / 1e6, wall: process.uptime() }));
} finally {
  await session.close();
}
