// Main-thread time of the page's frames: full runs in a headless browser,
// each the performance.now() time of the page's script on the main thread
// over the run (its animation-frame callbacks and the messages from its
// worker), over the frames drawn. The timing is wrapped around the page
// from outside; the page holds none. Each run is made twice in turn: as
// the page runs (the program in its worker), and with the program run on
// the page, as in a browser that can't hand a canvas to a worker. In
// Chromium each run also gives the main thread's whole task time (its
// TaskDuration, over everything the thread did for the page from its first
// frame drawn to its end, the browser's own work among it), and blank pages' over as long, in the
// same browser, one after the other: the page's own is the difference
// from the one that does nothing. The other asks for every animation
// frame, for a look at what frames alone cost the thread.
// Prints one JSON line. Usage: node bench/web_frames.mjs BUILD_DIR RUNS [chromium|firefox]
import path from 'node:path';

import { PageSession, missingTool, runOnThePage, waitForEnd, waitForPage } from '../tests/browser/page_session.mjs';

const buildDir = path.resolve(process.argv[2] || 'build');
const runs = Number(process.argv[3] || 3);
const engine = process.argv[4] || 'chromium';
const missing = await missingTool(buildDir, engine);
if (missing) {
  console.log(JSON.stringify({ missing }));
  process.exit(0);
}
// The page's script's time on the main thread: every animation-frame
// callback it asks for and every message from its worker it hears, timed;
// and the frames drawn, counted where the frame the page reports drawn
// moved on during one.
function timeMainThread() {
  const timing = window.mainThread = { total: 0, drawn: 0 };
  const timed = (callback) => function (...args) {
    const before = window.scroller && window.scroller.frame;
    const started = performance.now();
    try {
      return callback.apply(this, args);
    } finally {
      timing.total += performance.now() - started;
      if (window.scroller && window.scroller.frame !== before) ++timing.drawn;
    }
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request(timed(callback));
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    addEventListener(type, listener, options) {
      return super.addEventListener(type, timed(listener), options);
    }
  };
}

// The main thread's task time so far, in ms, where the browser tells it
// (Chromium's DevTools protocol); null elsewhere.
const taskTime = async (page) => (engine === 'chromium' ? (await page.metrics()).TaskDuration * 1000 : null);

// Blank pages' task time over `ms`: one that does nothing, and one that
// asks for every animation frame and draws nothing in them.
const blankPages = {
  blank: '<!doctype html><title>blank</title>',
  animated: '<!doctype html><title>blank</title><script>const each = () => requestAnimationFrame(each); each();</script>',
};
async function blankTaskTime(ms, html) {
  const page = await session.browser.newPage();
  await page.setContent(html);
  const before = await taskTime(page);
  await new Promise((resolve) => setTimeout(resolve, ms));
  const spent = (await taskTime(page)) - before;
  await page.close();
  return spent;
}

// Cross-origin isolation gives performance.now() its fine resolution.
const session = await PageSession.open(path.join(buildDir, 'web'), { isolated: true, engine });
const results = { worker: [], page: [] };
try {
  for (let i = 0; i < runs; ++i) {
    const made = {};
    for (const runsIn of Object.keys(results)) {
      const page = await session.browser.newPage();
      await page.evaluateOnNewDocument(timeMainThread);
      if (runsIn === 'page') await page.evaluateOnNewDocument(runOnThePage);
      await page.goto(session.server.url, { waitUntil: 'load' });
      // The task time is taken from the first frame drawn to the end: the
      // frames' own, not the page's start.
      await waitForPage(page, () => window.scroller.frame > 0);
      const taskBefore = await taskTime(page), started = Date.now();
      const drawnBefore = await page.evaluate(() => window.mainThread.drawn);
      const end = await waitForEnd(page, 60000);
      const taskSpent = engine === 'chromium' ? (await taskTime(page)) - taskBefore : null;
      const lasted = Date.now() - started;
      if (end.runsIn !== runsIn) throw new Error(`the program ran in the ${end.runsIn}, not the ${runsIn}`);
      const { total, drawn } = await page.evaluate(() => window.mainThread);
      const isolated = await page.evaluate(() => window.crossOriginIsolated);
      await page.close();
      made[runsIn] = { lasted, taskSpent, drawn: drawn - drawnBefore };
      results[runsIn].push({ frames: end.frame, returnCode: end.returnCode, drawn, perDrawnFrame: total / drawn,
                             isolated });
    }
    // The blank pages, each as long as the page's run in its worker, next
    // in the same browser; over the page's frames in each way, in
    // proportion to that way's run.
    if (engine !== 'chromium') continue;
    const lasted = made.worker.lasted;
    const blank = {};
    for (const [name, html] of Object.entries(blankPages)) blank[name] = await blankTaskTime(lasted, html);
    for (const [runsIn, { taskSpent, drawn, lasted: own }] of Object.entries(made)) {
      Object.assign(results[runsIn].at(-1), {
        taskPerDrawnFrame: taskSpent / drawn,
        blankPerDrawnFrame: blank.blank * own / lasted / drawn,
        animatedBlankPerDrawnFrame: blank.animated * own / lasted / drawn,
      });
    }
  }
} finally {
  await session.close();
}
console.log(JSON.stringify({ runs: results }));
