// The web build held to a phone's conditions, beyond a plain visit (browser_test.mjs):
//  - a notch faked with Chromium's Emulation.setSafeAreaInsetsOverride: while the bot plays a
//    level upright (59 at the top, 34 at the bottom) and turned (47 at the sides, 21 below),
//    nothing but the backdrops lies in the insets and every target it could press is at least
//    44 points on both sides, on every screen it reaches, measured from the game's own layout;
//  - one loader: the page's splash looks like the game's first frame, and its bar only moves
//    forward from the address to the level, on slow 4G;
//  - offline: after a visit a second one without network starts and plays a level; a new build
//    replaces the old copy at the next visit with network, and no page mixes the two.
// Screenshots of the dialogue, the designer and the ending, upright with a notch and turned, go
// to <build>/web-test/phone-*.png.
//   node tests/web/phone_page_test.mjs build-web
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { launch, phone } from "./browser.mjs";
import { decodePng } from "./png.mjs";
import { report } from "./report.mjs";
import { serve } from "./serve.mjs";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = resolve(process.argv[2] || "build-web");
const shots = join(build, "web-test");
mkdirSync(shots, { recursive: true });
const { log, check, problems, watch, finish } = report("phone page test", shots);

const kMinTarget = 44;  // points
const kSlack = 0.5;     // CSS pixels of rounding at an inset's edge
const kScreens = ["CustomerProfile", "HouseSelect", "Dialogue", "Design", "EndGame"];
const autoplay = "?scale=1&args=" + encodeURIComponent("--autoplay --levels 1 --seed 7");

async function fakeNotch(context, page, insets) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
  return cdp;
}

// The layout as the game has it now (CSS pixels), or null before the game runs.
const layoutOf = page => page.evaluate(() => window.openHouse && window.openHouse.firstFrameAt > 0
                                             ? window.openHouse.layout() : null);

// Plays the level the bot plays, looking at the layout as it goes: what lies in the insets,
// targets under 44 points, the screens seen, and a screenshot of each one worth showing. Only
// what stands still counts (where it was at the last look): a card on its way in from below
// the screen passes through the insets.
async function playWatched(page, name, insets) {
  const seen = new Set(), shot = new Set();
  const faults = [];
  let sawInsets = null, sawTwoPages = null, smallest = Infinity, before = [];
  const same = (a, b) => a.name === b.name && a.rect.every((v, i) => Math.abs(v - b.rect[i]) < 0.5);
  const until = Date.now() + 240000;
  while (Date.now() < until) {
    if (await page.evaluate(() => window.openHouse.ended)) break;
    const layout = await layoutOf(page).catch(() => null);
    if (layout && layout.state) {
      seen.add(layout.state);
      sawInsets = layout.insets;
      sawTwoPages = layout.twoPages;
      const [w, h] = layout.window;
      const safe = [insets.left, insets.top, w - insets.right, h - insets.bottom];
      const still = layout.shown.filter(s => before.some(b => same(s, b)));
      before = layout.shown;
      for (const s of still) {
        const [x, y, sw, sh] = s.rect;
        if (!s.backdrop && (x < safe[0] - kSlack || y < safe[1] - kSlack ||
                            x + sw > safe[2] + kSlack || y + sh > safe[3] + kSlack))
          faults.push(`${layout.state}: ${s.name} at ${s.rect.map(v => v.toFixed(0))} lies in the insets`);
        if (s.pressable) {
          smallest = Math.min(smallest, sw, sh);
          if (sw < kMinTarget || sh < kMinTarget)
            faults.push(`${layout.state}: ${s.name} is ${sw.toFixed(1)} x ${sh.toFixed(1)} points`);
        }
      }
      // A screen worth a picture: something to press on it besides the sound switches.
      const worth = { Dialogue: "dialogue", Design: "designer", EndGame: "ending" }[layout.state];
      const pressable = layout.shown.filter(s => s.pressable && !/Toggle$/.test(s.name));
      if (worth && !shot.has(worth) && pressable.length) {
        shot.add(worth);
        // Once the cut's fade has uncovered the screen (the fade is on show while it covers
        // any of it), for a picture a player would see.
        for (let i = 0; i < 20; i++) {
          const now = await layoutOf(page).catch(() => null);
          if (now && !now.shown.some(s => s.name === "Fade")) break;
          await page.waitForTimeout(100);
        }
        await page.waitForTimeout(150);
        await page.screenshot({ path: join(shots, `phone-${worth}-${name}.png`) });
      }
    }
    await page.waitForTimeout(120);
  }
  return { seen, faults: [...new Set(faults)], sawInsets, sawTwoPages, smallest, shot,
           ended: await page.evaluate(() => window.openHouse.ended && window.openHouse.status) };
}

