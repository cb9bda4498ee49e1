// The viewer's own controls on the page: pause and step by keys and by
// touch, the Save PNG control's PNG against scroller-record's, and the
// crt look where the picture is tall enough for it and sharp where not.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import {
  PageSession, comparePicture, inPicture, pictureSize, record, screenState, startSession, waitForEnd, waitForPage, waitForPause,
  waitForPictureSize,
} from './page_session.mjs';

const { session, buildDir } = await startSession();
after(() => session.close());
const builtFont = () => fs.readFile(path.join(buildDir, 'web', 'font.dat'));

async function loadRunning(query = '') {
  const page = await session.load(query);
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 30);
  return page;
}

const paused = (page) => waitForPage(page, () => window.scroller.state === 'paused');

// What Save PNG downloads: its name, the pixels of the PNG as the browser
// reads them back (RGB), and whether every one is opaque.
async function savedPicture(page) {
  const saved = await page.evaluate(() => new Promise((resolve) => {
    HTMLAnchorElement.prototype.click = async function () {
      const blob = await (await fetch(this.href)).blob();
      const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const rgb = new Uint8Array(bitmap.width * bitmap.height * 3);
      let opaque = true;
      for (let i = 0; i < bitmap.width * bitmap.height; ++i) {
        rgb.set(rgba.subarray(i * 4, i * 4 + 3), i * 3);
        opaque &&= rgba[i * 4 + 3] === 255;
      }
      let text = '';
      for (let at = 0; at < rgb.length; at += 0x8000) text += String.fromCharCode(...rgb.subarray(at, at + 0x8000));
      resolve({ name: this.download, type: blob.type, width: bitmap.width, height: bitmap.height, opaque, rgb: btoa(text) });
    };
    document.getElementById('save').click();
  }));
  return { ...saved, rgb: Buffer.from(saved.rgb, 'base64') };
}

test('paused by Space, three steps by Right and ".", and the saved picture is the recorder\'s frame', async () => {
  const page = await session.load();
  // Into the band of letters: a black frame would match a PNG of nothing.
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 450);
  await page.keyboard.press(' '); // Space
  const at = (await paused(page)).frame;
  // Held: the frame stays while the time passes.
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.equal((await page.evaluate(() => ({ ...window.scroller }))).frame, at);
  for (const [step, key] of ['ArrowRight', '.', 'ArrowRight'].entries()) {
    await page.keyboard.press(key);
    await waitForPause(page, at + step + 1);
  }
  const saved = await savedPicture(page);
  assert.equal(saved.name, `scroller-frame-${String(at + 3).padStart(5, '0')}.png`);
  const expected = (await record(buildDir, await builtFont(), [at + 3])).pictures.get(at + 3);
  assert.equal(saved.type, 'image/png');
  assert.deepEqual([saved.width, saved.height], [expected.width, expected.height]);
  const lit = expected.rgb.filter((value) => value !== 0).length;
  assert.ok(lit > 1000, `a frame with letters on it: ${lit} lit channels`);
  assert.ok(saved.opaque, 'every pixel of the PNG opaque');
  assert.ok(saved.rgb.equals(Buffer.from(expected.rgb)), 'the PNG holds the recorder\'s pixels');
  // Ctrl and Alt still end a paused run, with 0.
  await page.keyboard.down('ControlLeft');
  await page.keyboard.down('AltLeft');
  const end = await waitForEnd(page, 5000);
  assert.equal(end.returnCode, 0);
  assert.equal(end.frame, at + 3);
  await page.close();
});

test('Pause, Step and Continue by touch or click', async () => {
  const page = await loadRunning();
  await page.click('#pause');
  const at = (await paused(page)).frame;
  await page.click('#step');
  await waitForPause(page, at + 1);
  assert.ok((await page.$eval('#pause', (button) => button.hidden)), 'no Pause while paused');
  await page.click('#continue');
  const state = await waitForPage(page, (from) => window.scroller.frame > from + 10, at + 1);
  assert.equal(state.state, 'running');
  await page.close();
});

// The rows of the screen's pixels that hold each scan line's centre.
const centreRow = (line, rows) => Math.floor((2 * line + 1) * rows / 800);

