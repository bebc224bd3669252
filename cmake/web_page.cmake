# The web page: the game as index.html + index.js + index.wasm + index.data in the build
# folder, with the page's manifest and icons beside them and sw.js, the offline copy. Included
# by CMakeLists.txt when building with emscripten.
target_sources(openhouse_render PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/stb_impl.cpp)
# The window, its events and its sound: the page's canvas and Web Audio.
target_sources(openhouse_render PRIVATE
  ${CMAKE_SOURCE_DIR}/src/platform/web/html5_window.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/web_audio.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/web_keys.cpp)
# The browser tests' questions (src/platform/web/web_hooks.cpp), linked into the page itself.
target_sources(openhouse PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/web_hooks.cpp
                                 ${CMAKE_SOURCE_DIR}/src/platform/web/late_data.cpp)
target_compile_definitions(openhouse PRIVATE OPENHOUSE_BACKEND)

set(page_dir ${CMAKE_SOURCE_DIR}/src/platform/web/page)
set(stage ${CMAKE_BINARY_DIR}/stage)
find_program(SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT SYSTEM_PYTHON)
  find_program(SYSTEM_PYTHON python3 REQUIRED)
endif()

# The data folder as packed: authored content without its layout (tools/web_data.py) plus the
# two fonts cut down to the glyphs the game draws (tools/web_fonts.py lists them). What the
# loading screen needs stays in index.data; the rest goes to index.late.data, which the page
# fetches beside the wasm and writes into /data while the loading screen shows
# (tools/web_late_data.py).
file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
add_custom_command(
  OUTPUT ${stage}/data.stamp ${CMAKE_BINARY_DIR}/index.late.data
  COMMAND ${SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_data.py ${CMAKE_SOURCE_DIR}/data ${stage}/data
  COMMAND ${SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_fonts.py ${CMAKE_SOURCE_DIR} ${stage}/data/fonts
  COMMAND ${SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_late_data.py ${stage}/data ${CMAKE_BINARY_DIR}/index.late.data
  COMMAND ${CMAKE_COMMAND} -E touch ${stage}/data.stamp
  DEPENDS ${data_files} ${CMAKE_SOURCE_DIR}/tools/web_data.py ${CMAKE_SOURCE_DIR}/tools/web_fonts.py
          ${CMAKE_SOURCE_DIR}/tools/web_late_data.py
          ${CMAKE_SOURCE_DIR}/src/platform/ui/text_metrics.h
  COMMENT "Staging the game data and subsetting its fonts")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
         ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND ${SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_icon.py ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/manifest.webmanifest ${CMAKE_BINARY_DIR}/
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_icon.py ${page_dir}/manifest.webmanifest
  COMMENT "Making the page's icons and manifest")
# The shell with the game's loading screen drawn in HTML, from the boot scene: the page shows it
# until the game's first frame draws the same.
add_custom_command(
  OUTPUT ${stage}/shell.html
  COMMAND ${SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_splash.py
          ${CMAKE_SOURCE_DIR}/data/scenes/Boot.json ${page_dir}/shell.html ${stage}/shell.html
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_splash.py ${CMAKE_SOURCE_DIR}/data/scenes/Boot.json
          ${page_dir}/shell.html
  COMMENT "Drawing the loading screen into the page")
add_custom_target(openhouse_web_files
  DEPENDS ${stage}/data.stamp ${CMAKE_BINARY_DIR}/index.late.data ${CMAKE_BINARY_DIR}/icon-192.png
          ${CMAKE_BINARY_DIR}/manifest.webmanifest ${stage}/shell.html)
add_dependencies(openhouse openhouse_web_files)

set_target_properties(openhouse PROPERTIES OUTPUT_NAME index SUFFIX ".html")
set_property(TARGET openhouse APPEND PROPERTY LINK_DEPENDS
  ${stage}/shell.html ${page_dir}/pre.js ${page_dir}/sw.js ${stage}/data.stamp
  ${CMAKE_BINARY_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}/icon-192.png)
target_link_options(openhouse PRIVATE
  "SHELL:--shell-file ${stage}/shell.html"
  "SHELL:--pre-js ${page_dir}/pre.js"
  "SHELL:--preload-file ${stage}/data@/data"
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=_main,_openhouse_find_button,_openhouse_labels,_openhouse_layout,_openhouse_state,_openhouse_icons,_openhouse_save_notice,_openhouse_save_mirror,_openhouse_audio_pull"
  "-sEXPORTED_RUNTIME_METHODS=ccall"
  -sMINIFY_HTML=0
  -lidbfs.js)

# After every link: the build named after its content, the page's references carrying the name,
# and the service worker that keeps this build's files for offline visits.
add_custom_command(TARGET openhouse POST_BUILD
  COMMAND ${SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web_offline.py ${CMAKE_BINARY_DIR}
          ${page_dir}/sw.js
  COMMENT "Naming the build and writing its offline copy")
