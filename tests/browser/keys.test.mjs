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
    // Hidden, then shown again, as a tab put behind another and brought back.
    ['tab hidden', () => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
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

// A key on a focused control is the control's: Space and Enter do what it
// does, arrows work a select; the page's own keys act where no control has
// the focus. Each case starts paused at frame 100, further than a new run
// goes in the half second each waits.
test('Space, Enter and arrows on a focused control do what the control does, not the page\'s keys', async (t) => {
  const pausedAt = 100;
  for (const c of [
    { control: '#again', key: ' ', then: (state) => state.state === 'running' && state.frame < pausedAt,
      says: 'a new run, not the paused one going on' },
    { control: '#step', key: ' ', then: (state) => state.state === 'paused' && state.frame === pausedAt + 1,
      says: 'one frame, paused again' },
    { control: '#continue', key: 'Enter', then: (state) => state.state === 'running' && state.frame > pausedAt,
      says: 'the run goes on' },
    { control: '#fullscreen', key: ' ', then: (state) => state.fullscreen && state.state === 'paused',
      says: 'full screen, still paused' },
    { control: '#font', key: ' ', then: (state) => state.chooser && state.state === 'paused',
      says: 'the file picker, still paused' },
    { control: '#rate', key: 'ArrowRight', then: (state) => state.state === 'paused' && state.frame === pausedAt,
      says: 'no step' },
    { control: '#look', key: ' ', then: (state) => state.state === 'paused' && state.frame === pausedAt,
      says: 'still paused' },
  ]) {
    await t.test(`${c.key === ' ' ? 'Space' : c.key} on ${c.control}`, async () => {
      const page = await session.load('?pause=' + pausedAt);
      await waitForPage(page, (frame) => window.scroller.state === 'paused' && window.scroller.frame === frame, pausedAt);
      await page.focus(c.control);
      let chooser = false;
      page.waitForFileChooser({ timeout: 2000 }).then((opened) => { chooser = true; return opened.cancel(); }, () => {});
      await page.keyboard.press(c.key);
      await new Promise((resolve) => setTimeout(resolve, 500));
      const seen = { ...await page.evaluate(() => ({ ...window.scroller, fullscreen: document.fullscreenElement !== null })),
                     chooser };
      assert.ok(c.then(seen), `${c.says}: ${seen.state} at frame ${seen.frame}` +
                (seen.fullscreen ? ', full screen' : '') + (seen.chooser ? ', the file picker' : ''));
      // Off the controls, Space is the page's again.
      await page.evaluate(() => document.activeElement.blur());
      if (seen.fullscreen) await page.evaluate(() => document.exitFullscreen());
      const before = await page.evaluate(() => window.scroller.state);
      await page.keyboard.press(' ');
      await waitForPage(page, (before) => window.scroller.state !== before &&
                                          ['running', 'paused'].includes(window.scroller.state), before);
      await page.close();
    });
  }
});
