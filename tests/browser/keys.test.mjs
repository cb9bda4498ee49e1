// Ctrl and Alt held together, of either side, end the run with return code
// 0; other keys don't, and keys held when the page loses focus are let go.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { screenState, startSession, waitForEnd, waitForPage } from './page_session.mjs';

const { session } = await startSession();
after(() => session.close());

// Until the run has passed `frames` more frames.
async function framesPass(page, frames) {
  const from = await page.evaluate(() => window.scroller.frame);
  return waitForPage(page, (target) => window.scroller.frame >= target, from + frames);
}

async function loadRunning() {
  const page = await session.load();
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 0);
  return page;
}

test('Ctrl and Alt of either side end the run with return code 0', async (t) => {
  for (const keys of [['ControlLeft', 'AltLeft'], ['ControlRight', 'AltRight'], ['AltLeft', 'ControlRight']]) {
    await t.test(keys.join('+'), async () => {
      const page = await loadRunning();
      for (const key of keys) await page.keyboard.down(key);
      const end = await waitForEnd(page, 5000);
      assert.equal(end.returnCode, 0);
      assert.ok(end.frame < 1000, `ended early, at frame ${end.frame}`);
      assert.match((await screenState(page)).status, /^return code 0\b/);
      await page.close();
    });
  }
});

test('other keys and key combinations do not end it', async (t) => {
  for (const keys of [['ControlLeft'], ['AltRight'], ['ShiftLeft', 'AltLeft'], ['ControlLeft', 'ShiftRight', 'KeyA']]) {
    await t.test(keys.join('+'), async () => {
      const page = await loadRunning();
      for (const key of keys) await page.keyboard.down(key);
      const state = await framesPass(page, 35);
      assert.equal(state.state, 'running');
      await page.close();
    });
  }
});

test('losing focus lets go of the keys held', async (t) => {
  for (const [name, letGo] of [
    ['blur', () => window.dispatchEvent(new Event('blur'))],
    ['tab hidden', () => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.hidden;
    }],
  ]) {
    await t.test(name, async () => {
      const page = await loadRunning();
      await page.keyboard.down('ControlLeft');
      await page.evaluate(letGo);
      // The page never hears Ctrl go up; Alt alone must not end the run.
      await page.keyboard.down('AltLeft');
      const state = await framesPass(page, 35);
      assert.equal(state.state, 'running');
      await page.close();
    });
  }
});
