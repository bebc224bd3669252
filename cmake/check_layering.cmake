# Fails when game code or the engine services outside the back-ends include SDL, GL, ImGui or
# epoxy: only src/platform/render, sdl, web and headless (and src/app's main) may. Run at
# configure time and by ctest:  cmake -DSOURCE_DIR=<repo> -P check_layering.cmake
file(GLOB_RECURSE checked
     ${SOURCE_DIR}/src/flow/* ${SOURCE_DIR}/src/customers/* ${SOURCE_DIR}/src/houses/*
     ${SOURCE_DIR}/src/dialogue/* ${SOURCE_DIR}/src/design/* ${SOURCE_DIR}/src/presentation/*
     ${SOURCE_DIR}/src/startup/* ${SOURCE_DIR}/src/platform/core/* ${SOURCE_DIR}/src/platform/scene/*
     ${SOURCE_DIR}/src/platform/ui/* ${SOURCE_DIR}/src/platform/services/*)
set(faults "")
foreach(file ${checked})
  if(NOT file MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|GL/|GLES|epoxy/|imgui|backends/|platform/render/|platform/sdl/)")
  foreach(hit ${hits})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    string(STRIP "${hit}" hit)
    string(APPEND faults "\n  ${rel}: ${hit}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Game code and engine services must not include the back-ends:${faults}")
endif()
