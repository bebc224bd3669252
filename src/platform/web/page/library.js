// Library functions that SDL's inline JavaScript (its audio) calls without declaring them, so
// this emscripten would leave them out: one empty function that depends on them pulls them in.
mergeInto(LibraryManager.library, {
  openhouse_sdl_js_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  openhouse_sdl_js_deps: function () {},
});
