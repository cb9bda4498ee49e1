// The harness itself: where Chromium can't start its sandbox (a container
// without user namespaces, say), it runs Chromium without it and says so
// once, rather than failing every test; where a browser's driver lacks a
// command a case needs, that case is skipped, naming the browser.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { test } from 'node:test';

import { PageSession, engines, missingTool, skipExitCode, temporaryDirectory } from './page_session.mjs';

const buildDir = path.resolve(process.argv[2] || 'build');
const missing = await missingTool(buildDir, 'chromium');
if (missing) {
  console.log('skipped: ' + missing);
  process.exit(skipExitCode);
}

test('a Chromium without a usable sandbox runs without it, said once', async () => {
  const { dir, remove } = await temporaryDirectory();
  try {
    const real = engines.chromium.names.find((name) => name && !name.includes('/')) || 'chromium';
    const standIn = path.join(dir, 'chromium');
    await fs.writeFile(standIn, `#!/bin/sh
case " $* " in *" --no-sandbox "*) exec ${real} "$@" ;; esac
echo "[1:1:FATAL:zygote_host_impl_linux.cc(128)] No usable sandbox! Update your kernel or see the docs." >&2
exit 1
`, { mode: 0o755 });
    const script = `
      import { PageSession, waitForPage } from ${JSON.stringify(new URL('./page_session.mjs', import.meta.url).href)};
      const session = await PageSession.open(${JSON.stringify(path.join(buildDir, 'web'))});
      const page = await session.load();
      await waitForPage(page, () => window.scroller.frame > 0);
      await session.close();`;
    const { stderr } = await promisify(execFile)(process.execPath, ['--input-type=module', '-e', script],
                                                 { env: { ...process.env, CHROMIUM: standIn }, timeout: 60000 });
    const notes = stderr.split('\n').filter((line) => /sandbox/i.test(line));
    assert.equal(notes.length, 1, stderr);
    assert.match(notes[0], /^note: Chromium can't start its sandbox here \(.*No usable sandbox!.*\); it runs without it$/);
  } finally {
    await remove();
  }
});

// As Firefox ESR 140's driver answers a command it doesn't have.
test('a command the browser\'s driver lacks skips the case, naming the browser, its version and the command', async (t) => {
  const session = new PageSession();
  session.browser = { version: async () => 'firefox/140.5.0esr' };
  const lacking = () => Promise.reject(new Error(
    'Protocol error (emulation.setScreenOrientationOverride): unknown command: emulation.setScreenOrientationOverride'));
  for (const [name, step, expected, skipped] of [
    ['lacking', lacking, false, 'firefox/140.5.0esr: its driver lacks emulation.setScreenOrientationOverride'],
    ['there', () => Promise.resolve(), true, null],
  ]) {
    await t.test(name, async () => {
      let said = null;
      assert.equal(await session.need({ skip: (text) => { said = text; } }, step), expected);
      assert.equal(said, skipped);
    });
  }
  await t.test('any other failure', async () => {
    await assert.rejects(session.need({ skip: () => assert.fail('skipped') }, () => Promise.reject(new Error('lost'))), /lost/);
  });
});