test('?look=crt: sharp and said where the picture is under 1200 pixels high, scan lines where it is taller', async (t) => {
  const frame = 300;
  const expected = (await record(buildDir, await builtFont(), [frame])).pictures.get(frame);
  const page = await session.load(`?look=crt&pause=${frame}`);
  await waitForPause(page, frame);
  const small = await screenState(page);
  assert.match(small.status, /the crt look needs a picture 1200 pixels high or more; at \d+ it is sharp/);
  const sharp = await comparePicture(page, expected);
  assert.deepEqual({ differing: sharp.differing, whole: sharp.whole }, { differing: 0, whole: true });

  if (!await session.need(t, () => page.setViewport({ width: 1800, height: 1500 }))) return page.close();
  const [, rows] = await waitForPictureSize(page, ([, height]) => height >= 1200);
  const tall = await screenState(page);
  assert.doesNotMatch(tall.status, /crt look needs/);
  const seen = await inPicture(page, (canvas, context, rows, lines) => {
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const across = canvas.width / 320;
    return lines.map(({ line, row }) => Array.from({ length: 320 }, (_, x) => {
      const at = (row * canvas.width + x * across) * 4;
      return [data[at], data[at + 1], data[at + 2]];
    }));
  }, rows, Array.from({ length: 400 }, (_, line) => ({ line, row: centreRow(line, rows) })));
  let differing = 0;
  for (let line = 0; line < 400; ++line)
    for (let x = 0; x < 320; ++x)
      for (let c = 0; c < 3; ++c)
        if (seen[line][x][c] !== expected.rgb[(line * 320 + x) * 3 + c]) ++differing;
  assert.equal(differing, 0, 'each scan line\'s centre shows the recorder\'s colours');
  // Between two lines of the band the picture is darker than on them.
  const gap = await inPicture(page, (canvas, context, row) => {
    const data = context.getImageData(0, row, canvas.width, 2).data;
    return data.reduce((sum, value, i) => sum + (i % 4 === 3 ? 0 : value), 0);
  }, Math.floor(200 * rows / 400) - 1);
  const onLine = await inPicture(page, (canvas, context, row) => {
    const data = context.getImageData(0, row, canvas.width, 1).data;
    return 2 * data.reduce((sum, value, i) => sum + (i % 4 === 3 ? 0 : value), 0);
  }, centreRow(200, rows));
  assert.ok(gap < onLine, `the gap (${gap}) is darker than the line (${onLine})`);

  // The Look control takes it back to sharp pixels, paused as it is.
  await page.select('#look', 'sharp');
  await waitForPictureSize(page, ([, height]) => height % 400 === 0);
  const back = await comparePicture(page, expected);
  assert.equal(back.differing, 0);
  await page.close();
});

// Where the browser asks for reduced motion the page opens paused at its
// first frame, and says so; one press of Continue, or Space, starts it.
test('with reduced motion asked for, the page opens paused at frame 1 and one press starts the run', async (t) => {
  const calm = await PageSession.open(path.join(buildDir, 'web'), { engine: session.engine, reducedMotion: true });
  try {
    const expected = (await record(buildDir, await builtFont(), [1])).pictures.get(1);
    for (const [name, press] of [
      ['Continue', (page) => page.click('#continue')],
      ['Space', (page) => page.keyboard.press(' ')],
    ]) {
      await t.test(name, async () => {
        const page = await calm.load();
        assert.equal(await page.evaluate(() => matchMedia('(prefers-reduced-motion: reduce)').matches), true);
        await waitForPause(page, 1);
        await new Promise((resolve) => setTimeout(resolve, 300));
        const held = await screenState(page);
        assert.equal((await page.evaluate(() => window.scroller)).frame, 1, 'held at frame 1');
        assert.match(held.status, /^frame 1, paused · paused at the first frame, as this browser asks for reduced motion/);
        assert.equal((await comparePicture(page, expected)).differing, 0);
        await press(page);
        const going = await waitForPage(page, () => window.scroller.frame > 30);
        assert.equal(going.state, 'running');
        assert.doesNotMatch((await screenState(page)).status, /reduced motion/);
        await page.close();
      });
    }
  } finally {
    await calm.close();
  }
});

// The crt look's note is said as the page opens, and again each time the
// picture's height crosses the look's line, for the size then: not at each
// size in between, which a screen reader would read out over and over.
test('the crt look\'s note: said as the page opens, and again once per crossing of its line', async (t) => {
  const page = await session.load('?look=crt&pause=300');
  await waitForPause(page, 300);
  const note = async () => (await screenState(page)).status.match(/the crt look needs[^·]*?(\d+) it is sharp/)?.[1] ?? null;
  const opened = await note();
  assert.ok(opened, 'said as the page opens');
  await page.evaluate(() => {
    window.notesSaid = [];
    new MutationObserver(() => {
      const said = document.getElementById('status').textContent.match(/the crt look needs[^·]*/)?.[0] ?? '';
      if (said !== window.notesSaid.at(-1)) window.notesSaid.push(said);
    }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
  });
  const heights = [];
  for (const [width, height, fits] of [
    [900, 700, ([, rows]) => rows < 1200],
    [1800, 1500, ([, rows]) => rows >= 1200],
    [800, 600, ([, rows]) => rows < 1200],
  ]) {
    const before = await pictureSize(page);
    if (!await session.need(t, () => page.setViewport({ width, height }))) return page.close();
    await waitForPictureSize(page, (size) => fits(size) && size.join() !== before.join());
    await new Promise((resolve) => setTimeout(resolve, 300));
    // The box's height in the screen's pixels, as the note gives it.
    heights.push(await page.evaluate(() => Math.round(document.getElementById('picture').getBoundingClientRect().height *
                                                      devicePixelRatio)));
  }
  const said = await page.evaluate(() => window.notesSaid);
  assert.deepEqual(said.map((text) => text.match(/at (\d+) it is sharp/)?.[1] ?? ''), ['', String(heights[2])],
                   `once gone above the line, once back under it: ${JSON.stringify(said)}`);
  await page.close();
});
