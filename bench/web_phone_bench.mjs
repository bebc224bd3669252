// The browser build on a slow phone: the CPU throttled four times (Chromium's
// Emulation.setCPUThrottlingRate), 390 x 844 points at two pixels a point, on slow 4G.
//   scripts/web --build && node bench/web_phone_bench.mjs [build-web] [runs]
// (playwright-core comes from tests/web: scripts/web --test installs it, or npm ci there.)
// Reported, medians of the runs: the first frame and the level playable (the office with "Show
// houses" on screen) after navigation; then, while the player bot plays the seeded level, the
// median and 95th-percentile interval between frames on each screen. Checked: the worst
// screen's median interval no more than twice the best one's (exit status 1 otherwise). The
// GPU is SwiftShader on the CPU, which the throttling does not slow: compare runs of this
// script with each other, not with a phone.
import { resolve } from "node:path";

import { launch, phone } from "../tests/web/browser.mjs";
import { serve } from "../tests/web/serve.mjs";

const build = resolve(process.argv[2] || "build-web");
const runs = Math.max(1, Number(process.argv[3]) || 3);
const extra = process.argv[4] ? " " + process.argv[4] : "";  // more of the game's command line
const kThrottle = 4;
const slow4G = { offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
                 uploadThroughput: 750 * 1024 / 8 };
const kScreens = { 2: "office (customer's profile)", 3: "street (house selection)", 4: "dialogue",
                   5: "designer", 6: "ending (rewards)" };
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

const server = await serve(build, { gzip: true });
const browser = await launch();
let broken = false;
try {
  const loads = [];
  const intervals = {};  // state -> ms between frames, every run
  const work = {};       // state -> ms of the game's own work in the frame (its CPU side)
  for (let run = 0; run < runs; run++) {
    const { context, page } = await phone(browser, { width: 390, height: 844, scale: 2 });
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    await cdp.send("Network.emulateNetworkConditions", slow4G);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: kThrottle });
    // Every frame's end, with the screen it showed, from the page's first script on.
    await page.addInitScript(() => {
      window.frameLog = [];
      const hook = () => {
        if (!window.Module) return setTimeout(hook, 5);
        let last = 0, start = 0;
        Module.preMainLoop = () => { start = performance.now(); };
        Module.postMainLoop = () => {
          const now = performance.now();
          if (last && Module._openhouse_state)
            window.frameLog.push([Module._openhouse_state(), now - last, now - start]);
          last = now;
        };
      };
      hook();
    });
    await page.goto(`${server.url}index.html?args=${encodeURIComponent("--autoplay --levels 1 --seed 7" + extra)}`);
    const playable = await page.waitForFunction(
      () => window.openHouse && window.openHouse.firstFrameAt > 0 &&
            window.openHouse.findButton("Show houses") && performance.now(),
      null, { timeout: 120000, polling: 20 }).then(h => h.jsonValue());
    const first = await page.evaluate(() => window.openHouse.firstFrameAt);
    loads.push({ first, playable });
    await page.waitForFunction(() => window.openHouse.ended, null, { timeout: 600000, polling: 500 });
    for (const [state, ms, busy] of await page.evaluate(() => window.frameLog)) {
      if (!kScreens[state]) continue;
      (intervals[state] ||= []).push(ms);
      (work[state] ||= []).push(busy);
    }
    console.log(`run ${run + 1}: first frame ${first.toFixed(0)} ms, playable ${playable.toFixed(0)} ms`);
    await context.close();
  }
  const line = key => `${median(loads.map(l => l[key])).toFixed(0)} ms (runs ${loads.map(l => l[key].toFixed(0)).join(", ")})`;
  console.log(`slow phone (CPU / ${kThrottle}, 390 x 844 at 2x, slow 4G): first frame ${line("first")}; ` +
              `playable ${line("playable")}`);
  const medians = [];
  for (const [state, name] of Object.entries(kScreens)) {
    const xs = intervals[state];
    if (!xs || xs.length < 10) {
      console.log(`${name}: too few frames (${xs ? xs.length : 0})`);
      broken = true;
      continue;
    }
    medians.push(median(xs));
    console.log(`${name}: between frames median ${median(xs).toFixed(1)} ms, 95th percentile ` +
                `${percentile(xs, 0.95).toFixed(1)} ms; the game's own work median ` +
                `${median(work[state]).toFixed(1)} ms (${xs.length} frames)`);
  }
  if (medians.length) {
    const worst = Math.max(...medians), best = Math.min(...medians);
    console.log(`worst screen ${worst.toFixed(1)} ms against the best ${best.toFixed(1)} ms: ` +
                `${(worst / best).toFixed(2)} times (at most 2)`);
    if (worst > 2 * best) {
      console.log("BUDGET BROKEN: the slowest screen");
      broken = true;
    }
  }
} finally {
  await browser.close();
  await server.close();
}
process.exit(broken ? 1 : 0);
