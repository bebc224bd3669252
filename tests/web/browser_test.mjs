// The web build played as a phone would: headless Chromium (Debian's) at 390 x 844 points,
// three pixels a point, touch only. Run by scripts/web --test:
//   node tests/web/browser_test.mjs build-web
// Steps: the first frame shows the game (not a blank canvas), each file fetched once; the
// customer walks in before the card; a tap on "Show houses" opens the house selection; a swipe
// shows another house; a hidden page stops the game; a level played by --autoplay (through
// ?args) stores level 1, shot at its moments (the deal, the rooms, the sale), and after a
// reload it is still 1; a chat dialogue is shot as it opens and closes; the loading screen shows while the level's files are held back, and a short or
// damaged download of them is said on the page. Nothing may log an error or a WebGL fault.
// Screenshots of every step (and of other screen shapes) go to
// <build>/web-test/.
import { mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { launch, phone } from "./browser.mjs";
import { colourSpread, decodePng } from "./png.mjs";
import { report } from "./report.mjs";
import { serve } from "./serve.mjs";

const build = resolve(process.argv[2] || "build-web");
const shots = join(build, "web-test");
mkdirSync(shots, { recursive: true });
const { log, check, problems, watch, finish } = report("web test", shots);

async function glError(page) {
  return page.evaluate(() => {
    const gl = document.getElementById("canvas").getContext("webgl2");
    return gl ? gl.getError() : -1;
  });
}

async function shot(page, file) {
  const png = await page.screenshot({ path: join(shots, file) });
  return colourSpread(decodePng(png));
}

async function labels(page) {
  return page.evaluate(() => window.openHouse.labels());
}

// Waits until the texts on screen satisfy `test`; the last texts either way.
async function waitForLabels(page, test, timeout = 20000) {
  const until = Date.now() + timeout;
  let text = "";
  while (Date.now() < until) {
    text = await labels(page);
    if (test(text)) return { ok: true, text };
    await page.waitForTimeout(100);
  }
  return { ok: false, text };
}

async function open(page, query = "") {
  await page.goto(`${server.url}index.html${query}`);
  await page.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0,
                             null, { timeout: 60000 });
  return page.evaluate(() => window.openHouse.firstFrameAt);
}

async function swipe(page, cdp, from, to, steps = 12) {
  const point = (t) => ({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point(0)] });
  for (let i = 1; i <= steps; i++) {
    await page.waitForTimeout(16);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [point(i / steps)] });
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// Shoots each moment of a running level as its text comes on screen, `delay` ms later, in
// the order given: [text, delay, file, what the check says].
async function shootMoments(page, moments, timeout = 240000) {
  const until = Date.now() + timeout;
  for (const [text, delay, file, what] of moments) {
    const seen = await waitForLabels(page, t => t.includes(text), Math.max(1000, until - Date.now()));
    check(seen.ok, what);
    if (!seen.ok) return;
    await page.waitForTimeout(delay);
    await shot(page, file);
  }
}

function storedLevel(page) {
  return page.evaluate(() => {
    const text = window.openHouse.readSave("settings.json");
    try { return JSON.parse(text).Level ?? 0; } catch { return text ? "unreadable" : 0; }
  });
}

