// The page's side of the game: its command line from the address, the save folder in
// IndexedDB, the level's files that come after the first frame, the loading bar up to the
// game's first frame, the screen's insets, pausing while hidden, the pixel density it draws at
// and the offline copy (sw.js) once the level is playable.
// Runs before the game's own script (emcc --pre-js); `Module` is the game's.
(function () {
  "use strict";
  const params = new URLSearchParams(window.location.search);
  const state = window.openHouse = {
    firstFrameAt: 0,    // ms after navigation when the first frame was drawn
    lateDataAt: 0,      // ms after navigation when the level's files were in /data
    ended: false,       // the game left its loop (a finished --levels run)
    status: 0,          // 0 for a clean end; -1 when the game never got to its frames
    looping: false,     // the browser runs the game's frames
    saving: false,      // a write to IndexedDB is under way
    savesWritten: 0,    // writes to IndexedDB finished
    saveError: "",      // why the last write failed; "" once one gets through again
    persistAsked: false,  // navigator.storage.persist() was asked, after the first saved level
    build: "",          // this build's name (its content's digest)
    offline: "none",    // the offline copy: "keeping", then "kept" (or "failed", "unavailable")
  };

  // ?args=--autoplay%20--levels%201 : words separated by spaces.
  const args = (params.get("args") || "").trim();
  Module.arguments = args ? args.split(/\s+/) : [];

  // The 3D pass and the UI fill every pixel; beyond two per point a phone pays for detail
  // nobody sees. ?scale=N sets the cap (benchmarks).
  const realRatio = window.devicePixelRatio || 1;
  const cap = Math.max(1, Number(params.get("scale")) || 2);
  Object.defineProperty(window, "devicePixelRatio", {
    get: () => Math.min(realRatio, cap),
    configurable: true,
  });

  const $ = id => document.getElementById(id);
  Module.canvas = $("canvas");

  // This build's name and its files' sizes (tools/web_offline.py): every file is asked for by
  // the name of its build, so a page never mixes two builds.
  const build = window.openHouseBuild || { name: "", sizes: {} };
  state.build = build.name;
  const named = file => file + (build.name ? "?v=" + build.name : "");
  Module.locateFile = Module.locateFile || ((path, prefix) => prefix + named(path));

  // One loading bar from the address to the level: the page's splash fills the first part
  // while the code and the first data arrive, the game's own loading screen (drawn the same)
  // the rest, from there on (the game asks Module.openHouseBarShare).
  const kPageBarShare = 0.5;
  const firstBytes = { "index.wasm": 0, "index.data": 0 };
  let shown = 0;
  function showFirstBytes() {
    let got = 0, total = 0;
    for (const file in firstBytes) {
      const size = build.sizes[file] || 1;
      got += Math.min(firstBytes[file], size);
      total += size;
    }
    shown = Math.max(shown, kPageBarShare * got / total);  // it only moves forward
    $("loading").style.setProperty("--fill", shown.toFixed(4));
  }
  Module.openHouseBarShare = () => kPageBarShare;
  Module.setStatus = text => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
    if (!m || !Number(m[2])) return;
    firstBytes["index.data"] = (build.sizes["index.data"] || 1) * Number(m[1]) / Number(m[2]);
    showFirstBytes();
  };
  // The code compiles while it arrives, as emscripten's own loader does, and its bytes count
  // on the bar as they come.
  Module.instantiateWasm = (imports, receive) => {
    (async () => {
      const response = await fetch(Module.locateFile("index.wasm", ""), { credentials: "same-origin" });
      if (!response.ok) throw new Error("the server answered " + response.status);
      let source = response;
      if (response.body && response.body.tee && WebAssembly.instantiateStreaming) {
        const [counted, compiled] = response.body.tee();
        (async () => {
          for (const reader = counted.getReader(); ;) {
            const { done, value } = await reader.read();
            if (done) break;
            firstBytes["index.wasm"] += value.length;
            showFirstBytes();
          }
        })();
        source = new Response(compiled, { headers: { "Content-Type": "application/wasm" } });
        const { instance, module } = await WebAssembly.instantiateStreaming(source, imports);
        return receive(instance, module);
      }
      const bytes = await source.arrayBuffer();
      firstBytes["index.wasm"] = bytes.byteLength;
      showFirstBytes();
      const { instance, module } = await WebAssembly.instantiate(bytes, imports);
      return receive(instance, module);
    })().catch(e => Module.onAbort("its code did not arrive: " + e.message));
    return {};
  };
  // The screen's insets in CSS pixels, as the page's CSS has them (the shell's #safe-area).
  Module.openHouseInsets = () =>
    window.openHouseSplash ? window.openHouseSplash.insets() : [0, 0, 0, 0];
  Module.onAbort = what => {
    $("loading").classList.remove("gone");
    $("loading").classList.add("failed");
    $("status").textContent = "Open House could not start here (" + what + ").";
  };
  // The game's own complaints ("openhouse: ..."), shown if it stops before it can draw.
  const complaints = [];
  Module.printErr = text => {
    console.warn(text);
    if (text.startsWith("openhouse:") && complaints.length < 3) complaints.push(text.slice(10).trim());
  };
  // An address is anyone's to write and share: a link must not send a player's play statistics
  // to a collector of its own choosing. Only a page served from this machine (development, the
  // tests) takes one from its address; a shipped page sends them where its build says.
  const onThisMachine = ["localhost", "127.0.0.1", "[::1]"].includes(window.location.hostname);
  if (!onThisMachine && Module.arguments.includes("--analytics-url")) {
    complaints.push("--analytics-url is taken from the page's address only on this machine's " +
                    "own pages (localhost); this page sends its play statistics where its build says");
    Module.noInitialRun = true;
  }

  // The level's files (index.late.data, listed by the build in /data/late_files.json): fetched
  // without holding back main(), checked against the list and written into /data over the next
  // few times the game asks, which sees them only once they are all there.
  const late = state.lateData = { state: "arriving", received: 0, failure: "", bytes: null };
  let lateList = null;
  function lateFailed(why) {
    late.state = "failed";
    late.failure = why;
    late.bytes = null;
    $("loading").classList.remove("gone");
    $("loading").classList.add("failed");
    $("status").textContent = "Open House could not load all of its data: " + why +
      ". Reload the page to try again.";
  }
  // Started once index.wasm and index.data are in (they hold the first frame), or when the
  // game first asks: on a slow link a download beside them would take its share of the
  // bandwidth from them and put the first frame back by its own length.
  let lateStarted = false;
  function startLate() {
    if (lateStarted) return;
    lateStarted = true;
    (async () => {
      const res = await fetch(named("index.late.data"));
      if (!res.ok) throw new Error("the server answered " + res.status);
      const parts = [];
      for (const reader = res.body.getReader(); ;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        late.received += value.length;
      }
      const bytes = new Uint8Array(late.received);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      late.bytes = bytes;
    })().catch(e => lateFailed("the download failed (" + e.message + ")"));
  }
  const firstFiles = new Set(["index.wasm", "index.data"]);
  try {
    const arrivals = new PerformanceObserver(list => {
      for (const e of list.getEntries()) firstFiles.delete(new URL(e.name).pathname.split("/").pop());
      if (!firstFiles.size) { arrivals.disconnect(); startLate(); }
    });
    arrivals.observe({ type: "resource", buffered: true });
  } catch (e) { startLate(); }
  function readLateList() {
    if (!lateList) lateList = JSON.parse(FS.readFile("/data/late_files.json", { encoding: "utf8" }));
    return lateList;
  }
  // A byte at a time from a table: the check of the whole pack runs in the frame that writes
  // it, and bit by bit it took that frame tens of milliseconds.
  let crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Int32Array(256);
      for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
        crcTable[n] = c;
      }
    }
    let crc = -1;
    for (let i = 0; i < bytes.length; i++) crc = (crc >>> 8) ^ crcTable[(crc ^ bytes[i]) & 0xff];
    return (crc ^ -1) >>> 0;
  }
  // Checked whole the first time the game asks, then written a share at a time, one share each
  // time it asks (once a frame): the game sees the folder complete only once every file is
  // there, and no frame holds all the writing.
  const kLateWriteBytes = 128 * 1024;
  let placing = null;
  function placeLate() {
    if (!placing) {
      const bytes = late.bytes;
      let list;
      try { list = readLateList(); } catch (e) { return lateFailed("its list of files is missing"); }
      // No destructuring in loops here: this emscripten's minifier mangles it.
      const listed = list.files.reduce((sum, entry) => sum + entry[1], 0);
      if (bytes.length !== list.size || listed !== list.size)
        return lateFailed(`it arrived incomplete (${bytes.length} of ${list.size} bytes)`);
      if (crc32(bytes) !== list.crc32) return lateFailed("it arrived damaged");
      placing = { bytes, list, next: 0, at: 0 };
      return;
    }
    try {
      const files = placing.list.files;
      let written = 0;
      while (placing.next < files.length && written < kLateWriteBytes) {
        const entry = files[placing.next++];
        const full = "/data/" + entry[0], size = entry[1];
        FS.mkdirTree(full.slice(0, full.lastIndexOf("/")));
        FS.writeFile(full, placing.bytes.subarray(placing.at, placing.at + size));
        placing.at += size;
        written += size;
      }
    } catch (e) {
      return lateFailed("it could not be written (" + e + ")");  // failed: never read as complete
    }
    if (placing.next < placing.list.files.length) return;
    placing = null;
    late.bytes = null;
    late.state = "complete";
    state.lateDataAt = performance.now();
    keepOffline();
  }
  // The game's questions (src/platform/web/late_data.cpp): 0 arriving, 1 all there, 2 failed.
  // Written only once the first frame is up: it is what the page waits on to show the game.
  Module.openHouseLateData = () => {
    startLate();
    if (late.bytes && late.state === "arriving" && state.firstFrameAt > 0) placeLate();
    return { arriving: 0, complete: 1, failed: 2 }[late.state];
  };
  Module.openHouseLateProgress = () => {
    try { return Math.min(1, late.received / readLateList().size); } catch (e) { return 0; }
  };
  Module.openHouseLateFailed = why => lateFailed("the game could not read it (" + why + ")");

  // The save folder: settings.json and analytics live in IndexedDB, read in before the game
  // starts and written back whenever the game replaces a file.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    ENV.XDG_DATA_HOME = "/save";
    FS.mkdir("/save");
    FS.mount(IDBFS, {}, "/save");
    addRunDependency("save-folder");
    FS.syncfs(true, err => {
      if (err) state.saveError = String(err);
      removeRunDependency("save-folder");
    });
  });
  // A write that fails (a full or refused store) leaves the files in memory as the latest; the
  // game shows the notice a full disk brings, and the next chance writes them: the game's next
  // change, a retry a few seconds on, or the page being hidden (often the last chance there is).
  const kRetryMs = 5000;
  let again = false, retry = 0;
  function writeBack() {
    if (state.saving) { again = true; return; }
    clearTimeout(retry);
    retry = 0;
    state.saving = true;
    FS.syncfs(false, err => {
      state.saving = false;
      if (err) {
        const why = String(err && (err.name || err.message) || err);
        state.saveError = why;
        Module.ccall("openhouse_save_mirror", null, ["string"], [why]);
        if (!again) retry = setTimeout(writeBack, kRetryMs);
      } else {
        state.savesWritten++;
        if (state.saveError) {
          state.saveError = "";
          Module.ccall("openhouse_save_mirror", null, ["string"], [""]);
        }
        askToPersist();
      }
      if (again) { again = false; writeBack(); }
    });
  }
  // Once a level is saved there is progress to lose: the browser is asked to keep the store
  // through a storage clean-up, once a visit, unless it already does.
  function askToPersist() {
    if (state.persistAsked || !navigator.storage || !navigator.storage.persist) return;
    let level = 0;
    try { level = JSON.parse(state.readSave("settings.json")).Level || 0; } catch (e) {}
    if (level < 1) return;
    state.persistAsked = true;
    navigator.storage.persisted().then(kept => kept || navigator.storage.persist())
      .catch(() => {});
  }
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && state.saveError && !state.saving) writeBack();
  });
  Module.openHouseSaveChanged = writeBack;
  // For tests and the developer: a file of the save folder as text, "" when missing.
  state.readSave = name => {
    try { return FS.readFile("/save/openhouse/" + name, { encoding: "utf8" }); }
    catch (e) { return ""; }
  };

  // The interface as the tests see it (src/platform/web/web_hooks.cpp): a button's centre in
  // CSS pixels, and the texts on screen.
  state.findButton = text => {
    const at = Module.ccall("openhouse_find_button", "string", ["string"], [text]);
    if (!at) return null;
    const ratio = Module.canvas.width / Module.canvas.clientWidth;
    return at.split(" ").map(v => Number(v) / ratio);
  };
  state.labels = () => Module.ccall("openhouse_labels", "string", [], []);
  state.saveNotice = () => Module.ccall("openhouse_save_notice", "string", [], []);
  state.icons = () => {
    const ratio = Module.canvas.width / Module.canvas.clientWidth;
    return Module.ccall("openhouse_icons", "string", [], []).split("\n").filter(l => l).map(l => {
      const v = l.split(" ").map(Number);
      return { codepoint: v[0], x: v[1] / ratio, y: v[2] / ratio, w: v[3] / ratio, h: v[4] / ratio,
               color: v.slice(5, 9) };
    });
  };
  // What shows, in CSS pixels: the state, the insets and every element, pressable or not.
  state.layout = () => {
    const text = Module.ccall("openhouse_layout", "string", [], []);
    if (!text) return null;
    const layout = JSON.parse(text);
    const ratio = Module.canvas.width / Module.canvas.clientWidth;
    layout.window = layout.window.map(v => v / ratio);
    layout.insets = layout.insets.map(v => v / ratio);
    for (const s of layout.shown) s.rect = s.rect.map(v => v / ratio);
    return layout;
  };

  // main() has returned by postRun; unless it handed over to the browser's frame loop, the
  // game stopped before it started (a bad ?args, data it could not read): say why. A window
  // that cannot open (no WebGL 2) stops it in the loop's first frame, said the same way.
  function stoppedBeforeStart() {
    $("loading").classList.add("failed");
    $("status").textContent = "Open House stopped before it started: " + complaints.join(" ");
    state.ended = true;
    state.status = -1;
  }
  Module.openHouseLooping = () => { state.looping = true; };
  Module.openHouseStoppedBeforeStart = stoppedBeforeStart;
  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => {
    if (!state.looping) stoppedBeforeStart();
  });

  // The offline copy, asked for once the level is playable: its download then takes nothing
  // from the first visit's own (it mostly comes from the browser's cache).
  function keepOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext || !build.name) {
      state.offline = "unavailable";
      return;
    }
    // The worker keeps this build's files when it installs, which may take a while on a slow
    // link; until its copy is there, the page says so.
    state.offline = "keeping";
    // The active worker is this build's, and so are the files it has kept.
    const kept = async registration => {
      const worker = registration.active;
      if (!worker || worker.state !== "activated") return false;
      const channel = new MessageChannel();
      const answer = new Promise(r => { channel.port1.onmessage = e => r(e.data); });
      worker.postMessage("build?", [channel.port2]);
      if (await Promise.race([answer, new Promise(r => setTimeout(r, 1000, ""))]) !== build.name)
        return false;
      return (await caches.has("openhouse-" + build.name));
    };
    navigator.serviceWorker.register("sw.js").then(async registration => {
      for (let i = 0; i < 240 && !(await kept(registration)); i++)
        await new Promise(r => setTimeout(r, 500));
      state.offline = (await kept(registration)) ? "kept" : "failed";
    }).catch(e => {
      state.offline = "failed";
      console.warn("Open House will not start offline here: " + e.message);
    });
  }

  Module.openHouseFirstFrame = () => {
    state.firstFrameAt = performance.now();
    if (late.state !== "failed") $("loading").classList.add("gone");
  };
  Module.openHouseEnded = status => {
    state.ended = true;
    state.status = status;
  };

  // Hidden page, stopped game: no frames, no game time, no battery.
  document.addEventListener("visibilitychange", () => {
    if (!Module.pauseMainLoop) return;
    if (document.hidden) Module.pauseMainLoop();
    else Module.resumeMainLoop();
  });
})();
