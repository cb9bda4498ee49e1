// The page as a screen reader reads it: axe-core's WCAG 2.x A and AA rules
// and its best practices find nothing in each state of a run; the picture
// is named with the text the program scrolls; the status line is a polite
// live region that changes with the run's state, not with every frame.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import { sourceDir, startSession, waitForEnd, waitForPage, waitForPause } from './page_session.mjs';

const { session } = await startSession();
after(() => session.close());
const axeSource = await import('axe-core').then((axe) => axe.default.source, () => null);
const noAxe = !axeSource && 'axe-core is not installed in tests/browser (scripts/install-deps test installs it)';

// The program's own text, from its one home.
async function programText() {
  const source = await fs.readFile(path.join(sourceDir, 'scroller/message.cpp'), 'utf8');
  return source.match(/^\s*"([a-z][^"]*)"$/m)[1];
}

async function violations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const results = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'] },
    });
    return results.violations.map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target.join(' ')).join(', ')}`);
  });
}

test('axe-core finds no violation of WCAG 2.x A and AA or of its best practices, running, paused and ended', { skip: noAxe }, async (t) => {
  for (const [name, query, reach] of [
    ['running', '', (page) => waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 10)],
    ['paused', '?pause=30', (page) => waitForPause(page, 30)],
    ['ended', '', async (page) => {
      await waitForPage(page, () => window.scroller.frame > 10);
      await page.keyboard.down('ControlLeft');
      await page.keyboard.down('AltLeft');
      await waitForEnd(page, 5000);
    }],
  ]) {
    await t.test(name, async () => {
      const page = await session.load(query);
      await reach(page);
      assert.deepEqual(await violations(page), []);
      await page.close();
    });
  }
});

test('the picture is named with the program\'s own text, and everything stands in the main landmark', async () => {
  const text = await programText();
  const page = await session.load('?pause=30');
  await waitForPause(page, 30);
  const seen = await page.evaluate(() => {
    const picture = document.getElementById('picture');
    const main = document.querySelector('main');
    return { role: picture.getAttribute('role'), name: picture.getAttribute('aria-label'),
             outside: [...document.body.children].filter((child) => child !== main && child.tagName !== 'SCRIPT')
               .map((child) => child.tagName) };
  });
  assert.equal(seen.role, 'img');
  assert.ok(seen.name.includes('“' + text + '”'), `"${seen.name}" holds "${text}"`);
  assert.deepEqual(seen.outside, [], 'nothing outside main');
  if (session.engine === 'chromium') {
    // As the browser's accessibility tree gives it to a screen reader.
    const tree = await page.accessibility.snapshot({ interestingOnly: true });
    const found = [];
    const walk = (node) => { if (node.role === 'image' || node.role === 'img') found.push(node.name); node.children?.forEach(walk); };
    walk(tree);
    assert.ok(found.some((name) => name.includes(text)), `an image named with the text: ${JSON.stringify(found)}`);
  }
  await page.close();
});

test('the status line is a polite live region that changes with the run\'s state, not with its frames', async () => {
  const page = await session.load('?pause=150');
  await waitForPage(page, () => window.scroller.state === 'running' && window.scroller.frame > 10);
  const live = await page.evaluate(() => {
    const status = document.getElementById('status');
    window.statusChanges = [];
    new MutationObserver(() => window.statusChanges.push(status.textContent))
      .observe(status, { childList: true, characterData: true, subtree: true });
    return { role: status.getAttribute('role'), live: status.getAttribute('aria-live') };
  });
  // role=status is a polite live region of its own.
  assert.equal(live.role, 'status');
  assert.ok(live.live === null || live.live === 'polite', `aria-live ${live.live}`);
  await waitForPause(page, 150);
  const changes = await page.evaluate(() => window.statusChanges);
  assert.equal(changes.length, 1, `one change, to paused, over more than 100 frames: ${JSON.stringify(changes)}`);
  assert.match(changes[0], /^frame 150, paused/);
  await page.close();
});
