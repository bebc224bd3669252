// Play statistics end to end, in headless Chromium (Debian's). Run by scripts/web --test:
//   node tests/web/analytics_test.mjs build-web build
// 1. The web build uploads: the level the page starts (its collector given through ?args)
//    reaches a collector on another port of this machine, through fetch and its CORS
//    preflight, and the page keeps its install id in its save folder. A page served under
//    another name refuses a collector from its address.
// 2. The dashboard, filled by desktop bot runs (one install playing 200 levels, three playing
//    fewer), at a phone's width (390) and a desktop's (1280): every chart drawn, nothing wider
//    than the screen, no console error. Screenshots in <web build>/web-test/.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launch, phone } from "./browser.mjs";
import { report } from "./report.mjs";
import { serve } from "./serve.mjs";

const web = resolve(process.argv[2] || "build-web");
const desktop = resolve(process.argv[3] || "build");
const shots = join(web, "web-test");
mkdirSync(shots, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), "openhouse-analytics-"));
const { log, check, problems, watch, finish } = report("analytics test", shots);

// The collector on a free port; resolves once it says where it listens.
function startCollector() {
  const child = spawn(join(desktop, "src/collector/openhouse-collector"),
                      ["--listen", "127.0.0.1:0", "--db", join(scratch, "events.db")],
                      { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((done, fail) => {
    let out = "";
    child.stdout.on("data", d => {
      out += d;
      const m = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)\//);
      if (m) done({ url: m[1], stop: () => child.kill("SIGTERM") });
    });
    child.on("exit", code => fail(new Error(`the collector exited (${code}): ${out}`)));
  });
}

// A fresh connection each time: the collector may have closed an idle one.
async function summary(url) {
  const res = await fetch(`${url}/v1/summary`, { headers: { Connection: "close" } });
  return res.json();
}

const collector = await startCollector();
const server = await serve(web);
const browser = await launch();
try {
  // 1. The page's own upload.
  const { context, page } = await phone(browser, { width: 390, height: 844, scale: 3 });
  watch(page, "game 390x844");
  // The level's start is its first event; it leaves as soon as it is queued.
  await page.goto(`${server.url}index.html?args=${encodeURIComponent(`--analytics-url ${collector.url}`)}`);
  let s = null;
  for (const until = Date.now() + 30000; Date.now() < until; await page.waitForTimeout(200)) {
    s = await summary(collector.url);
    if (s.progression.start >= 1) break;
  }
  check(s && s.installs === 1 && s.progression.start === 1,
        `the page's level start reached the collector (${JSON.stringify(s && s.progression)})`);
  const kept = await page.waitForFunction(
    () => /"through":1\b/.test(window.openHouse.readSave("analytics-install.json") || ""),
    null, { timeout: 10000 }).then(() => true, () => false);
  check(kept, "the page keeps its install id and what it delivered in its save folder");
  await context.close();

  // A page served under another name than this machine's takes no collector from its address:
  // a shared link cannot send a player's statistics elsewhere.
  const elsewhere = await phone(browser, { width: 390, height: 844, scale: 1 });
  await elsewhere.context.route("http://openhouse.test/**", async route => {
    const url = new URL(route.request().url());
    route.fulfill({ response: await route.fetch({ url: server.url + url.pathname.slice(1) + url.search }) });
  });
  await elsewhere.page.goto(`http://openhouse.test/index.html?args=${encodeURIComponent(`--analytics-url ${collector.url}`)}`);
  await elsewhere.page.waitForFunction(() => window.openHouse && window.openHouse.ended, null, { timeout: 30000 });
  const refused = await elsewhere.page.evaluate(() => document.getElementById("status").textContent);
  const after = await summary(collector.url);
  check(refused.includes("--analytics-url is taken from the page's address only on this machine") &&
        after.events === s.events,
        `a page elsewhere refuses a collector from its address and sends nothing: "${refused}"`);
  await elsewhere.context.close();

  // 2. Bot runs on the desktop, four installs, then the dashboard.
  for (const [levels, seed] of [[200, 1], [40, 2], [12, 3], [3, 4]]) {
    const save = join(scratch, `save-${seed}`);
    const run = spawnSync(join(desktop, "openhouse"),
                          ["--headless", "--autoplay", "--mute", "--levels", String(levels),
                           "--seed", String(seed), "--save-dir", save, "--analytics-url", collector.url],
                          { encoding: "utf8", timeout: 300000 });
    check(run.status === 0, `a bot played ${levels} levels (exit ${run.status})`);
  }
  s = await summary(collector.url);
  check(s.installs === 5 && s.progression.complete === 255,
        `the collector holds 5 installs and 255 completed levels (${s.installs}, ${s.progression.complete})`);
  for (const [width, height, scale, mobile] of [[390, 844, 3, true], [1280, 900, 1, false]]) {
    const ctx = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale,
                                           isMobile: mobile, hasTouch: mobile });
    const dash = await ctx.newPage();
    watch(dash, `dashboard ${width}`, { game: false });
    await dash.goto(`${collector.url}/`);
    await dash.waitForFunction(() => document.querySelectorAll("#tiles .tile").length === 5,
                               null, { timeout: 20000 });
    const drawn = await dash.evaluate(() =>
      ["funnel", "days", "endings", "budget", "dialogue"].map(id => {
        const svg = document.querySelector(`#${id} svg`);
        return svg ? svg.querySelectorAll("rect, circle").length : 0;
      }));
    // A bar for each of levels 0 to 200, a bar a day, the two halves of the ring, eleven
    // budget bars, and a track and a bar for each dialogue step.
    const [funnel, days, endings, budget, dialogue] = drawn;
    check(funnel === 201 && days >= 1 && endings === 2 && budget === 11 && dialogue === 6,
          `${width} wide: every chart is drawn (${drawn.join(", ")} shapes)`);
    const wide = await dash.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check(wide <= 0, `${width} wide: nothing is wider than the screen (${wide} px over)`);
    await dash.screenshot({ path: join(shots, `dashboard-${width}.png`), fullPage: true });
    await ctx.close();
  }
} catch (e) {
  problems.push(`the run stopped: ${e.message}`);
} finally {
  await browser.close();
  await server.close();
  collector.stop();
  rmSync(scratch, { recursive: true, force: true });
}

finish();
