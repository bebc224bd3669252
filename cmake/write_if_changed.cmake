# write_if_changed(<file> <text>): writes the file only when its text differs, so a generated
# header that comes out the same rebuilds nothing. For the build-time scripts (embed_*.cmake).
function(write_if_changed file text)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()
