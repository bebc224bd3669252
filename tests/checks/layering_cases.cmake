# The layering check against small trees: one that keeps the order passes, and each include
# against it fails, naming the file.
#   cmake -DCHECKER=<repo>/cmake/check_layering.cmake -DWORK_DIR=<scratch> -P layering_cases.cmake
set(failed "")

# layering_case(<name> <PASS|the file the fault must name> <path> <text> [<path> <text>...])
function(layering_case name expect)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  # Every tree holds a well-placed file in each room, so only the planted include differs.
  foreach(room core services scene ui engine headless render window sdl web)
    file(WRITE ${tree}/src/platform/${room}/${room}_base.h "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/src/platform/scene/uses_core.cpp "#include \"platform/core/core_base.h\"\n")
  set(files ${ARGN})
  list(LENGTH files n)
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET files ${i} path)
      list(GET files ${j} text)
      file(WRITE ${tree}/${path} "${text}\n")
    endforeach()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "PASS")
    if(NOT result EQUAL 0)
      set(failed "${failed}\n${name}: expected to pass, failed with:\n${out}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0)
    set(failed "${failed}\n${name}: expected a fault in ${expect}, passed" PARENT_SCOPE)
  else()
    string(FIND "${out}" "${expect}:" at)
    if(at LESS 0)
      set(failed "${failed}\n${name}: expected a fault in ${expect}, said:\n${out}" PARENT_SCOPE)
    endif()
  endif()
  file(REMOVE_RECURSE ${tree})
endfunction()

layering_case(each_room_on_the_ones_below PASS
  src/platform/services/s.cpp "#include \"platform/core/core_base.h\""
  src/platform/ui/u.cpp "#include \"platform/scene/scene_base.h\"\n#include \"platform/services/services_base.h\""
  src/platform/engine/e.cpp "#include \"platform/ui/ui_base.h\""
  src/platform/render/r.cpp "#include <epoxy/gl.h>\n#include \"platform/engine/engine_base.h\""
  src/platform/window/w.cpp "#include \"platform/render/render_base.h\""
  src/platform/web/b.cpp "#include \"platform/window/window_base.h\"\n#include \"platform/headless/headless_base.h\""
  src/flow/game.cpp "#include \"platform/engine/engine_base.h\"\n#include \"flow/other.h\"")
layering_case(core_on_scene src/platform/core/object.cpp
  src/platform/core/object.cpp "#include \"platform/scene/scene_base.h\"")
layering_case(services_on_ui src/platform/services/audio.h
  src/platform/services/audio.h "  #  include <platform/ui/ui_base.h>")
layering_case(scene_on_engine src/platform/scene/scene.cpp
  src/platform/scene/scene.cpp "#include \"platform/engine/engine_base.h\"")
layering_case(headless_beside_render src/platform/headless/loop.cpp
  src/platform/headless/loop.cpp "#include \"platform/render/render_base.h\"")
layering_case(sdl_beside_web src/platform/sdl/loop.cpp
  src/platform/sdl/loop.cpp "#include \"platform/web/web_base.h\"")
layering_case(window_on_sdl src/platform/window/run.cpp
  src/platform/window/run.cpp "#include \"platform/sdl/sdl_base.h\"")
layering_case(game_on_a_back_end src/houses/house.cpp
  src/houses/house.cpp "#include \"platform/headless/headless_base.h\"")
layering_case(game_on_sdl src/design/design.cpp
  src/design/design.cpp "#include <SDL.h>")
layering_case(engine_on_imgui src/platform/engine/overlay.cpp
  src/platform/engine/overlay.cpp "#include <imgui.h>")
layering_case(web_on_the_game src/platform/web/hooks.cpp
  src/platform/web/hooks.cpp "#include \"flow/game_manager.h\"")
layering_case(engine_on_the_program src/platform/engine/engine.cpp
  src/platform/engine/engine.cpp "#include \"app/player_bot.h\"")
layering_case(an_unknown_room src/platform/extra/thing.h
  src/platform/extra/thing.h "#pragma once")
layering_case(an_unknown_room_included src/platform/ui/u.cpp
  src/platform/ui/u.cpp "#include \"platform/extra/thing.h\"")
layering_case(climbing_out_of_the_folder src/platform/scene/s.cpp
  src/platform/scene/s.cpp "#include \"../engine/engine_base.h\"")
layering_case(an_extensionless_header src/platform/web/compat/coroutine
  src/platform/web/compat/coroutine "#include \"platform/sdl/sdl_base.h\"")

if(failed)
  message(FATAL_ERROR "The layering check judged wrongly:${failed}")
endif()
