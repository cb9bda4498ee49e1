// Main-thread time of the page's frames: full runs in a headless browser,
// each the median of performance.now() around the animation-frame
// callbacks that drew a frame (the program's passes, and handing the
// picture to its worker or drawing it). The timing is wrapped around the
// page from outside; the page holds none. Each run is made twice in turn:
// as the page runs (its picture drawn in a worker), and with its picture
// drawn on the page, as in a browser that can't hand a canvas to a worker.
// Prints one JSON line. Usage: node bench/web_frames.mjs BUILD_DIR RUNS [chromium|firefox]
import path from 'node:path';

import { PageSession, drawOnThePage, missingTool, waitForEnd } from '../tests/browser/page_session.mjs';

const buildDir = path.resolve(process.argv[2] || 'build');
const runs = Number(process.argv[3] || 3);
const engine = process.argv[4] || 'chromium';
const missing = await missingTool(buildDir, engine);
if (missing) {
  console.log(JSON.stringify({ missing }));
  process.exit(0);
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Every animation-frame callback the page asks for, timed; kept where the
// frame the page reports drawn moved on during it.
function timeDrawnFrames() {
  const times = window.drawnFrameTimes = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((now) => {
    const before = window.scroller && window.scroller.frame;
    const started = performance.now();
    callback(now);
    if (window.scroller && window.scroller.frame !== before) times.push(performance.now() - started);
  });
}

// Cross-origin isolation gives performance.now() its fine resolution.
const session = await PageSession.open(path.join(buildDir, 'web'), { isolated: true, engine });
const results = { worker: [], page: [] };
try {
  for (let i = 0; i < runs; ++i) {
    for (const drawnBy of Object.keys(results)) {
      const page = await session.browser.newPage();
      await page.evaluateOnNewDocument(timeDrawnFrames);
      if (drawnBy === 'page') await page.evaluateOnNewDocument(drawOnThePage);
      await page.goto(session.server.url, { waitUntil: 'load' });
      const end = await waitForEnd(page, 60000);
      if (end.pictureDrawnBy !== drawnBy) throw new Error(`the picture was drawn by the ${end.pictureDrawnBy}, not the ${drawnBy}`);
      const times = await page.evaluate(() => window.drawnFrameTimes);
      const isolated = await page.evaluate(() => window.crossOriginIsolated);
      results[drawnBy].push({ frames: end.frame, returnCode: end.returnCode, drawn: times.length, median: median(times),
                              p90: [...times].sort((a, b) => a - b)[Math.floor(times.length * 0.9)], isolated });
      await page.close();
    }
  }
} finally {
  await session.close();
}
console.log(JSON.stringify({ runs: results }));
