// The web build against what a phone does to a page, in headless Chromium at 390 x 844 points,
// three pixels a point, touch only. Run by scripts/web --test:
//   node tests/web/phone_gl_test.mjs build-web
// Steps: a level played by the bot with the dialogue panel shows every icon of the dialogue and
// the ending's badge drawn (pixels of the icon's own colour inside its box, not an empty disc);
// mid-level the WebGL context is lost and given back, the page draws again and the bot finishes
// the level; once the level is saved the browser is asked to keep the storage. A second level
// with the chat screen shows its avatars and the other ending's badge. An IndexedDB that refuses
// a write shows the full-disk notice, and the progress is written once it takes writes again. A
// page frozen mid-level and resumed plays on and saves. No missing glyph is reported, nothing
// logs an error.
// Screenshots go to <build>/web-test/phone-gl-*.png.
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { launch, phone } from "./browser.mjs";
import { gamePage, inked } from "./game_page.mjs";
import { colourSpread, decodePng } from "./png.mjs";
import { rawPage } from "./raw_page.mjs";
import { report } from "./report.mjs";
import { serve } from "./serve.mjs";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = resolve(process.argv[2] || "build-web");
const shots = join(build, "web-test");
mkdirSync(shots, { recursive: true });
const { log, check, problems, watch, finish } = report("phone test", shots);

// What the data names, from the same files the game reads: the icon table and the options.
const iconTable = JSON.parse(readFileSync(join(repo, "src/platform/ui/icons.json"), "utf8")).icons;
const codeOf = name => parseInt(iconTable[name], 16);
const options = JSON.parse(readFileSync(join(repo, "data/assets/dialogue/options.json"), "utf8"));
const desireIcons = new Set(Object.values(options.assets).map(a => codeOf(a.fields.DialogueIconSprite)));
const smile = codeOf("smile-o"), frown = codeOf("frown-o"), avatar = codeOf("user");
const agent = codeOf("briefcase"), cart = codeOf("shopping-cart");
const hex = cp => "U+" + cp.toString(16).toUpperCase();

async function screenshot(page, file) {
  const bytes = await page.screenshot({ path: join(shots, `phone-gl-${file}.png`) });
  return decodePng(bytes);
}

// Every icon of `icons` that is meant to show (opaque, not tiny) is inked in the screenshot.
// The game's loop is held while it is judged, so the icons as they stand and the frame on
// screen are the same frame, whatever moves. A cut between screens fades to black over
// everything but the Paused card, icons too: on a slow machine the screen may be found while
// its fade is still uncovering it, so a check that finds empty icons lets the game run a little
// and looks again, a few times, before it fails.
async function iconsDrawn(page, icons, file, what) {
  const wanted = new Set(icons.map(i => i.codepoint));
  let png = null, shown = [], blank = [];
  for (let attempt = 0; attempt < 5; attempt++) {
    if (attempt > 0) await page.waitForTimeout(600);
    await page.evaluate(() => Module.pauseMainLoop());
    try {
      const list = (await page.evaluate(() => window.openHouse.icons())).filter(i => wanted.has(i.codepoint));
      png = await screenshot(page, file);
      shown = list.filter(i => i.color[3] > 0.9 && i.w >= 8 && i.h >= 8);
    } finally {
      await page.evaluate(() => Module.resumeMainLoop());
    }
    // Empty: none of the icon's colour in its box, only the disc or card under it. (A box full
    // of its colour is no sign of a missing glyph, which the renderer reports anyway: the white
    // tail of the speech bubble may lie over the white bubble.)
    const scale = png.width / 390;
    blank = shown.filter(i => inked(png, i, scale) < 0.08);
    if (shown.length > 0 && blank.length === 0) break;
  }
  check(shown.length > 0 && blank.length === 0,
        `${what}: ${shown.length - blank.length} of ${shown.length} icons drawn` +
        (blank.length ? ` (empty: ${blank.map(i => hex(i.codepoint)).join(", ")})` : ""));
  return png;
}

function storedLevel(page) {
  return page.evaluate(() => {
    try { return JSON.parse(window.openHouse.readSave("settings.json")).Level ?? 0; } catch { return 0; }
  });
}

