# Writes the dashboard page into a header as one raw string literal, so the collector serves
# exactly the file in the source tree. Run at build time:
#   cmake -DOUT=<header> -DIN=<dashboard.html> -P embed_dashboard.cmake
file(READ ${IN} body)
set(text "// Made by cmake/embed_dashboard.cmake from src/collector/dashboard.html: edit that file.\n")
string(APPEND text "#pragma once\n\nnamespace openhouse::collector {\n\n")
string(APPEND text "inline constexpr const char kDashboardPage[] = R\"page(${body})page\";\n")
string(APPEND text "\n}  // namespace openhouse::collector\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
