# tovaro_qtest(<target> <prefix> SOURCE <file.cpp> [EXTRA <files...>] LIBS <libs...>): one QtTest
# executable built from one source holding one test class (QTEST_MAIN or QTEST_GUILESS_MAIN).
# After each build the executable itself lists its test functions ("-functions"), and each becomes
# the ctest case "<prefix>.<Class>.<function>" that runs just that function, offscreen, so no
# spelling of a slot declaration can hide a test.
set(TOVARO_QTEST_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TovaroQtTestList.cmake)

function(tovaro_qtest target prefix)
  cmake_parse_arguments(arg "" "SOURCE" "EXTRA;LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(${target} ${arg_SOURCE} ${arg_EXTRA})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_link_libraries(${target} PRIVATE ${arg_LIBS} Qt6::Test)

  # The class name comes from the source: "class Name : public QObject" in any spacing, final or not.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SOURCE})
  file(READ ${arg_SOURCE} text)
  string(REGEX MATCH "class[ \t\n]+([A-Za-z0-9_]+)([ \t\n]+final)?[ \t\n]*:[ \t\n]*public[ \t\n]+QObject" _ "${text}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "tovaro_qtest: no QObject test class in ${arg_SOURCE}")
  endif()
  set(class ${CMAKE_MATCH_1})

  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake)
  # "|" separates the variables: a ";" would split the command line of the custom command.
  set(env "TOVARO_SOURCE_DIR=${PROJECT_SOURCE_DIR}|QT_QPA_PLATFORM=offscreen")
  add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "PREFIX=${prefix}.${class}"
              -D "OUTPUT=${list_file}" -D "TEST_ENV=${env}" -P ${TOVARO_QTEST_LIST_SCRIPT}
      BYPRODUCTS ${list_file}
      VERBATIM)
  # ctest reads the list when it exists; before the first build it shows one failing case instead.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\n"
       "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