// Counts the page's requests for persistent storage; the browser answers "not yet kept".
const persistSpy = () => {
  window.persistAsks = 0;
  if (!navigator.storage) return;
  const persist = navigator.storage.persist.bind(navigator.storage);
  navigator.storage.persisted = () => Promise.resolve(false);
  navigator.storage.persist = () => { window.persistAsks++; return persist(); };
};

// The panel's dialogue at a step (0, 1, 2): its wish cards and options showing and standing
// still, or null. Which step is on screen is told by the game's own record of the picks made
// (one design event a pick, in the save folder's analytics queue), not by which icons show:
// two steps may offer the same icons.
async function dialogueStep(game, step, timeout = 60000) {
  const until = Date.now() + timeout;
  let last = "";
  while (Date.now() < until) {
    const { picks, icons } = await game.page.evaluate(() => ({
      picks: (window.openHouse.readSave("analytics-queue.jsonl").match(/"dialogue:step\d/g) || []).length,
      icons: window.openHouse.icons(),
    }));
    if (picks > step) {
      log(`dialogue step ${step + 1} was picked before it was seen`);
      return null;
    }
    const showing = icons.filter(i => desireIcons.has(i.codepoint) && i.color[3] > 0.9);
    const now = JSON.stringify(icons);
    if (picks === step && showing.length >= 6 && now === last) return icons;
    last = picks === step && showing.length >= 6 ? now : "";
    await game.page.waitForTimeout(150);
  }
  return null;
}

// The ending's badge: smile or frown, on screen and inked.
// Judged as soon as it shows: the bot moves on from the rewards card after a short pause, in
// frames, which a fast machine plays in a moment.
async function ending(game, file) {
  let icons = null;
  game.lastIcons = [];
  for (const until = Date.now() + 120000; !icons && Date.now() < until;) {
    game.lastIcons = await game.icons();
    if (game.lastIcons.some(i => (i.codepoint === smile || i.codepoint === frown) && i.color[3] > 0.9))
      icons = game.lastIcons;
    else
      await game.page.waitForTimeout(100);
  }
  if (!check(icons !== null, "the rewards screen shows its badge")) {
    log(`icons last seen: ${game.lastIcons.map(i => hex(i.codepoint)).join(" ")}`);
    return null;
  }
  const badge = icons.find(i => i.codepoint === smile || i.codepoint === frown);
  await iconsDrawn(game.page, [badge], file, `the ${badge.codepoint === smile ? "happy" : "angry"} ending's badge`);
  return badge.codepoint;
}

const server = await serve(build);
const browser = await launch();
const endings = new Set();
try {
  // 1. A level with the dialogue panel: its icons, a lost context, the ask for persistence.
  {
    const { context, page } = await phone(browser, { width: 390, height: 844, scale: 3 });
    await context.addInitScript(persistSpy);
    const seen = watch(page, "panel level");
    const game = gamePage(page, server.url);
    await game.open("?args=" + encodeURIComponent("--autoplay --levels 1 --seed 1 --dialogue panel"));

    // Each of the three steps: the wish cards and the option buttons, their icons inked.
    for (let step = 0; step < 3; step++) {
      const icons = await dialogueStep(game, step);
      if (!check(icons !== null, `dialogue step ${step + 1}: the wish cards and the options show`)) break;
      await iconsDrawn(page, icons, `dialogue-panel-${step + 1}`, `dialogue step ${step + 1}`);
    }
    check(await page.evaluate(() => window.persistAsks) === 0,
          "no persistent storage is asked for before a level is saved");

    // The designer: the context is lost, the game plays on, and it draws again once it is back.
    const designer = await game.waitForIcons(list => list.some(i => i.codepoint === cart), 60000);
    check(designer !== null, "the designer screen shows");
    await iconsDrawn(page, designer || [], "designer", "the designer screen");
    const labelsBefore = await game.labels();
    seen.expected = /CONTEXT_LOST_WEBGL|drawing context/;
    const lost = await page.evaluate(async () => {
      const gl = document.getElementById("canvas").getContext("webgl2");
      window.loseContext = gl.getExtension("WEBGL_lose_context");
      window.loseContext.loseContext();
      await new Promise(r => setTimeout(r, 1500));
      return gl.isContextLost();
    });
    check(lost, "the page's WebGL context is lost");
    await game.countFrames();
    await page.waitForTimeout(500);
    check(await game.frames() > 3, "the game runs on while the context is lost");
    await page.evaluate(() => window.loseContext.restoreContext());
    const back = await page.waitForFunction(() => {
      const gl = document.getElementById("canvas").getContext("webgl2");
      return !gl.isContextLost();
    }, null, { timeout: 10000 }).then(() => true, () => false);
    check(back, "the browser gives the context back (the page kept it restorable)");
    await page.waitForTimeout(1000);
    seen.expected = null;
    const redrawn = colourSpread(await screenshot(page, "after-context-restored"));
    check(redrawn.colours > 40 && redrawn.topShare < 0.6,
          `after the restore the game draws again (${redrawn.colours} colours, top ${(redrawn.topShare * 100).toFixed(0)} %)`);
    check(await page.evaluate(() => document.getElementById("canvas").getContext("webgl2").getError()) === 0,
          "no WebGL error after the restore");
    const afterIcons = await game.icons();
    if (afterIcons.some(i => i.color[3] > 0.9))
      await iconsDrawn(page, afterIcons, "after-context-restored-icons", "icons after the restore");
    log(`before the loss: ${labelsBefore.trim().split("\n").slice(0, 3).join(" | ")}`);

    const badge = await ending(game, "ending-panel");
    if (badge) endings.add(badge);
    await page.waitForFunction(() => window.openHouse.ended, null, { timeout: 120000, polling: 250 });
    await page.waitForFunction(() => !window.openHouse.saving, null, { timeout: 10000 });
    check(await page.evaluate(() => window.openHouse.status) === 0, "the bot finished the level cleanly");
    check(await storedLevel(page) === 1, "the level was saved after the lost context");
    check(await page.evaluate(() => window.persistAsks) === 1 &&
          await page.evaluate(() => window.openHouse.persistAsked),
          "after the first saved level the browser is asked, once, to keep the storage");
    await context.close();
  }

  // 2. A level with the chat screen: the conversation's avatars and icons, the other ending;
  // meanwhile, a page frozen mid-level (4). A level plays in real time, mostly waiting on its
  // moments, so the two share the machine well; only the chat's icons are judged by pixels.
  // The chat at two pixels a point, the density of many phones (the panel's level was at three).
  const chatLevel = async () => {
    const { context, page } = await phone(browser, { width: 390, height: 844, scale: 2 });
    watch(page, "chat level");
    const game = gamePage(page, server.url);
    await game.open("?args=" + encodeURIComponent("--autoplay --levels 1 --seed 7 --dialogue chat"));
    const chat = await game.waitForIcons(list =>
      list.some(i => i.codepoint === avatar) && list.some(i => i.codepoint === agent) &&
      list.filter(i => desireIcons.has(i.codepoint)).length >= 4);
    if (check(chat !== null, "the chat shows the customer's avatar, an answer and the options"))
      await iconsDrawn(page, chat, "dialogue-chat", "the chat conversation");
    const badge = await ending(game, "ending-chat");
    if (badge) endings.add(badge);
    await context.close();
  };
  await Promise.all([chatLevel(), frozenLevel()]);
  check(endings.has(smile) && endings.has(frown), "both endings' badges were drawn");

  // 3. IndexedDB refuses a write: the notice a full disk brings, and the write at the next chance.
  {
    const { context, page } = await phone(browser, { width: 390, height: 844, scale: 3 });
    const seen = watch(page, "storage");
    const game = gamePage(page, server.url);
    await game.open();
    check(await game.waitForLabels(t => t.includes("Show houses")), "the first customer is shown");
    const sound = (await game.icons()).find(i => i.codepoint === codeOf("volume-up"));
    seen.expected = /Could not save progress|QuotaExceededError/;
    await page.evaluate(() => {
      window.realPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = () => { throw new DOMException("the disk is full", "QuotaExceededError"); };
    });
    if (sound) await page.touchscreen.tap(sound.x + sound.w / 2, sound.y + sound.h / 2);
    const refused = await page.waitForFunction(() => window.openHouse.saveError !== "", null,
                                               { timeout: 5000 }).then(() => true, () => false);
    check(sound && refused, "a tap on the sound switch saves, and IndexedDB refuses the write");
    const notice = await page.evaluate(() => window.openHouse.saveNotice());
    check(notice === "Progress is not being saved: cannot write the save folder (QuotaExceededError)",
          `the game shows the full-disk notice: "${notice}"`);
    await page.waitForTimeout(300);
    await screenshot(page, "storage-refused");
    await page.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
    const written = await page.waitForFunction(() => window.openHouse.saveError === "" && !window.openHouse.saving,
                                               null, { timeout: 15000 }).then(() => true, () => false);
    check(written && await page.evaluate(() => window.openHouse.saveNotice()) === "",
          "once IndexedDB takes writes again the kept progress is written and the notice goes");
    seen.expected = null;
    await game.open();
    const muted = await page.evaluate(() => {
      try { return JSON.parse(window.openHouse.readSave("settings.json")).SoundMuted ?? 0; } catch { return -1; }
    });
    check(muted === 1, "after a reload the switch's change is still there");
    await context.close();
  }

  // 4. Frozen, as a phone freezes a page in the background, and resumed: the game plays on.
  // One pixel a point: what is judged here is frames and the save, not pixels.
  async function frozenLevel() {
    const raw = await rawPage(browser, `${server.url}index.html?scale=1&args=` +
                              encodeURIComponent("--autoplay --levels 1 --seed 1"), { scale: 1 });
    raw.onConsole((type, text) => {
      if (type === "error" || /WebGL|GL_INVALID|GL ERROR|missing glyph/i.test(text))
        problems.push(`frozen page: console ${type}: ${text}`);
    });
    check(await raw.waitFor("window.openHouse && window.openHouse.firstFrameAt > 0"), "the page to freeze starts");
    await raw.evaluate(`window.lifecycle = [];
      for (const e of ["freeze", "resume"])
        document.addEventListener(e, () => lifecycle.push({ e, at: performance.now() }));
      window.frameTimes = [];
      Module.postMainLoop = () => { frameTimes.push(performance.now()); };`);
    check(await raw.waitFor("window.openHouse.labels().includes('FOR SALE')", 60000),
          "the bot is into the level when the page is frozen");
    await raw.send("Page.setWebLifecycleState", { state: "frozen" });
    await new Promise(r => setTimeout(r, 1500));
    await raw.send("Page.setWebLifecycleState", { state: "active" });
    // Chromium leaves a page it froze for DevTools hidden; the player coming back to the tab
    // shows it, which focus emulation does here.
    await raw.send("Emulation.setFocusEmulationEnabled", { enabled: true });
    await new Promise(r => setTimeout(r, 1000));
    // Judged by the page's own clock, from its freeze event to its resume event: how long the
    // browser kept it frozen depends on how busy the machine is, not on the test's timer.
    const { events, frozenFor, inside, after } = await raw.evaluate(`(() => {
      const freeze = lifecycle.find(l => l.e === "freeze"), resume = lifecycle.find(l => l.e === "resume");
      const from = freeze ? freeze.at : 0, to = resume ? resume.at : Infinity;
      return { events: lifecycle.map(l => l.e).join(", "), frozenFor: to - from,
               inside: frameTimes.filter(t => t > from && t < to).length,
               after: frameTimes.filter(t => t >= to).length };
    })()`);
    check(events === "freeze, resume" && frozenFor > 1000 && inside === 0,
          `the page was frozen and resumed (${events}; frozen ${frozenFor.toFixed(0)} ms, ` +
          `${inside} frames meanwhile)`);
    check(after > 5, `once resumed and shown the game runs frames again (${after})`);
    check(await raw.waitFor("window.openHouse.ended", 180000) &&
          await raw.evaluate("window.openHouse.status") === 0,
          "after the freeze the bot finished the level");
    check(await raw.waitFor("!window.openHouse.saving && window.openHouse.savesWritten > 0", 10000) &&
          await raw.evaluate("JSON.parse(window.openHouse.readSave('settings.json')).Level") === 1 &&
          await raw.evaluate("window.openHouse.saveError") === "",
          "and its level was saved to IndexedDB");
    await raw.close();
  }
} catch (e) {
  problems.push(`the run stopped: ${e.message}`);
} finally {
  await browser.close();
  await server.close();
}

finish();
