// What the page does with what it can't use.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { screenState, startSession, waitForEnd, waitForPage } from './page_session.mjs';

const { session } = await startSession();
after(() => session.close());

test('a browser without WebAssembly gets a one-line message', async () => {
  const page = await session.newPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(session.server.url, { waitUntil: 'load' });
  const screen = await screenState(page);
  assert.match(screen.notice, /needs WebAssembly/);
  assert.doesNotMatch(screen.notice, /\n/);
  await page.close();
});

// The picture's box and the controls' rows, as laid out now.
const layout = (page) => page.evaluate(() => {
  const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
  return { picture: rect('picture'), status: rect('status'), font: rect('font').bottom, view: innerHeight };
});

test('address options it can\'t read are each named once, and the run goes on without them', async (t) => {
  const quiet = await session.load();
  await waitForPage(quiet, () => window.scroller.frame > 0);
  const calm = await layout(quiet);
  await quiet.close();
  const junk = (count) => Array.from({ length: count }, (_, i) => 'x' + i).join(',');
  for (const c of [
    { query: '?rate=fast&pause=ten', said: ['rate: "fast" is not vga or display', 'pause: "ten" is not a frame number'] },
    { query: '?pause=' + junk(300), said: ['pause: 300 items are not frame numbers ("x0", "x1", "x2", …)'] },
    { query: '?pauze=5&PAUSE=5', said: ['2 unknown options "pauze", "PAUSE"'] },
    // The empty forms: a list's empty items are no frames; an empty name is no name.
    { query: '?pause=,5,,&rate=&look=', said: ['rate: "" is not vga or display', 'look: "" is not sharp or crt'],
      pausesAt: 5 },
    // The first of a repeated option counts: the run pauses at 5.
    { query: '?pause=5&pause=10', said: ['pause: given 2 times, the first used'], pausesAt: 5 },
    // Control and bidi characters echoed from the address are shown escaped:
    // none turns the status line's text around or breaks it.
    { query: '?pause=%E2%80%AE5', said: ['pause: "\\u{202E}5" is not a frame number'] },
    { query: '?rate=%01x%0A%5Cu', said: ['rate: "\\u{1}x\\u{A}\\u{5C}u" is not vga or display'] },
    { query: '?%E2%81%A6x%E2%80%8F=1', said: ['unknown option "\\u{2066}x\\u{200F}"'] },
  ]) {
    await t.test(c.query.slice(0, 40), async () => {
      const page = await session.load(c.query);
      await waitForPage(page, (frame) => frame ? window.scroller.state === 'paused' && window.scroller.frame === frame
                                               : window.scroller.frame > 10, c.pausesAt);
      const status = (await screenState(page)).status;
      for (const part of c.said)
        assert.equal(status.split(part).length, 2, `"${part}" said once in: ${status.slice(0, 300)}`);
      assert.doesNotMatch(status, /[\p{Cc}\u061C\u200B-\u200F\u2028-\u202E\u2060-\u2069\uFEFF]/u);
      const seen = await layout(page);
      assert.deepEqual(seen.picture, calm.picture, 'the picture keeps its size');
      assert.equal(seen.status.height, calm.status.height, 'the status line keeps its height');
      assert.ok(seen.font <= seen.view, 'Open a font… stays in view');
      await page.close();
    });
  }
});

// Node's own limit on a request's head is 16 KiB; the page's server takes
// far longer addresses, and past its own limit says why.
test('a long address opens the page; one past the server\'s limit gets 414 and a line that says why', async () => {
  const long = '?pause=5,' + '1136,'.repeat(4000); // 20 KiB
  const page = await session.load(long);
  const paused = await waitForPage(page, () => window.scroller.state === 'paused');
  assert.equal(paused.frame, 5);
  const tooLong = '?pause=' + '1136,'.repeat(14000); // 70 KiB
  const response = await page.goto(session.server.url + tooLong, { waitUntil: 'load' });
  assert.equal(response.status(), 414);
  assert.match(await page.evaluate(() => document.body.textContent), /^The address is \d+ bytes long; this server takes up to \d+\./);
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

test('a dropped file\'s name is shown with its control and bidi characters escaped', async () => {
  const page = await session.load();
  await waitForPage(page, () => window.scroller.frame > 0);
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(10)], 'font\u202Etad.\u0007bin'));
    document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  });
  const state = await waitForPage(page, () => window.scroller.font.startsWith('font.dat: font'));
  assert.equal(state.font, 'font.dat: font\\u{202E}tad.\\u{7}bin');
  assert.ok((await screenState(page)).status.includes(state.font));
  await page.close();
});
