# Run by tovaro_qtest after a build: asks a QtTest executable for its test functions and writes one
# add_test per function into OUTPUT. Inputs: EXECUTABLE, PREFIX ("<folder>.<Class>"), OUTPUT, TEST_ENV.
# TEST_ENV separates its variables with "|".
string(REPLACE "|" ";" TEST_ENV "${TEST_ENV}")
set(ENV{QT_QPA_PLATFORM} offscreen)
# A program just written by the linker can still be busy for a moment ("Text file busy") when a
# linker of an interrupted build is still finishing: ask up to three times.
foreach(attempt RANGE 2)
  execute_process(COMMAND ${EXECUTABLE} -functions
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(result EQUAL 0)
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
endforeach()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} -functions failed (${result}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_]+)\\(\\)$")
    set(name ${CMAKE_MATCH_1})
    string(APPEND content "add_test([=[${PREFIX}.${name}]=] [==[${EXECUTABLE}]==] ${name})\n"
           "set_tests_properties([=[${PREFIX}.${name}]=] PROPERTIES ENVIRONMENT [==[${TEST_ENV}]==])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no test function")
endif()
file(WRITE ${OUTPUT} "${content}")
