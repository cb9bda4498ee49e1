// The pixels the page shows at frame N are the ones scroller-record writes
// for frame N, for the font beside the page and for fonts a person opens
// through the file picker or by dropping a file on the screen.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import { openFont } from './fonts.mjs';
import {
  changeWorkerScript, comparePicture, inPicture, pictureSize, randomBytes, record, runOnThePage, startSession,
  waitForPage, waitForPause,
} from './page_session.mjs';
import { readPng } from './png.mjs';

const { session, buildDir } = await startSession();
after(() => session.close());

const startMidEnd = [1, 568, 1130];
const cases = [
  { name: 'the built font, fetched', font: null, frames: startMidEnd },
  // Longer than the program reads: the rest is ignored.
  { name: 'a random font through the picker', font: randomBytes(20000, 7), via: 'picker', frames: startMidEnd },
  // Shorter: what the file doesn't supply stays as the loader filled it.
  { name: 'a short random font dropped on the screen', font: randomBytes(5000, 8), via: 'drop', frames: [100, 300] },
  { name: 'an empty file dropped on the screen', font: new Uint8Array(0), via: 'drop', frames: [40] },
];

for (const c of cases) {
  test(c.name, async () => {
    const font = c.font || await fs.readFile(path.join(buildDir, 'web', 'font.dat'));
    const expected = await record(buildDir, font, c.frames);
    const page = await session.load('?pause=' + c.frames.join(','));
    let fontName;
    if (c.via) {
      await waitForPause(page, c.frames[0]);
      fontName = await openFont(page, c.font, c.via);
    }
    for (const [i, frame] of c.frames.entries()) {
      if (i > 0) await page.click('#continue');
      await waitForPause(page, frame, fontName);
      const seen = await comparePicture(page, expected.pictures.get(frame));
      assert.ok(seen.whole, `the picture is enlarged by whole multiples: ${seen.canvas}`);
      assert.deepEqual({ frame, differing: seen.differing, first: seen.first }, { frame, differing: 0, first: null });
    }
    await page.close();
  });
}

// The frame drawn when a tab comes back from the background follows frames
// computed but never drawn: it must carry what they changed. The picture it
// leaves is drawn whole again after a new size and after the browser drops
// the canvas's pixels.
test('the frame after a background tab, a resize and a lost canvas', async (t) => {
  const frame = 568;
  const font = await fs.readFile(path.join(buildDir, 'web', 'font.dat'));
  const expected = (await record(buildDir, font, [frame])).pictures.get(frame);
  const page = await session.load('?pause=' + frame);
  const hiddenAt = await waitForPage(page, (from) => window.scroller.frame > from, frame - 60);
  await page.evaluate(() => {
    window.framesSeen = [window.scroller.frame];
    const each = () => { window.framesSeen.push(window.scroller.frame); requestAnimationFrame(each); };
    requestAnimationFrame(each);
  });
  const other = await session.newPage();
  await other.bringToFront();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await page.bringToFront();
  await other.close();
  await waitForPause(page, frame);
  const seen = await page.evaluate(() => window.framesSeen);
  const steps = seen.slice(1).map((shown, i) => shown - seen[i]);
  assert.ok(hiddenAt.frame < frame - 10 && Math.max(...steps) > 10,
            `frames went by undrawn, from ${hiddenAt.frame}: ${steps.filter((step) => step > 1)}`);

  const disturbances = [
    ['back from the background', () => {}],
    ['a smaller page', () => session.need(t, () => page.setViewport({ width: 700, height: 560 }))],
    ['a lost canvas restored', () => inPicture(page, (canvas, context) => {
      context.clearRect(0, 0, canvas.width, canvas.height);
      canvas.dispatchEvent(new Event('contextrestored'));
    })],
  ];
  const canvasSizes = [];
  for (const [name, disturb] of disturbances) {
    if (await disturb() === false) return page.close();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const picture = await comparePicture(page, expected);
    canvasSizes.push(picture.canvas.join('x'));
    assert.deepEqual({ name, differing: picture.differing, first: picture.first }, { name, differing: 0, first: null });
  }
  assert.notEqual(canvasSizes[1], canvasSizes[0], 'the smaller page has a smaller canvas');
  await page.close();
});

