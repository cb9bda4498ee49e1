// How the page starts: served compressed, opened from a file, with a font
// picked or dropped before the program is ready, and with a huge font
// beside it.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, test } from 'node:test';

import { openFont } from './fonts.mjs';
import {
  PageSession, changeWorkerScript, comparePicture, holdProgram, randomBytes, record, screenState, startSession,
  temporaryDirectory, waitForPage, waitForPause,
} from './page_session.mjs';

const { session, buildDir } = await startSession();
after(() => session.close());
const web = path.join(buildDir, 'web');

// A copy of the page's folder, changed by `change(dir)`.
async function pageCopy(change) {
  const copy = await temporaryDirectory();
  for (const name of await fs.readdir(web)) await fs.copyFile(path.join(web, name), path.join(copy.dir, name));
  await change(copy.dir);
  return copy;
}

test('served, page.js arrives as the gzip beside it, and runs', async () => {
  const page = await session.load();
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 10);
  const sizes = await page.evaluate(() => {
    const entry = performance.getEntriesByType('resource').find((each) => each.name.endsWith('/page.js'));
    return { encoded: entry.encodedBodySize, decoded: entry.decodedBodySize };
  });
  const [script, gz] = await Promise.all(['page.js', 'page.js.gz'].map((name) => fs.stat(path.join(web, name))));
  assert.deepEqual(sizes, { encoded: gz.size, decoded: script.size });
  await page.close();
});

test('opened from a file, it runs, or says why it can\'t read font.dat and offers Open a font…', async () => {
  const frame = 40;
  const font = await fs.readFile(path.join(web, 'font.dat'));
  const expected = (await record(buildDir, font, [frame])).pictures.get(frame);
  const page = await session.newPage();
  await page.goto(pathToFileURL(path.join(web, 'index.html')).href + '?pause=' + frame, { waitUntil: 'load' });
  const start = await waitForPage(page, () => !['loading', 'running'].includes(window.scroller.state));
  if (start.state === 'waiting') {
    const screen = await screenState(page);
    assert.match(screen.notice, /opened from a file .*font\.dat/);
    assert.ok(screen.noticeOffersFont, 'Open a font… in the notice');
    await openFont(page, font, 'picker');
  }
  const paused = await waitForPause(page, frame);
  assert.equal(paused.runsIn, 'worker', 'a page from a file starts the program\'s worker too');
  assert.equal((await comparePicture(page, expected)).differing, 0);
  await page.close();
});

test('a font picked or dropped while the page loads is the one its first run uses', async (t) => {
  const frame = 100;
  for (const via of ['picker', 'drop']) {
    await t.test(via, async () => {
      const font = randomBytes(16786, via === 'picker' ? 21 : 22);
      const expected = (await record(buildDir, font, [frame])).pictures.get(frame);
      const page = await session.newPage();
      await page.evaluateOnNewDocument(changeWorkerScript, `(${holdProgram})();\n`);
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.goto(session.server.url + '?pause=' + frame, { waitUntil: 'load' });
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal((await screenState(page)).status, 'Loading…');
      const name = await openFont(page, font, via);
      await page.evaluate(() => window.programWorker.postMessage({ loadProgram: true }));
      const paused = await waitForPause(page, frame);
      assert.equal(paused.font, 'font.dat: ' + name);
      assert.deepEqual(errors, []);
      assert.equal((await comparePicture(page, expected)).differing, 0);
      await page.close();
    });
  }
});

test('a huge font.dat beside the page is read only up to the bound', async () => {
  const huge = await pageCopy(async (dir) => {
    const file = path.join(dir, 'font.dat');
    await fs.truncate(file, 1 << 30); // sparse: the built font, then zeros to 1 GiB
  });
  const hugeSession = await PageSession.open(huge.dir, { engine: session.engine });
  try {
    let fontReply = null;
    hugeSession.server.server.on('request', (request, response) => {
      if (request.url.startsWith('/font.dat')) fontReply = response;
    });
    const frame = 30;
    const expected = (await record(buildDir, await fs.readFile(path.join(web, 'font.dat')), [frame])).pictures.get(frame);
    const page = await hugeSession.load('?pause=' + frame);
    await waitForPause(page, frame);
    await waitForPage(page, () => true);
    assert.ok(fontReply, 'the page asked for font.dat');
    await new Promise((resolve) => (fontReply.closed ? resolve() : fontReply.on('close', resolve)));
    assert.equal(fontReply.writableFinished, false, 'the browser stopped reading before the end of the file');
    assert.equal((await comparePicture(page, expected)).differing, 0);
    await page.close();
  } finally {
    await hugeSession.close();
    await huge.remove();
  }
});
