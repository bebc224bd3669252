// Debian's Chromium through playwright-core: headless, WebGL 2 by SwiftShader, as a phone.
//   const { browser, context, page } = await phone({ width: 390, height: 844, scale: 3 });
//   await phone(browser, { offline: true });   // with the page's service worker
import { chromium } from "playwright-core";

export const chromiumPath = process.env.CHROMIUM || "/usr/lib/chromium/chromium";

export async function launch() {
  // Sound waits for the player's first touch, as on a phone.
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--autoplay-policy=document-user-activation-required"];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: chromiumPath, headless: true, args });
}

// Without the page's service worker unless asked for: its offline copy would answer where a
// test holds back or breaks a download.
export async function phone(browser, { width = 390, height = 844, scale = 3, offline = false } = {}) {
  const context = await browser.newContext({
    viewport: { width, height }, deviceScaleFactor: scale, isMobile: true, hasTouch: true,
    serviceWorkers: offline ? "allow" : "block",
  });
  const page = await context.newPage();
  return { context, page };
}
