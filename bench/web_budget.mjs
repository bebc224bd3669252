// The web build's size and load-time budget, and its frame time at three pixel densities.
//   scripts/web --build && node bench/web_budget.mjs [build-web]
// (playwright-core comes from tests/web: scripts/web --test installs it, or npm ci there.)
// Budget, checked: every file the game downloads (index.wasm + index.js + index.data + the
// level's files, index.late.data) under 600 KB gzip; the first frame under 3 s after
// navigation on the slow 4G profile (Lighthouse's: 150 ms round trip, 1.6 Mbit/s down,
// 750 kbit/s up), from a server that sends gzip. Reported: sizes, what the first frame waits
// for, and locally and throttled (medians of three) the first frame, the level's files in
// /data and the level playable (the office with "Show houses" on screen); then at 390 x 844
// points with 1, 2 and 3
// pixels a point the median time of the game's own frame work and between frames
// (SwiftShader on the CPU, so slower than a phone's GPU; compare runs, not devices); and the
// longest task of the page's main thread (Chromium's long tasks, over 50 ms) from navigation
// through loading and 20 s of the bot playing, with what ran then (medians of three; the aim
// is under 100 ms, reported, not checked: headless Chromium's SwiftShader takes about that to
// make a WebGL context alone, which a phone's GPU does in a few milliseconds).
// Exits non-zero when a budget is broken.
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";

import { launch, phone } from "../tests/web/browser.mjs";
import { serve } from "../tests/web/serve.mjs";

const build = resolve(process.argv[2] || "build-web");
const kSizeBudget = 600 * 1024;
const kFirstFrameBudgetMs = 3000;
const slow4G = { offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
                 uploadThroughput: 750 * 1024 / 8 };
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = n => (n / 1024).toFixed(0) + " KB";
let broken = false;

let total = 0, beforeFirstFrame = 0;
const sizes = [];
for (const f of ["index.wasm", "index.js", "index.data", "index.late.data", "index.html"]) {
  const raw = readFileSync(join(build, f));
  const packed = gzipSync(raw, { level: 9 }).length;
  if (f !== "index.html") total += packed;
  if (f !== "index.html" && f !== "index.late.data") beforeFirstFrame += packed;
  sizes.push(`${f} ${kb(raw.length)} (${kb(packed)} gzip)`);
}
console.log(`size: ${sizes.join(", ")}`);
console.log(`size: wasm + js + data + level's files ${kb(total)} gzip (budget ${kb(kSizeBudget)}); ` +
            `the first frame waits for ${kb(beforeFirstFrame)} of it`);
if (total >= kSizeBudget) { console.log("BUDGET BROKEN: size"); broken = true; }

const server = await serve(build, { gzip: true });
const browser = await launch();
try {
  // ms after navigation: the first frame, the level's files in /data, the level playable.
  async function load(throttle) {
    const { context, page } = await phone(browser);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    if (throttle) await cdp.send("Network.emulateNetworkConditions", throttle);
    await page.goto(server.url + "index.html");
    const playable = await page.waitForFunction(
      () => window.openHouse && window.openHouse.firstFrameAt > 0 &&
            window.openHouse.findButton("Show houses") && performance.now(),
      null, { timeout: 60000, polling: 20 }).then(h => h.jsonValue());
    const at = await page.evaluate(() => [window.openHouse.firstFrameAt, window.openHouse.lateDataAt]);
    await context.close();
    return { first: at[0], late: at[1], playable };
  }
  for (const [name, throttle] of [["local", null], ["slow 4G", slow4G]]) {
    const runs = [];
    for (let i = 0; i < 3; i++) runs.push(await load(throttle));
    const line = key => {
      const ms = runs.map(r => r[key]);
      return `${median(ms).toFixed(0)} ms (runs ${ms.map(r => r.toFixed(0)).join(", ")})`;
    };
    console.log(`${name}: first frame ${line("first")}; level's files in ${line("late")}; ` +
                `playable ${line("playable")}`);
    if (throttle && median(runs.map(r => r.first)) >= kFirstFrameBudgetMs) {
      console.log("BUDGET BROKEN: first frame");
      broken = true;
    }
  }

  // The longest task while loading and playing: the bot plays from the first frame on.
  const kPlaySeconds = 20, kTaskAimMs = 100;
  const taskRuns = [];
  for (let i = 0; i < 3; i++) {
    const { context, page } = await phone(browser);
    await page.addInitScript(() => {
      window.longTasks = [];
      new PerformanceObserver(list => {
        for (const e of list.getEntries()) window.longTasks.push([e.startTime, e.duration]);
      }).observe({ type: "longtask", buffered: true });
    });
    await page.goto(server.url + "index.html?args=--autoplay%20--seed%201");
    await page.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0,
                               null, { timeout: 60000 });
    await page.waitForTimeout(kPlaySeconds * 1000);
    taskRuns.push(await page.evaluate(() => ({
      tasks: window.longTasks, first: window.openHouse.firstFrameAt,
      late: window.openHouse.lateDataAt })));
    await context.close();
  }
  const moment = (t, run) => t[0] + t[1] <= run.first ? "before the first frame"
    : run.late && t[0] < run.late + 2000 ? "around the level's files" : "while playing";
  const longest = taskRuns.map(run => run.tasks.reduce((a, t) => (t[1] > a[1] ? t : a), [0, 0]));
  const over = taskRuns.map(run => run.tasks.filter(t => t[1] >= kTaskAimMs).length);
  const middle = [...longest.keys()].sort((a, b) => longest[a][1] - longest[b][1])[1];
  console.log(`longest task while loading and playing: ${longest[middle][1].toFixed(0)} ms ` +
              `(runs ${longest.map(t => t[1].toFixed(0)).join(", ")}; at ` +
              `${longest[middle][0].toFixed(0)} ms, ${moment(longest[middle], taskRuns[middle])}); ` +
              `tasks of ${kTaskAimMs} ms or more: ${over.join(", ")} (aim: none)`);
  for (const [i, run] of taskRuns.entries())
    console.log(`  run ${i + 1}: first frame ${run.first.toFixed(0)} ms, level's files ` +
                `${run.late.toFixed(0)} ms; tasks over 50 ms: ` +
                run.tasks.map(t => `${t[1].toFixed(0)} ms at ${t[0].toFixed(0)}`).join(", "));

  // Frame time on the customer's panel over the office, the game's usual view.
  for (const scale of [1, 2, 3]) {
    const { context, page } = await phone(browser, { width: 390, height: 844, scale });
    await page.goto(`${server.url}index.html?scale=${scale}`);
    await page.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0,
                               null, { timeout: 60000 });
    await page.waitForTimeout(3000);  // past the loading screen and the first fade
    const result = await page.evaluate(() => new Promise(done => {
      const work = [], between = [];
      let start = 0, last = 0;
      Module.preMainLoop = () => { start = performance.now(); };
      Module.postMainLoop = () => {
        const now = performance.now();
        work.push(now - start);
        if (last) between.push(now - last);
        last = now;
        if (work.length >= 240) done({ work, between, w: Module.canvas.width, h: Module.canvas.height });
      };
    }));
    console.log(`frame at ${scale}x (${result.w} x ${result.h} px): work ${median(result.work).toFixed(2)} ms, ` +
                `between frames ${median(result.between).toFixed(2)} ms (medians of ${result.work.length})`);
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
process.exit(broken ? 1 : 0);
