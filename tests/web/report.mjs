// What a browser test found, as each test here reports it: every check on a line of its own with
// the seconds since the start, the problems kept for the end, and the pages' consoles watched.
//   const { log, check, problems, watch, finish } = report("phone test", shots);
//   const seen = watch(page, "panel level");  seen.expected = /CONTEXT_LOST_WEBGL/;  (let through)
//   watch(dashboard, "dashboard", { game: false });  // not the game's page: its errors only
//   ... at the end: finish();  prints the problems and exits 1 when there are any
export function report(name, shots) {
  const started = Date.now();
  const problems = [];
  const log = text => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);
  const check = (ok, what) => {
    log(`${ok ? "ok  " : "FAIL"} ${what}`);
    if (!ok) problems.push(what);
    return ok;
  };
  // Errors and uncaught exceptions fail the run; on the game's page so do WebGL's own complaints
  // (Chromium logs them as warnings) and a glyph the renderer's fonts lack. `expected` lets
  // through what a step provokes on purpose.
  const watch = (page, what, { game = true } = {}) => {
    const seen = { expected: null };
    page.on("console", m => {
      const text = m.text();
      if (seen.expected && seen.expected.test(text)) return;
      if (m.type() === "error" || (game && /WebGL|GL_INVALID|GL ERROR|missing glyph/i.test(text)))
        problems.push(`${what}: console ${m.type()}: ${text}`);
    });
    page.on("pageerror", e => problems.push(`${what}: page error: ${e.message}`));
    return seen;
  };
  const finish = () => {
    for (const p of problems) console.log(`problem: ${p}`);
    const n = problems.length;
    log(n ? `${name} FAILED (${n} problem${n > 1 ? "s" : ""}); screenshots in ${shots}`
          : `${name} passed; screenshots in ${shots}`);
    process.exit(n ? 1 : 0);
  };
  return { log, check, problems, watch, finish };
}
