// What the page does with what it can't use.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { screenState, startSession, waitForEnd, waitForPage } from './page_session.mjs';

const { session } = await startSession();
after(() => session.close());

test('a browser without WebAssembly gets a one-line message', async () => {
  const page = await session.browser.newPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(session.server.url, { waitUntil: 'load' });
  const screen = await screenState(page);
  assert.match(screen.notice, /needs WebAssembly/);
  assert.doesNotMatch(screen.notice, /\n/);
  await page.close();
});

test('URL options it can\'t read are named, and the run goes on without them', async () => {
  const page = await session.load('?rate=fast&pause=ten,0');
  await waitForPage(page, () => window.scroller.frame > 10);
  const screen = await screenState(page);
  for (const part of ['rate: "fast"', 'pause: "ten"', 'pause: "0"']) assert.ok(screen.status.includes(part), screen.status);
  await page.keyboard.down('ControlLeft');
  await page.keyboard.down('AltLeft');
  assert.equal((await waitForEnd(page, 5000)).returnCode, 0);
  await page.close();
});

test('a file that can\'t be read is a font that can\'t be read: return code 1', async () => {
  const page = await session.load();
  await waitForPage(page, () => window.scroller.frame > 0);
  await page.evaluate(() => {
    // A File whose reading fails, as a folder dropped from a file manager does.
    const file = new File([], 'folder');
    file.slice = () => ({ arrayBuffer: () => Promise.reject(new Error('unreadable')) });
    const transfer = { files: [file] };
    const drop = new Event('drop', { bubbles: true });
    Object.defineProperty(drop, 'dataTransfer', { value: transfer });
    document.getElementById('screen').dispatchEvent(drop);
  });
  const end = await waitForEnd(page, 10000);
  assert.equal(end.returnCode, 1);
  assert.equal((await screenState(page)).console, ' SHIT !');
  await page.close();
});
