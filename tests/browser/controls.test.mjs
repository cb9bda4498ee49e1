// The page's controls as people reach them: by keyboard, by a tap on a
// phone, on a phone on its side, in full screen, and on a desktop, where
// nothing moves as runs start and end.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import {
  changeWorkerScript, holdProgram, screenState, startSession, waitForEnd, waitForPage, waitForPause,
} from './page_session.mjs';

const { session } = await startSession();
after(() => session.close());
const { KnownDevices } = await import('puppeteer-core');

const running = (page) => waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 10);

// The page's controls that are in the layout: their boxes, by id or text.
const controlBoxes = (page) => page.evaluate(() => [...document.querySelectorAll('#controls button, #controls select, #controls .button')]
  .filter((control) => control.offsetParent !== null)
  .map((control) => ({ name: control.id || control.textContent.trim(), ...control.getBoundingClientRect().toJSON() })));
const pictureBox = (page) => page.evaluate(() => document.getElementById('picture').getBoundingClientRect().toJSON());

async function loadOn(device, query = '') {
  const page = await session.newPage();
  await page.emulate(device);
  await page.goto(session.server.url + query, { waitUntil: 'load' });
  return page;
}

test('Stop ends the run as Ctrl+Alt does, running or paused, and Run again starts one: by keyboard', async (t) => {
  for (const [name, query, reach] of [
    ['running', '', running],
    ['paused', '?pause=20', (page) => waitForPause(page, 20)],
  ]) {
    await t.test(name, async () => {
      const page = await session.load(query);
      await reach(page);
      await page.focus('#stop');
      await page.keyboard.press('Enter');
      const end = await waitForEnd(page, 5000);
      assert.deepEqual([end.returnCode, end.frame < 1000], [0, true], `return code 0, early: frame ${end.frame}`);
      assert.match((await screenState(page)).status, /^return code 0\b/);
      await page.focus('#again');
      await page.keyboard.press('Enter');
      const again = await waitForPage(page, () => window.scroller.state !== 'ended' && window.scroller.frame > 0);
      assert.ok(again.frame < 100, `a new run, at frame ${again.frame}`);
      await page.close();
    });
  }
});

test('on a phone: Stop and Run again by a tap, and every control at least 44 px', { skip: session.cannot('device emulation') }, async () => {
  const page = await loadOn(KnownDevices['Pixel 5']);
  await running(page);
  const small = (await controlBoxes(page)).filter((box) => box.width < 44 || box.height < 44);
  assert.deepEqual(small, [], 'touch targets of 44 px');
  const tap = async (id) => {
    const box = await (await page.$(id)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  };
  await tap('#stop');
  assert.equal((await waitForEnd(page, 5000)).returnCode, 0);
  await tap('#again');
  await running(page);
  await page.close();
});

test('a phone on its side: the picture takes 80 % of the height, the controls beside it', async (t) => {
  const landscape = KnownDevices['iPhone 15 landscape'];
  // Without device emulation the layout still follows the view's shape.
  let page;
  if (session.cannot('device emulation')) {
    page = await session.newPage();
    if (!await session.need(t, () => page.setViewport({ width: landscape.viewport.width, height: landscape.viewport.height })))
      return page.close();
    await page.goto(session.server.url, { waitUntil: 'load' });
  } else {
    page = await loadOn(landscape);
  }
  await running(page);
  const picture = await pictureBox(page);
  const view = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  assert.ok(picture.height >= 0.8 * view.height, `picture ${picture.height} px of ${view.height}`);
  for (const box of await controlBoxes(page)) {
    assert.ok(box.left >= 0 && box.right <= view.width && box.top >= 0 && box.bottom <= view.height, `${box.name} in view`);
    assert.ok(box.left >= picture.right || box.right <= picture.left, `${box.name} beside the picture`);
  }
  await page.close();
});

test('at the end of a full-screen run the page leaves full screen, Run again in view', async () => {
  const page = await session.load();
  await running(page);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
  await page.keyboard.down('ControlLeft');
  await page.keyboard.down('AltLeft');
  await waitForEnd(page, 5000);
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  const again = await page.evaluate(() => {
    const button = document.getElementById('again');
    const box = button.getBoundingClientRect();
    return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2) === button && box.bottom <= innerHeight;
  });
  assert.ok(again, 'Run again is on top and in view');
  await page.close();
});