const server = await serve(build);
const browser = await launch();
try {
  // 1. A notch, upright and turned: the bot plays a level under each, both at once (a level
  // plays in real time, mostly waiting on its moments). The layout is judged in points, so one
  // pixel a point; the density is the other tests' business.
  await Promise.all([
    ["upright-notch", 390, 844, { top: 59, right: 0, bottom: 34, left: 0 }, false],
    ["turned-notch", 844, 390, { top: 0, right: 47, bottom: 21, left: 47 }, true],
  ].map(async ([name, width, height, insets, twoPages]) => {
    const { context, page } = await phone(browser, { width, height, scale: 1 });
    watch(page, name);
    await fakeNotch(context, page, insets);
    await page.goto(server.url + "index.html" + autoplay);
    await page.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0,
                               null, { timeout: 60000 });
    const run = await playWatched(page, name, insets);
    check(run.ended === 0, `${name}: the bot played the level to its end`);
    check(run.sawInsets && run.sawInsets.every((v, i) =>
            Math.abs(v - [insets.top, insets.right, insets.bottom, insets.left][i]) < 0.5),
          `${name}: the game keeps clear of the page's insets (${run.sawInsets})`);
    check(run.sawTwoPages === twoPages,
          `${name}: the screen is ${twoPages ? "two pages side by side" : "one column"}`);
    const missed = kScreens.filter(s => !run.seen.has(s));
    check(missed.length === 0, `${name}: the layout was read on every screen (missed: ${missed.join(", ") || "none"})`);
    check(run.faults.length === 0,
          `${name}: no control or bar in the insets, no target under ${kMinTarget} points ` +
          `(smallest ${run.smallest.toFixed(1)})${run.faults.length ? ": " + run.faults.slice(0, 6).join("; ") : ""}`);
    check(run.shot.size === 3, `${name}: screenshots of the dialogue, the designer and the ending`);
    await context.close();
  }));

  // 2. One loader: held at the game's loading screen (the level's files held back), the
  // page's splash laid over it looks the same.
  for (const [name, width, height, insets] of [
    ["upright-notch", 390, 844, { top: 59, right: 0, bottom: 34, left: 0 }],
    ["turned", 844, 390, { top: 0, right: 0, bottom: 0, left: 0 }],
  ]) {
    const { context, page } = await phone(browser, { width, height, scale: 2 });
    watch(page, `splash ${name}`);
    await fakeNotch(context, page, insets);
    let release;
    const released = new Promise(r => { release = r; });
    await page.route("**/index.late.data*", async route => { await released; await route.continue(); });
    await page.goto(server.url + "index.html");
    await page.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0,
                               null, { timeout: 60000 });
    await page.waitForTimeout(800);  // the splash's fade
    const game = decodePng(await page.screenshot({ path: join(shots, `phone-loading-game-${name}.png`) }));
    await page.evaluate(() => {
      const splash = document.getElementById("loading");
      splash.style.transition = "none";
      splash.classList.remove("gone");
    });
    await page.waitForTimeout(100);
    const html = decodePng(await page.screenshot({ path: join(shots, `phone-loading-page-${name}.png`) }));
    let sum = 0, off = 0, n = 0;
    for (let i = 0; i < game.pixels.length; i += game.channels) {
      let d = 0;
      for (let c = 0; c < 3; c++) d += Math.abs(game.pixels[i + c] - html.pixels[i + c]);
      sum += d / 3, off += d / 3 > 40, n++;
    }
    check(sum / n < 2 && off / n < 0.02,
          `${name}: the page's splash is the game's loading screen (mean difference ` +
          `${(sum / n).toFixed(2)}, ${(100 * off / n).toFixed(2)} % of pixels apart)`);
    release();
    await context.close();
  }
  {
    // The bar from the address to the level, on slow 4G: the page's, then the game's.
    const { context, page } = await phone(browser, { width: 390, height: 844, scale: 2 });
    watch(page, "bar");
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
      uploadThroughput: 750 * 1024 / 8 });
    await page.addInitScript(() => {
      // Sampled by the page itself every 30 ms, from its first script on.
      window.barSamples = [];
      const sample = () => {
        const splash = document.getElementById("loading");
        const o = window.openHouse;
        let value = null, from = "page";
        if (o && o.firstFrameAt > 0 && o.layout) {
          const layout = o.layout();
          const track = layout && layout.shown.find(s => s.name === "barTrack");
          const fill = layout && layout.shown.find(s => s.name === "barFill");
          if (track) value = fill ? fill.rect[2] / track.rect[2] : 0, from = "game";
          else if (layout && layout.state) from = "level";
        } else if (splash) {
          value = Number(getComputedStyle(splash).getPropertyValue("--fill")) || 0;
        }
        window.barSamples.push({ from, value });
        if (from !== "level") setTimeout(sample, 30);
      };
      document.addEventListener("DOMContentLoaded", sample);
    });
    await page.goto(server.url + "index.html");
    await page.waitForFunction(() => window.barSamples && window.barSamples.some(s => s.from === "level"),
                               null, { timeout: 90000, polling: 200 });
    const samples = await page.evaluate(() => window.barSamples.filter(s => s.value !== null));
    let back = 0, last = 0;
    for (const s of samples) {
      if (s.value < last - 0.01) back++;
      last = Math.max(last, s.value);
    }
    const pageLast = samples.filter(s => s.from === "page").pop();
    const gameFirst = samples.find(s => s.from === "game");
    // Full within a few frames: the frame the bar fills is the one its screen leaves in, and
    // the page samples every 30 ms, so the last value seen may be a frame or two short of it.
    check(samples.length > 10 && back === 0 && samples[0].value < 0.1 && last > 0.9,
          `one bar that only moves forward: ${samples.length} samples from ` +
          `${samples[0] && samples[0].value.toFixed(2)} to ${last.toFixed(2)}, ${back} steps back`);
    check(pageLast && gameFirst && Math.abs(gameFirst.value - pageLast.value) < 0.05,
          `the game's bar goes on where the page's stopped (${pageLast && pageLast.value.toFixed(2)} -> ` +
          `${gameFirst && gameFirst.value.toFixed(2)})`);
    await context.close();
  }

  // 3. Offline: a first visit keeps the build; without network the next one plays.
  {
    const { context, page: first } = await phone(browser, { width: 390, height: 844, scale: 1,
                                                            offline: true });
    watch(first, "first visit");
    await first.goto(server.url + "index.html");
    const kept = await first.waitForFunction(() => window.openHouse && window.openHouse.offline !== "none" &&
                                                   window.openHouse.offline !== "keeping" && window.openHouse.offline,
                                             null, { timeout: 120000, polling: 250 }).then(h => h.jsonValue());
    check(kept === "kept", `the first visit keeps the build for offline visits (${kept})`);
    const buildA = await first.evaluate(() => window.openHouse.build);
    await first.close();

    await context.setOffline(true);
    const offline = await context.newPage();
    watch(offline, "offline visit");
    await offline.goto(server.url + "index.html" + autoplay);
    await offline.waitForFunction(() => window.openHouse && window.openHouse.ended, null,
                                  { timeout: 240000, polling: 250 });
    const result = await offline.evaluate(() => ({ status: window.openHouse.status, build: window.openHouse.build,
                                                   level: JSON.parse(window.openHouse.readSave("settings.json") || "{}").Level }));
    check(result.status === 0 && result.level === 1 && result.build === buildA,
          `offline, the second visit starts and plays the first level (status ${result.status}, level ${result.level})`);
    await offline.screenshot({ path: join(shots, "phone-offline-played.png") });
    await offline.close();
    await context.setOffline(false);

    // A new build on the same address: the next visit with network is all of it, then offline too.
    const next = mkdtempSync(join(tmpdir(), "openhouse-next-build-"));
    cpSync(build, next, { recursive: true, filter: f => !f.includes("web-test") && !f.includes("CMakeFiles") });
    const manifest = JSON.parse(readFileSync(join(next, "manifest.webmanifest"), "utf8"));
    manifest.description += " ";
    writeFileSync(join(next, "manifest.webmanifest"), JSON.stringify(manifest));
    execFileSync("/usr/bin/python3", [join(repo, "tools/web_offline.py"), next,
                                      join(repo, "src/platform/web/page/sw.js")]);
    server.useFolder(next);
    const online = await context.newPage();
    watch(online, "visit after a new build");
    const asked = [];
    online.on("request", r => { const v = new URL(r.url()).searchParams.get("v"); if (v) asked.push(v); });
    await online.goto(server.url + "index.html");
    await online.waitForFunction(() => window.openHouse && window.openHouse.offline === "kept",
                                 null, { timeout: 120000, polling: 250 }).catch(() => {});
    const buildB = await online.evaluate(() => window.openHouse.build);
    const copies = await online.evaluate(() => caches.keys());
    check(buildB !== buildA && asked.length > 0 && asked.every(v => v === buildB),
          `the next visit with network is the new build, every file of it (${asked.length} asked, ` +
          `${[...new Set(asked)].join(", ")})`);
    check(copies.length === 1 && copies[0] === "openhouse-" + buildB,
          `the new build's copy replaced the old one (${copies.join(", ")})`);
    await online.close();
    await context.setOffline(true);
    const again = await context.newPage();
    watch(again, "offline after the new build");
    await again.goto(server.url + "index.html");
    await again.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0 &&
                                      window.openHouse.findButton("Show houses"), null, { timeout: 60000, polling: 250 })
      .catch(() => {});
    check(await again.evaluate(() => window.openHouse.build) === buildB &&
          await again.evaluate(() => !!window.openHouse.findButton("Show houses")),
          "offline, the new build starts");
    await again.close();
    await context.close();
    server.useFolder(build);
    rmSync(next, { recursive: true, force: true });
  }
} catch (e) {
  problems.push(`the run stopped: ${e.stack || e.message}`);
} finally {
  await browser.close();
  await server.close();
}

finish();