// Where the program runs: in its worker, drawing on the canvas handed to
// it; on the page where the browser can't hand a canvas over, or where the
// worker can't run. Either way the screen shows the recorder's frame: a
// screenshot of a box the canvas fills pixel for pixel (5 × 3 times the
// display) holds exactly its pixels.
const workerCantRun = [changeWorkerScript, 'throw new Error("no worker here")', true];
const runsIn = [
  { name: 'in its worker', runsIn: 'worker', before: null },
  { name: 'on the page, where a canvas can\'t be handed to a worker', runsIn: 'page', before: [runOnThePage] },
  { name: 'on the page, when the worker can\'t run', runsIn: 'page', before: workerCantRun },
  { name: 'on the page, when the worker has no animation frames', runsIn: 'page',
    before: [changeWorkerScript, 'self.requestAnimationFrame = undefined;\n'] },
];
for (const c of runsIn) {
  test(`run ${c.name}, the screen shows the recorder's frame`, async (t) => {
    const frame = 200;
    const expected = (await record(buildDir, await fs.readFile(path.join(buildDir, 'web', 'font.dat')), [frame]))
      .pictures.get(frame);
    const page = await session.newPage();
    if (c.before) await page.evaluateOnNewDocument(...c.before);
    if (!await session.need(t, () => page.setViewport({ width: 1600, height: 1300 }))) return page.close();
    await page.goto(session.server.url + '?pause=' + frame, { waitUntil: 'load' });
    const state = await waitForPause(page, frame);
    assert.equal(state.runsIn, c.runsIn);
    assert.deepEqual(await pictureSize(page), [1600, 1200]);
    const box = await page.evaluate(() => document.getElementById('picture').getBoundingClientRect().toJSON());
    assert.deepEqual([box.width, box.height], [1600, 1200]);
    const shown = readPng(Buffer.from(await page.screenshot({ clip: { x: box.x, y: box.y, width: 1600, height: 1200 } })));
    let differing = 0;
    for (let y = 0; y < 1200; ++y)
      for (let x = 0; x < 1600; ++x)
        for (let channel = 0; channel < 3; ++channel)
          if (shown.rgb[(y * 1600 + x) * 3 + channel] !== expected.rgb[(Math.floor(y / 3) * 320 + Math.floor(x / 5)) * 3 + channel])
            ++differing;
    assert.equal(differing, 0, 'every pixel shown is the recorder\'s');
    await page.close();
  });
}

// What the page told the worker before it failed reaches the program on the
// page: here the look from the address, which the status then names.
test('a worker that can\'t run hands on the look asked for', async () => {
  const page = await session.newPage();
  await page.evaluateOnNewDocument(...workerCantRun);
  await page.goto(session.server.url + '?look=crt', { waitUntil: 'load' });
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.runsIn === 'page');
  await waitForPage(page, () => /crt look needs/.test(document.getElementById('status').textContent));
  await page.close();
});

// The page shows a run it asked for at once, though the program (here held
// busy in its worker) tells of it later: it never shows the new font beside
// the last run's pause, and the frame it then pauses at is the new font's.
test('a font opened while the program is busy starts its run on the page at once', async () => {
  const frame = 100;
  const font = randomBytes(16786, 9);
  const expected = (await record(buildDir, font, [frame])).pictures.get(frame);
  const page = await session.load('?pause=' + frame);
  await waitForPause(page, frame);
  assert.equal((await page.evaluate(() => window.scroller.runsIn)), 'worker');
  await page.evaluate(() => {
    const busy = String(() => { const end = Date.now() + 1500; while (Date.now() < end); });
    window.programWorker.postMessage({ probe: busy, args: [] });
  });
  const name = await openFont(page, font, 'drop');
  const started = await waitForPage(page, (name) => window.scroller.font.includes(name), name);
  assert.deepEqual([started.state, started.frame], ['running', 0]);
  await waitForPause(page, frame, name);
  assert.equal((await comparePicture(page, expected)).differing, 0);
  await page.close();
});
