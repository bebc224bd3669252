// The game's page as the browser tests drive it: opening it, the game's own answers about what
// is on screen (src/platform/web/web_hooks.cpp), waits on them, and pixel checks of icons.
//   const game = gamePage(page, server.url);
//   await game.open("?args=" + encodeURIComponent("--autoplay --levels 1"));
//   const icons = await game.waitForIcons(list => list.some(i => i.codepoint === 0xF118));
//   const png = decodePng(await page.screenshot());   inked(png, icons[0], 3) -> share of ink
export function gamePage(page, url) {
  const game = {
    page,
    async open(query = "") {
      await page.goto(`${url}index.html${query}`);
      await page.waitForFunction(() => window.openHouse && window.openHouse.firstFrameAt > 0,
                                 null, { timeout: 60000 });
    },
    labels: () => page.evaluate(() => window.openHouse.labels()),
    icons: () => page.evaluate(() => window.openHouse.icons()),
    // Counts the game's frames from now on; frames() reads the count.
    countFrames: () => page.evaluate(() => {
      window.framesCounted = 0;
      Module.postMainLoop = () => { window.framesCounted++; };
    }),
    frames: () => page.evaluate(() => window.framesCounted),
    // Waits until `test` holds of the icons on screen and they stand still (the same twice, a
    // quarter of a second apart: no panel still sliding in); those icons, or null (the icons
    // last seen are in lastIcons).
    async waitForIcons(test, timeout = 60000) {
      const until = Date.now() + timeout;
      let last = "";
      game.lastIcons = [];
      while (Date.now() < until) {
        const icons = await game.icons();
        const now = JSON.stringify(icons);
        if (test(icons) && now === last) return icons;
        last = test(icons) ? now : "";
        game.lastIcons = icons;
        await page.waitForTimeout(250);
      }
      return null;
    },
    async waitForLabels(test, timeout = 20000) {
      const until = Date.now() + timeout;
      while (Date.now() < until) {
        if (test(await game.labels())) return true;
        await page.waitForTimeout(100);
      }
      return false;
    },
  };
  return game;
}

// The share of an icon's rect (CSS pixels; `scale` screenshot pixels a point) that shows the
// icon's own colour. A drawn glyph inks part of its box; a missing one leaves the disc or card
// under it, another colour: 0.
export function inked(png, icon, scale) {
  const { width, height, channels, pixels } = png;
  const want = icon.color.slice(0, 3).map(c => c * 255);
  const x0 = Math.max(0, Math.floor(icon.x * scale)), y0 = Math.max(0, Math.floor(icon.y * scale));
  const x1 = Math.min(width, Math.ceil((icon.x + icon.w) * scale));
  const y1 = Math.min(height, Math.ceil((icon.y + icon.h) * scale));
  let near = 0, all = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const at = (y * width + x) * channels;
      const d = Math.abs(pixels[at] - want[0]) + Math.abs(pixels[at + 1] - want[1]) +
                Math.abs(pixels[at + 2] - want[2]);
      if (d < 90) near++;
      all++;
    }
  return all ? near / all : 0;
}
