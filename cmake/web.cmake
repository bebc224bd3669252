# The web build's dependencies, as the imported targets the desktop build gets from pkg-config:
# Dear ImGui and the sound and picture decoders (libvorbisfile, libspng) built for WebAssembly by
# scripts/web into OPENHOUSE_WEB_PREFIX, GL from the GLES 3
# headers (WebGL 2), the header-only libraries from Debian's own folders. No SDL2: the window
# is the page's canvas through emscripten's own HTML5 API (src/platform/web/).
# Configure with:  emcmake cmake -S . -B build-web -DOPENHOUSE_WEB_PREFIX=<prefix>
set(OPENHOUSE_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build-web-deps/prefix" CACHE PATH
    "Dear ImGui built for the web (scripts/web builds it)")
foreach(lib imgui vorbis ogg spng z)
  if(NOT EXISTS "${OPENHOUSE_WEB_PREFIX}/lib/lib${lib}.a")
    message(FATAL_ERROR "No web build of lib${lib} in ${OPENHOUSE_WEB_PREFIX}; "
                        "scripts/web --build makes it")
  endif()
endforeach()

# No exceptions anywhere (JSON is parsed with the no-throw form); no tail calls either, so
# browsers without WebAssembly tail calls run it.
add_compile_options(-fno-exceptions)
add_link_options(-fno-exceptions)
# Sized for a phone's download: the smallest code, optimised across files (the frame cost
# allows it, see bench/web_budget.mjs), and no run-time type information (nothing asks for it).
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -flto -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL "-Oz -flto")
add_compile_options(-fno-rtti)
add_link_options(-fno-rtti)
# EM_ASM's JavaScript uses $0 for its arguments; the mapped <coroutine> is the experimental
# one underneath, which clang 14 mentions at every coroutine.
add_compile_options(-Wno-dollar-in-identifier-extension -Wno-deprecated-experimental-coroutine)

# Only the header folders needed, not all of /usr/include: glm and nlohmann by their parents'
# names, through links in the build folder.
set(web_headers "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(lib glm nlohmann)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing (scripts/install-deps installs it)")
  endif()
  file(CREATE_LINK "/usr/include/${lib}" "${web_headers}/${lib}" SYMBOLIC)
endforeach()
# libc++ 13 keeps <coroutine> under std::experimental; our header maps the names.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/src/platform/web/compat" "${web_headers}")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
# Empty: nothing of the web build links SDL2.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
add_library(PkgConfig::IMGUI INTERFACE IMPORTED)
set_target_properties(PkgConfig::IMGUI PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${OPENHOUSE_WEB_PREFIX}/include/imgui"
  INTERFACE_LINK_LIBRARIES "${OPENHOUSE_WEB_PREFIX}/lib/libimgui.a")
add_library(PkgConfig::VORBISFILE INTERFACE IMPORTED)
set_target_properties(PkgConfig::VORBISFILE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${OPENHOUSE_WEB_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "${OPENHOUSE_WEB_PREFIX}/lib/libvorbis.a;${OPENHOUSE_WEB_PREFIX}/lib/libogg.a")
add_library(PkgConfig::SPNG INTERFACE IMPORTED)
set_target_properties(PkgConfig::SPNG PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${OPENHOUSE_WEB_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
  INTERFACE_LINK_LIBRARIES "${OPENHOUSE_WEB_PREFIX}/lib/libspng.a;${OPENHOUSE_WEB_PREFIX}/lib/libz.a")
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "/usr/include/stb")
# GL is linked in by emscripten itself (platform/render/gl_api.h).
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)

# The game archive is linked whole (its components register from static initialisers);
# CMake knows no WHOLE_ARCHIVE for this platform, wasm-ld has the flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
    "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
