// How runs end: the whole message, a missing font, a failure after the
// program is ready, and running again.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import {
  PageSession, changeWorkerScript, comparePicture, record, runOnThePage, screenState, startSession, temporaryDirectory,
  waitForEnd, waitForPage,
} from './page_session.mjs';

const { session, buildDir } = await startSession();
after(() => session.close());

test('a full run ends with return code 0 after every frame, and runs again', async () => {
  const font = await fs.readFile(path.join(buildDir, 'web', 'font.dat'));
  const expected = await record(buildDir, font, []);
  const frames = Number(expected.summary.match(/(\d+) retraces/)[1]);
  const page = await session.load();
  const end = await waitForEnd(page, 60000);
  assert.deepEqual([end.frame, end.returnCode], [frames, 0]);
  assert.deepEqual((await comparePicture(page, expected.final)).differing, 0, 'text mode, as the recorder ends');
  const screen = await screenState(page);
  assert.match(screen.status, /^return code 0\b/);
  assert.ok(screen.again, 'offers to run again');
  await page.click('#again');
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 10);
  await page.close();
});

test('with no font beside the page: text mode, the failure text, return code 1', async () => {
  const { dir, remove } = await temporaryDirectory();
  const web = path.join(buildDir, 'web');
  for (const name of await fs.readdir(web))
    if (name !== 'font.dat') await fs.copyFile(path.join(web, name), path.join(dir, name));
  const fontless = await PageSession.open(dir, { engine: session.engine });
  try {
    const expected = await record(buildDir, null, []);
    const page = await fontless.load();
    const end = await waitForEnd(page, 20000);
    assert.equal(end.returnCode, 1);
    assert.deepEqual((await comparePicture(page, expected.final)).differing, 0, 'text mode');
    const screen = await screenState(page);
    assert.equal(screen.console, ' SHIT !');
    assert.match(screen.status, /^return code 1\b/);
    assert.match(screen.status, /404/);
  } finally {
    await fontless.close();
    await remove();
  }
});

// The picture's canvas gives no 2D context (a browser out of graphics
// memory, say): the program is ready, and its first frame fails. Every
// such failure, in the worker or on the page, ends the run as failed and
// says so; none leaves the page saying "running" over a black picture.
test('a failure after the program is ready ends as failed, and the page says so', async (t) => {
  for (const [name, prepare] of [
    ['in the program\'s worker', (page) => page.evaluateOnNewDocument(changeWorkerScript,
      'OffscreenCanvas.prototype.getContext = function () { return null; };\n')],
    ['on the page', async (page) => {
      await page.evaluateOnNewDocument(runOnThePage);
      await page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (...args) {
          return this.id === 'picture' ? null : getContext.apply(this, args);
        };
      });
    }],
  ]) {
    await t.test(name, async () => {
      const page = await session.newPage();
      await prepare(page);
      await page.goto(session.server.url, { waitUntil: 'load' });
      const failed = await waitForPage(page, () => window.scroller.state === 'failed', undefined, 10000);
      assert.equal(failed.runsIn, name === 'on the page' ? 'page' : 'worker');
      const screen = await screenState(page);
      assert.match(screen.notice, /^The program stopped: ./);
      assert.match(screen.status, /^failed\b/);
      assert.ok(!screen.stop && !screen.again, 'neither Stop nor Run again offered');
      await page.close();
    });
  }
});
