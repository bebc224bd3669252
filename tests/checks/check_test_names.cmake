# Fails when a discovered test name carries a printed value or a bare case number: every
# parameterised suite names its cases (a name generator), so the names stay the same from
# run to run and say what they test. Run by ctest: cmake -DBUILD_DIR=<build> -P <this>.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N --test-dir ${BUILD_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed:\n${listing}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" tests "${listing}")
set(bad "")
foreach(line IN LISTS tests)
  if(line MATCHES "GetParam|TypeParam|-byte object|/[0-9]+$|/[0-9]+ ")
    string(APPEND bad "\n  ${line}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names without a case name:${bad}")
endif()
