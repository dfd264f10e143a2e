# tovaro_qtest(<target> <prefix> SOURCE <file.cpp> LIBS <libs...>): one QtTest executable built
# from one source holding one test class (QTEST_GUILESS_MAIN or QTEST_MAIN). Every test slot,
# declared on a line of its own as "    void name();" under "private slots:", becomes the ctest
# case "<prefix>.<Class>.<name>" that runs just that function.
function(tovaro_qtest target prefix)
  cmake_parse_arguments(arg "" "SOURCE" "EXTRA;LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(${target} ${arg_SOURCE} ${arg_EXTRA})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${arg_LIBS} Qt6::Test)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SOURCE})
  file(READ ${arg_SOURCE} text)
  string(REGEX MATCH "class ([A-Za-z0-9_]+) : public QObject" _ "${text}")
  set(class ${CMAKE_MATCH_1})
  # Matched without the ";" of the declaration, which would split the list.
  string(REGEX MATCHALL "\n    void [A-Za-z0-9_]+\\(\\)" slots "${text}")
  foreach(slot IN LISTS slots)
    string(REGEX REPLACE "\n    void ([A-Za-z0-9_]+)\\(\\)" "\\1" name "${slot}")
    if(name MATCHES "^(initTestCase|cleanupTestCase|init|cleanup)$" OR name MATCHES "_data$")
      continue()
    endif()
    add_test(NAME ${prefix}.${class}.${name} COMMAND ${target} ${name})
    set_tests_properties(${prefix}.${class}.${name} PROPERTIES
        ENVIRONMENT "TOVARO_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