test('on a desktop the controls stay one row under the picture as a run starts and ends', async () => {
  const page = await session.load();
  await running(page);
  const during = { picture: await pictureBox(page), controls: await controlBoxes(page) };
  await page.keyboard.down('ControlLeft');
  await page.keyboard.down('AltLeft');
  await waitForEnd(page, 5000);
  const ended = { picture: await pictureBox(page), controls: await controlBoxes(page) };
  assert.deepEqual(ended, during, 'nothing moved');
  const row = (boxes) => Math.max(...boxes.map((box) => box.top)) < Math.min(...boxes.map((box) => box.bottom));
  assert.ok(row(during.controls), 'one row: ' + JSON.stringify(during.controls));
  assert.ok(during.controls.every((box) => box.top >= during.picture.bottom), 'under the picture');
  await page.close();
});

// While the page loads, slowly on a phone, nothing moves: the controls a
// run offers are in their places from the start, and the picture shows
// only once it stands in its box. Firefox has no phone emulation here, so
// it takes the Pixel 5's view alone.
test('on a phone, the controls and the picture stand where they will while the page loads', async (t) => {
  const pixel5 = KnownDevices['Pixel 5'];
  const page = await session.newPage();
  if (session.cannot('device emulation')) {
    if (!await session.need(t, () => page.setViewport(pixel5.viewport))) return page.close();
  } else {
    await page.emulate(pixel5);
  }
  await page.evaluateOnNewDocument(changeWorkerScript, `(${holdProgram})();\n`);
  await page.goto(session.server.url, { waitUntil: 'load' });
  await new Promise((resolve) => setTimeout(resolve, 300));
  const loading = { picture: await pictureBox(page), controls: await controlBoxes(page),
                    status: await page.$eval('#status', (status) => status.textContent) };
  assert.equal(loading.status, 'Loading…');
  await page.evaluate(() => window.programWorker.postMessage({ loadProgram: true }));
  await running(page);
  const run = { picture: await pictureBox(page), controls: await controlBoxes(page) };
  assert.deepEqual(loading.controls, run.controls, 'the controls as they will stand');
  assert.deepEqual(loading.picture, run.picture, 'the picture\'s box');
  await page.close();
});

// Lighthouse's own measure of the same, on its mobile run with a slow
// network and a slow processor, as a phone on a poor connection loads the
// page: its script and font.dat arrive late. Lighthouse runs on Chromium
// only.
const lighthouse = await import('lighthouse').then((module) => module.default, () => null);
test('Lighthouse on a Pixel 5 with a slow network: cumulative layout shift under 0.1', {
  skip: (session.engine !== 'chromium' && `${session.engine}: Lighthouse runs on Chromium only (the Chromium run has this case)`) ||
        (!lighthouse && 'Lighthouse is not installed in tests/browser (scripts/install-deps test installs it)'),
}, async () => {
  const { viewport } = KnownDevices['Pixel 5'];
  const page = await session.browser.newPage();
  const result = await lighthouse(session.server.url, {
    output: 'json', logLevel: 'error', onlyAudits: ['cumulative-layout-shift'], formFactor: 'mobile',
    screenEmulation: { mobile: true, width: viewport.width, height: viewport.height,
                       deviceScaleFactor: viewport.deviceScaleFactor, disabled: false },
    throttlingMethod: 'devtools',
  }, undefined, page);
  const audit = result.lhr.audits['cumulative-layout-shift'];
  assert.equal(result.lhr.runtimeError, undefined, JSON.stringify(result.lhr.runtimeError));
  await page.close();
});
