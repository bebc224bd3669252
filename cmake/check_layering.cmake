# The layering of src/, the build's own: run at configure time and by ctest.
#   cmake -DSOURCE_DIR=<repo> [-DCHECK=backends|rooms] -P check_layering.cmake   (both by default)
#
# backends: game code and the platform's rooms up to the engine include no SDL, GL, GLES, epoxy
#   or ImGui header: only src/platform/render, window, sdl and web (and src/app) may.
# rooms: the rooms of src/platform/ stand in one order, and a file includes only its own room
#   and the rooms below it (docs/platform-layer.md says why in this order):
#     core < services < scene < ui < engine < headless, render < window < sdl, web
#   Rooms on one level (headless and render; sdl and web) include neither each other. Game code
#   sees the rooms up to the engine, never a back-end, and no room sees game code (src/app wires
#   the two together). A room the order does not name, and an include that climbs out of its
#   folder ("../"), are faults too, so the order stays whole.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
# Every include in `file` of what matches `what` (after the opening quote or angle bracket) is a
# fault, said with `why`. A macro: it adds to the caller's `faults`.
macro(openhouse_forbid_includes what why)
  file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${what})")
  foreach(hit ${hits})
    string(STRIP "${hit}" hit)
    string(APPEND faults "\n  ${rel}: ${hit} (${why})")
  endforeach()
endmacro()
# A function, so that including it at configure time leaves no variables behind.
function(openhouse_check_layering)
  if(NOT DEFINED CHECK)
    set(CHECK "backends;rooms")
  endif()
  set(game_dirs flow customers houses dialogue design presentation startup)
  # What no room of the platform includes: the game, the program and the collector.
  string(REPLACE ";" "|" game_pattern "${game_dirs};app;collector")
  set(faults "")

  # Levels of the rooms; a file may include a room on a lower level than its own.
  set(level_core 0)
  set(level_services 1)
  set(level_scene 2)
  set(level_ui 3)
  set(level_engine 4)
  set(level_headless 5)
  set(level_render 5)
  set(level_window 6)
  set(level_sdl 7)
  set(level_web 7)
  # Game code stands above the engine, on the level of the lowest back-ends, which it does not see.
  set(game_level 5)

  set(sources "")
  foreach(dir ${game_dirs})
    file(GLOB_RECURSE found ${SOURCE_DIR}/src/${dir}/*)
    list(APPEND sources ${found})
  endforeach()
  file(GLOB_RECURSE platform_files ${SOURCE_DIR}/src/platform/*)
  list(APPEND sources ${platform_files})

  foreach(file ${sources})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    get_filename_component(ext ${file} LAST_EXT)
    # C++ sources and extensionless headers (the web build's <coroutine> stand-in).
    if(NOT (ext STREQUAL ".h" OR ext STREQUAL ".cpp" OR ext STREQUAL ""))
      continue()
    endif()
    if(rel MATCHES "^src/platform/([^/]+)/")
      set(room ${CMAKE_MATCH_1})
      if(NOT DEFINED level_${room})
        string(APPEND faults "\n  ${rel}: src/platform/${room}/ is a room the order does not name"
                             " (add it to cmake/check_layering.cmake and docs/platform-layer.md)")
        continue()
      endif()
      set(own_level ${level_${room}})
    elseif(rel MATCHES "^src/platform/")
      continue()  # files beside the rooms: none today
    else()
      set(room "")
      set(own_level ${game_level})
    endif()

    if("backends" IN_LIST CHECK AND (room STREQUAL "" OR own_level LESS_EQUAL ${level_engine}))
      openhouse_forbid_includes("SDL|GL/|GLES|epoxy/|imgui|backends/|platform/(render|window|sdl|web)/"
                                "a back-end")
    endif()

    if("rooms" IN_LIST CHECK)
      if(NOT room STREQUAL "")
        openhouse_forbid_includes("(${game_pattern})/" "the platform sees no game code")
      endif()
      file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](platform/|\\.\\./)")
      foreach(hit ${hits})
        string(STRIP "${hit}" hit)
        if(hit MATCHES "[<\"]platform/([^/\">]+)/")
          set(target ${CMAKE_MATCH_1})
          if(target STREQUAL room)
            continue()
          endif()
          if(NOT DEFINED level_${target})
            string(APPEND faults "\n  ${rel}: ${hit} (src/platform/${target}/ is no room)")
          elseif(NOT level_${target} LESS own_level)
            if(room STREQUAL "")
              string(APPEND faults "\n  ${rel}: ${hit} (game code sees no back-end)")
            else()
              string(APPEND faults "\n  ${rel}: ${hit} (${room} is below ${target} or beside it)")
            endif()
          endif()
        else()
          string(APPEND faults "\n  ${rel}: ${hit} (include by the room's path, not \"../\")")
        endif()
      endforeach()
    endif()
  endforeach()

  if(faults)
    message(FATAL_ERROR "Includes against the layering (see docs/platform-layer.md):${faults}")
  endif()
endfunction()
openhouse_check_layering()
cmake_policy(POP)
