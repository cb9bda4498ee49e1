// The page's clock paces the run: 70.086 frames a second at the VGA's rate,
// one frame per animation frame at the display's.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { startSession, vgaFramesPerSecond, waitForPage } from './page_session.mjs';

const { session } = await startSession();
after(() => session.close());

const sample = (page) => page.evaluate(() => ({ frame: window.scroller.frame, at: performance.now() }));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('at the VGA rate, 70.086 frames a second within 1 % over 5 s', async () => {
  const page = await session.load();
  await waitForPage(page, () => window.scroller.frame > 30);
  const first = await sample(page);
  await sleep(5000);
  const last = await sample(page);
  const rate = (last.frame - first.frame) / ((last.at - first.at) / 1000);
  const expected = await vgaFramesPerSecond();
  assert.ok(Math.abs(rate / expected - 1) < 0.01, `${rate.toFixed(3)} frames a second against ${expected.toFixed(3)}`);
  await page.close();
});

test('at the display rate, exactly one frame per animation frame', async () => {
  const page = await session.load('?rate=display');
  await waitForPage(page, () => window.scroller.frame > 10);
  const steps = await page.evaluate(() => new Promise((resolve) => {
    const frames = [];
    const each = () => {
      frames.push(window.scroller.frame);
      if (frames.length < 120) requestAnimationFrame(each);
      else resolve(frames.slice(1).map((frame, i) => frame - frames[i]));
    };
    requestAnimationFrame(each);
  }));
  assert.deepEqual(steps.filter((step) => step !== 1), []);
  await page.close();
});
