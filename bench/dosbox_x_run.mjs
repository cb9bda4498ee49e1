// One full run of SCROLLER.COM on DOSBox-X for bench/run, through the tests'
// harness: prints one line of JSON, the program's time (from the console
// line echoed just before its batch to the one just after), its return code
// and this process's CPU time and wall time; or why it can't run.
// Usage: node dosbox_x_run.mjs BUILD_DIR CPUTYPE
import { promises as fs } from 'node:fs';
import path from 'node:path';

import { missingDosboxX, runOnDosboxX } from '../tests/dos/dosbox_x_session.mjs';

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
const result = await runOnDosboxX(files, { cputype }, async (session) => {
  if (!(await session.waitForProgramStart(20000))) throw new Error('the program did not start within 20 s');
  const started = performance.now();
  if (!(await session.waitForEnd(60000))) throw new Error('the run did not end within 60 s');
  return { seconds: (performance.now() - started) / 1000, returnCode: await session.returnCode() };
});
const cpu = process.cpuUsage();
console.log(JSON.stringify({ ...result, cpu: (cpu.user + cpu.system) / 1e6, wall: process.uptime() }));
