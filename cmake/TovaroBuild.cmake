# Build settings shared by every target: warnings, sanitizers, library helpers.

# Warnings are on everywhere and become errors when CI is set in the environment.
add_compile_options(-Wall -Wextra -Wpedantic)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  add_compile_options(-Werror)
endif()

if(TOVARO_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TOVARO_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TOVARO_SANITIZER STREQUAL "")
  message(FATAL_ERROR "TOVARO_SANITIZER must be empty, address or thread, not '${TOVARO_SANITIZER}'")
endif()

# Fuzzing instruments every library the targets link; the targets add -fsanitize=fuzzer.
if(TOVARO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

include(GenerateExportHeader)

# tovaro_folder_sources(<var> <qt>): every source under the calling folder; with <qt> true also
# its .ui forms and .qrc resource lists.
function(tovaro_folder_sources var qt)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(qt)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# tovaro_qt_autogen(<target> <qt>): moc, uic and rcc run by the build for a Qt target.
function(tovaro_qt_autogen target qt)
  if(qt)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
endfunction()

# Every program of the build lands in build/bin/, as the programs sit together once installed:
# tovaro finds update and its res/ folder beside itself. The shared libraries and tovaro-get's
# modules land in build/<libdir>/tovaro/, where they are installed, so one run path serves both.
include(GNUInstallDirs)
set(TOVARO_RUNTIME_DIR ${PROJECT_BINARY_DIR}/bin)
set(TOVARO_LIBRARY_DIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/tovaro)

# tovaro_private_root(<target> <internals>), called from a library's folder: the folder's own headers for the
# target's sources, spelled from src/ ("fetchcore/net/webrequest.h") as everywhere else. The root is
# a folder of the build holding one link, <folder> -> src/<folder>, so it opens that folder alone:
# the other libraries stay reachable only through their include/. <target>_internals hands the
# same root to whoever must reach inside (the library's tests, a fuzz target), so CMake shows who
# does; a library adds to it the third-party headers its private headers need.
function(tovaro_private_root target internals)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_CURRENT_BINARY_DIR}/private)
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PRIVATE ${root})
  add_library(${internals} INTERFACE)
  target_include_directories(${internals} INTERFACE ${root})
endfunction()

# tovaro_static_library(<name> [QT]), called from the library's folder: a static library of every
# source under the folder except main.cpp. Its exported headers live in <dir>/include/<name>/;
# its other headers are seen by its own sources (and through <name>_internals, which also keeps
# the folder's bare "globals.h" spelling), never through the library. Programs and test
# executables link it.
function(tovaro_static_library name)
  cmake_parse_arguments(arg "QT" "" "" ${ARGN})
  tovaro_folder_sources(sources ${arg_QT})
  add_library(${name} STATIC ${sources})
  tovaro_qt_autogen(${name} ${arg_QT})
  target_include_directories(${name}
      PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  tovaro_private_root(${name} ${name}_internals)
  target_include_directories(${name}_internals INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE TOVARO_APP_ID="${TOVARO_APP_ID}")
endfunction()

# tovaro_program(<name> <sources...> [QT]): a program written to build/bin/.
function(tovaro_program name)
  cmake_parse_arguments(arg "QT" "" "" ${ARGN})
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  tovaro_qt_autogen(${name} ${arg_QT})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TOVARO_RUNTIME_DIR})
  target_compile_definitions(${name} PRIVATE TOVARO_APP_ID="${TOVARO_APP_ID}")
endfunction()

# tovaro_shared_library(<name>), called from the library's folder.
# Builds <name>_obj, an OBJECT library of every source under the folder (tests link it for the
# objects, and <name>_internals for the private headers), and the shared library <name> made of
# those objects, exporting only what the generated <NAME>_EXPORT macro marks. Exported headers
# live in <dir>/include/<name>/ and are the only ones <name> or <name>_obj offer their users.
# With QT, the objects are built with AUTOMOC, AUTOUIC and AUTORCC (.ui and .qrc files in the
# folder are globbed too).
function(tovaro_shared_library name)
  cmake_parse_arguments(arg "QT" "" "" ${ARGN})
  tovaro_folder_sources(sources ${arg_QT})
  add_library(${name}_obj OBJECT ${sources})
  tovaro_qt_autogen(${name}_obj ${arg_QT})
  string(TOUPPER ${name} upper)
  generate_export_header(${name}_obj BASE_NAME ${name}
      EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/include/${name}/${name}_export.h)
  target_compile_definitions(${name}_obj PRIVATE ${name}_obj_EXPORTS)
  target_include_directories(${name}_obj PUBLIC
      ${CMAKE_CURRENT_SOURCE_DIR}/include
      ${CMAKE_CURRENT_BINARY_DIR}/include)
  tovaro_private_root(${name}_obj ${name}_internals)
  # Linking the OBJECT library directly puts its objects into the shared library once, with
  # every library they need on its link line. The users of <name> get what <name>_obj offers its
  # users, copied once the folder's CMakeLists.txt has declared it: the public headers and the
  # PUBLIC links, but not the PRIVATE ones, which an OBJECT library would hand on to every link.
  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_obj)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                        LIBRARY_OUTPUT_DIRECTORY ${TOVARO_LIBRARY_DIR})
  # A deferred call reads its arguments when it runs: the name is written into it now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tovaro_forward_usage [[${name}]])")
endfunction()

# tovaro_forward_usage(<name>): <name>_obj's usage requirements onto <name>, without the links
# marked $<LINK_ONLY:...> (the OBJECT library's PRIVATE links).
function(tovaro_forward_usage name)
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${name}_obj ${property})
    if(value)
      if(property STREQUAL "INTERFACE_LINK_LIBRARIES")
        list(FILTER value EXCLUDE REGEX "^\\$<LINK_ONLY:")
      endif()
      set_property(TARGET ${name} APPEND PROPERTY ${property} ${value})
    endif()
  endforeach()
endfunction()

# tovaro_gtest(<target> <sources...> LIBS <libs...>): one GoogleTest executable whose cases
# appear in ctest as "<target>.<Suite>.<Case>"; the prefix is the library's folder name.
function(tovaro_gtest target prefix)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "TOVARO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
