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

// Every frame is drawn, one after another, and as many as the page's own
// animation frames meanwhile: the program's worker runs one frame at each
// of its animation frames, which come with the page's.
test('at the display rate, exactly one frame per animation frame', async () => {
  const page = await session.load('?rate=display');
  await waitForPage(page, () => window.scroller.frame > 10 && window.scroller.runsIn === 'worker');
  const { drawn, animationFrames } = await page.evaluate(() => new Promise((resolve) => {
    const drawn = [];
    const heard = ({ data }) => { if (typeof data.drawn === 'number') drawn.push(data.drawn); };
    window.programWorker.addEventListener('message', heard);
    let animationFrames = 0;
    const each = () => {
      if (++animationFrames < 120) {
        requestAnimationFrame(each);
        return;
      }
      window.programWorker.removeEventListener('message', heard);
      resolve({ drawn, animationFrames });
    };
    requestAnimationFrame(each);
  }));
  const steps = drawn.slice(1).map((frame, i) => frame - drawn[i]);
  assert.deepEqual(steps.filter((step) => step !== 1), [], 'no frame skipped or drawn twice');
  assert.ok(Math.abs(drawn.length - animationFrames) <= 3, `${drawn.length} frames in ${animationFrames} animation frames`);
  await page.close();
});

// Out of sight, no frame runs: Chromium keeps a worker's animation frames
// going in a hidden tab, so there the page must hold the program itself
// (Firefox, and the program on the page's thread, stop on their own). Back
// in front, the run goes on where its clock says, its frames computed.
test('in a hidden tab the program\'s clock holds; back in front the run goes on where its clock says', async () => {
  const page = await session.load();
  await waitForPage(page, () => window.scroller.frame > 30);
  const shown = await sample(page);
  const other = await session.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 5000 });
  await sleep(300);
  const hidden = await sample(page);
  await sleep(2000);
  const stillHidden = await sample(page);
  assert.equal(stillHidden.frame, hidden.frame, 'no frame ran while the tab was hidden');
  await page.bringToFront();
  await other.close();
  const back = await waitForPage(page, (from) => !document.hidden && window.scroller.frame > from, hidden.frame);
  const late = (await sample(page));
  const expected = shown.frame + (late.at - shown.at) / 1000 * await vgaFramesPerSecond();
  assert.ok(Math.abs(late.frame - expected) < 5,
            `frame ${late.frame} back in front, ${expected.toFixed(0)} by the clock (hidden at ${hidden.frame})`);
  assert.equal(back.state, 'running');
  await page.close();
});
