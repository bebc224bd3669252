// A phone-sized page that Playwright does not manage, driven through the DevTools protocol alone.
// Playwright keeps each page of its own focused (focus emulation) and Chromium never freezes a
// focused page, so a test of freezing needs a page of another browser context, which Playwright
// lets go of as soon as it appears.
//   const raw = await rawPage(browser, url, { width: 390, height: 844, scale: 3 });
//   await raw.evaluate("document.title");   raw.send("Page.setWebLifecycleState", {...});
//   raw.onConsole((type, text) => ...);      await raw.close();
export async function rawPage(browser, url, { width = 390, height = 844, scale = 3 } = {}) {
  const cdp = await browser.newBrowserCDPSession();
  const { browserContextId } = await cdp.send("Target.createBrowserContext");
  const { targetId } = await cdp.send("Target.createTarget", { url: "about:blank", browserContextId });
  // Not flattened: Playwright's sessions take no session id, its browser session relays these.
  const { sessionId } = await cdp.send("Target.attachToTarget", { targetId, flatten: false });
  let next = 0;
  const waiting = new Map(), consoleListeners = [];
  cdp.on("Target.receivedMessageFromTarget", e => {
    if (e.sessionId !== sessionId) return;
    const m = JSON.parse(e.message);
    if (m.id && waiting.has(m.id)) {
      waiting.get(m.id)(m);
      waiting.delete(m.id);
    } else if (m.method === "Runtime.consoleAPICalled") {
      const text = m.params.args.map(a => a.value ?? a.description ?? "").join(" ");
      for (const l of consoleListeners) l(m.params.type, text);
    } else if (m.method === "Runtime.exceptionThrown") {
      for (const l of consoleListeners) l("error", m.params.exceptionDetails.text);
    }
  });
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++next;
    waiting.set(id, m => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
    cdp.send("Target.sendMessageToTarget", { sessionId, message: JSON.stringify({ id, method, params }) })
      .catch(reject);
  });
  const evaluate = async expression => {
    const r = await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  await send("Runtime.enable");
  await send("Page.enable");
  await send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile: true });
  await send("Emulation.setTouchEmulationEnabled", { enabled: true });
  await send("Page.navigate", { url });
  return {
    send,
    evaluate,
    onConsole: listener => consoleListeners.push(listener),
    // Polls `expression` until it is true; whether it came true in time.
    async waitFor(expression, timeout = 60000) {
      const until = Date.now() + timeout;
      while (Date.now() < until) {
        if (await evaluate(expression).catch(() => false)) return true;
        await new Promise(r => setTimeout(r, 250));
      }
      return false;
    },
    close: () => cdp.send("Target.disposeBrowserContext", { browserContextId }).then(() => cdp.detach()),
  };
}