const server = await serve(build);
const browser = await launch();
try {
  // 1. The first frame, at a phone's size and density.
  const { context, page } = await phone(browser, { width: 390, height: 844, scale: 3 });
  watch(page, "390x844");
  const fetched = [];
  page.on("request", r => fetched.push(new URL(r.url()).pathname.slice(1)));
  const firstFrame = await open(page);
  log(`first frame ${firstFrame.toFixed(0)} ms after navigation`);
  // The customer walks in before the card rises: the card's texts are there, still clear.
  if ((await waitForLabels(page, t => t.includes("NEW CUSTOMER"))).ok) {
    await page.waitForTimeout(900);
    check(!(await labels(page)).includes("Show houses"), "the card waits while the customer walks in");
    await shot(page, "1b-walk-in-390x844.png");
  }
  const menu = await waitForLabels(page, t => t.includes("Show houses"));
  check(menu.ok, "the customer's panel offers \"Show houses\"");
  const first = await shot(page, "1-first-frame-390x844.png");
  check(first.colours > 40 && first.topShare < 0.6,
        `the first frame is drawn, not blank (${first.colours} colours, top ${(first.topShare * 100).toFixed(0)} %)`);
  check(await glError(page) === 0, "no WebGL error after the first frame");
  // The preloads are the downloads the game uses, not second copies.
  const twice = ["index.js", "index.wasm", "index.data", "index.late.data"]
    .filter(f => fetched.filter(g => g === f).length !== 1);
  check(twice.length === 0, `each of the game's files is fetched once (${twice.join(", ") || "all once"})`);

  // 2. A tap on the button opens the selection; as the first touch, it also starts the sound,
  // which then plays what the game mixes. (Whether this Chromium starts it suspended varies
  // from run to run, so it is suspended here as a phone's browser would have it.)
  const silent = await page.evaluate(async () => {
    const a = Module.openHouseAudio;
    if (!a || !a.ctx) return { state: "none", blocks: 0 };
    await a.ctx.suspend();
    return { state: a.ctx.state, blocks: a.blocks };
  });
  check(silent.state === "suspended", `the game's sound is prepared, waiting for a touch (${silent.state})`);
  const button = await page.evaluate(() => window.openHouse.findButton("Show houses"));
  check(button !== null, `"Show houses" is a button on screen (at ${button})`);
  if (button) await page.touchscreen.tap(button[0], button[1]);
  const playing = await page.waitForFunction(blocks => {
    const a = Module.openHouseAudio;
    return a && a.ctx && a.ctx.state === "running" && a.blocks > blocks + 2;
  }, silent.blocks, { timeout: 5000 }).then(() => true, () => false);
  check(playing, "the first touch started the sound, and it plays the game's mixer");
  const selection = await waitForLabels(page, t => !t.includes("Show houses") && t.trim().length > 0);
  check(selection.ok, "the tap left the customer's panel for the house selection");
  await page.waitForTimeout(1500);  // the camera's move to the street
  const before = await labels(page);
  log(`selection shows: ${before.trim().replace(/\n/g, " | ")}`);
  await shot(page, "2-selection-390x844.png");

  // 3. A swipe across the screen shows another house.
  const cdp = await context.newCDPSession(page);
  await swipe(page, cdp, { x: 330, y: 420 }, { x: 60, y: 420 });
  const swiped = await waitForLabels(page, t => t !== before, 5000);
  check(swiped.ok, "the swipe changed the house on show");
  await page.waitForTimeout(1500);
  log(`after the swipe: ${(await labels(page)).trim().replace(/\n/g, " | ")}`);
  await shot(page, "3-swiped-390x844.png");
  check(await glError(page) === 0, "no WebGL error while browsing");

  // A hidden page runs no frames; shown again, the game goes on.
  const framesWhile = hidden => page.evaluate(async hidden => {
    Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    let frames = 0;
    Module.postMainLoop = () => { frames++; };
    await new Promise(r => setTimeout(r, 500));
    return frames;
  }, hidden);
  check(await framesWhile(true) === 0, "the game stands still while the page is hidden");
  check(await framesWhile(false) > 3, "and runs again when it is shown");
  await page.close();

  // 4. A whole level by the player bot, through the page's command line; meanwhile (4') the
  // chat dialogue in another page. A level plays in real time, mostly waiting on its moments.
  const chatPlayed = chatDialogue();
  // One pixel a point, the page's and the screen's: SwiftShader draws and composites on the CPU,
  // and the level plays in real time, so a ninth of the pixels leaves the machine to the rest;
  // taps and density were tried above.
  const { context: playContext, page: play } = await phone(browser, { width: 390, height: 844, scale: 1 });
  watch(play, "autoplay");
  await open(play, "?scale=1&args=" + encodeURIComponent("--autoplay --levels 1 --seed 7"));
  await shootMoments(play, [
    ["Deal!", 400, "4a-deal-390x844.png", "the dialogue closes on a \"Deal!\""],
    ["Room 1 of 3", 900, "4b-designer-390x844.png", "the designer says which room of the house it is"],
    ["Room 2 of 3", 900, "4c-designer-kitchen-390x844.png", "and the room counter follows the checkouts"],
    ["SOLD", 600, "4d-rewards-390x844.png", "the rewards card stamps the sale"],
  ]);
  await play.waitForFunction(() => window.openHouse.ended, null, { timeout: 240000, polling: 250 });
  await play.waitForFunction(() => !window.openHouse.saving, null, { timeout: 10000 });
  check(await play.evaluate(() => window.openHouse.status) === 0, "the autoplayed level ended cleanly");
  check(await storedLevel(play) === 1, "the level played raised the stored level to 1");
  check(await play.evaluate(() => window.openHouse.savesWritten) > 0,
        "the save reached IndexedDB as it was written");
  await shot(play, "4-level-played-390x844.png");

  await chatPlayed;

  // 4'. The chat-message dialogue played by the bot: the verdict opens the conversation, and
  // the conversation leaves under its header.
  // A context of its own: its save folder is not the other level's.
  async function chatDialogue() {
    const { context: own, page: chat } = await phone(browser, { width: 390, height: 844, scale: 1 });
    watch(chat, "chat");
    await open(chat, "?scale=1&args=" + encodeURIComponent("--autoplay --levels 1 --seed 3 --dialogue chat"));
    await shootMoments(chat, [
      ["House hunting", 2600, "4e-chat-390x844.png", "the chat conversation opens"],
      ["Deal!", 1400, "4f-chat-closing-390x844.png", "the chat closes on a \"Deal!\""],
    ]);
    await own.close();
  }

  // 5. A reload, without arguments: the level comes back from IndexedDB.
  await open(play);
  check(await storedLevel(play) === 1, "after a reload the stored level is still 1");
  check((await waitForLabels(play, t => t.includes("Show houses"))).ok,
        "after the reload the next customer is shown");
  await play.waitForTimeout(1000);  // the fade in
  await shot(play, "5-reloaded-390x844.png");
  await playContext.close();

  // The level's files held back: the loading screen shows without them and the level waits;
  // once they come, it starts.
  {
    const held = await context.newPage();
    watch(held, "held back");
    let release;
    const released = new Promise(r => { release = r; });
    await held.route("**/index.late.data*", async route => { await released; await route.continue(); });
    await open(held);
    await held.waitForTimeout(1500);
    const waiting = await held.evaluate(() => window.openHouse.lateData.state);
    check(waiting === "arriving" && !(await labels(held)).includes("Show houses"),
          `the first frame comes before the level's files, and the level waits (${waiting})`);
    const loading = await shot(held, "0-loading-without-level-files-390x844.png");
    check(loading.colours > 10, `the loading screen is drawn meanwhile (${loading.colours} colours)`);
    release();
    check((await waitForLabels(held, t => t.includes("Show houses"))).ok,
          "when they arrive the level starts");
    await held.close();
  }

  // A short or damaged download of them is said on the page, and the level never starts.
  const late = readFileSync(join(build, "index.late.data"));
  const damaged = Buffer.from(late);
  damaged[damaged.length >> 1] ^= 0xff;
  for (const [name, body, says] of [["short", late.subarray(0, late.length >> 1), "incomplete"],
                                    ["damaged", damaged, "damaged"]]) {
    const broken = await context.newPage();
    await broken.route("**/index.late.data*", route => route.fulfill({ status: 200, body }));
    await broken.goto(`${server.url}index.html`);
    await broken.waitForFunction(() => window.openHouse && window.openHouse.lateData.state === "failed",
                                 null, { timeout: 30000 });
    await broken.waitForTimeout(2000);  // time the level would need, were it started
    const text = await broken.evaluate(() => document.getElementById("status").textContent);
    const shown = await broken.evaluate(() => !document.getElementById("loading").classList.contains("gone"));
    check(shown && text.includes(says) && !(await labels(broken)).includes("Show houses"),
          `a ${name} download of the level's files is said and starts nothing: "${text}"`);
    await shot(broken, `0-${name}-level-files-390x844.png`);
    await broken.close();
  }

  // A command line the game refuses is said on the page, not left on "Loading".
  const bad = await context.newPage();
  await bad.goto(`${server.url}index.html?args=${encodeURIComponent("--levels many")}`);
  await bad.waitForFunction(() => window.openHouse && window.openHouse.ended, null, { timeout: 30000 });
  const said = await bad.evaluate(() => document.getElementById("status").textContent);
  check(said.includes("--levels"), `a refused command line is shown: "${said}"`);
  await bad.close();
  await context.close();

  // Other screens: a smaller phone, and the same phone turned on its side.
  for (const [w, h, s] of [[360, 800, 3], [844, 390, 3]]) {
    const other = await phone(browser, { width: w, height: h, scale: s });
    watch(other.page, `${w}x${h}`);
    await open(other.page);
    await waitForLabels(other.page, t => t.includes("Show houses"));
    const spread = await shot(other.page, `6-first-frame-${w}x${h}.png`);
    check(spread.colours > 40 && spread.topShare < 0.6, `${w} x ${h}: the first frame is drawn`);
    if (w < h) {
      // Turned on its side, the canvas follows the screen (two pixels a point at most).
      await other.page.setViewportSize({ width: h, height: w });
      const size = await other.page.waitForFunction(expected => {
        const c = document.getElementById("canvas");
        return c.width === expected.w && c.height === expected.h && [c.width, c.height];
      }, { w: h * 2, h: w * 2 }, { timeout: 5000 }).then(r => r.jsonValue(), () => null);
      check(size !== null, `${w} x ${h} turned to ${h} x ${w}: the canvas reflows to ${h * 2} x ${w * 2}`);
      await other.page.waitForTimeout(500);
      await shot(other.page, `7-rotated-${h}x${w}.png`);
    }
    await other.context.close();
  }
} catch (e) {
  problems.push(`the run stopped: ${e.message}`);
} finally {
  await browser.close();
  await server.close();
}

finish();
