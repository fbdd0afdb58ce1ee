# One test program per tests/*_test.cpp (Windows) and tests/native/*_test.cpp
# (native), each run by ctest as one test named <arch>.<file name>.
#
# Shared resources: a test that must not run beside another test using the
# same resource says so in its own source, on a line of the form
#     // test-lock: registry
# and ctest holds that RESOURCE_LOCK while it runs. A test that needs what a
# fixture makes says so on a line "// test-fixture: <name>"; ctest then runs
# the fixture's setup test first ("real-muxer-files": the files of real
# muxers, made in <build root>/real-muxers by tools/real-muxer-files.sh). "registry" is for every
# test that registers or unregisters the module: all tests share the one Wine
# prefix, hence one registry, across both architectures. A program that
# needs longer than QX_TEST_TIMEOUT says "// test-timeout: <seconds>".

set(QX_TEST_TIMEOUT 300 CACHE STRING "Seconds a test program may run")
# A Windows test program runs under tools/winerun, which ends it after
# QX_TEST_TIMEOUT seconds itself, once it has written the stacks of every
# Wine process and said whether the program ever started, and then ends
# every process it left. ctest's own timeout comes later, as a backstop: it
# ends only the launcher, and says nothing of what hung.
set(QX_TEST_LAUNCHER_MARGIN 90)

# The build root holding the Wine prefix that the tests run in
# (tools/env.sh uses the same layout: <root>/wine, <root>/home, <root>/xvfb).
get_filename_component(_qx_default_root "${CMAKE_BINARY_DIR}/.." ABSOLUTE)
set(QX_BUILD_ROOT "${_qx_default_root}" CACHE PATH "Root of the build trees")

# qx_test_marks(<source> <mark> <var>): the names on the source's lines
# "// <mark>: name...".
function(qx_test_marks source mark var)
  # The configure step reads the source, so it has to re-run when it changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(STRINGS "${source}" lines REGEX "^[ \t]*//[ \t]*${mark}:")
  set(locks)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*//[ \t]*${mark}:" "" names "${line}")
    string(REGEX MATCHALL "[A-Za-z0-9_.-]+" names "${names}")
    list(APPEND locks ${names})
  endforeach()
  list(REMOVE_DUPLICATES locks)
  set(${var} "${locks}" PARENT_SCOPE)
endfunction()

# qx_add_test(<prefix> <source> LIBS <lib>...): the program and its test.
function(qx_add_test prefix source)
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  get_filename_component(name "${source}" NAME_WE)
  add_executable(${name} "${source}")
  qx_warnings(${name})
  qx_link_present(${name} ${arg_LIBS})
  add_test(NAME ${prefix}.${name} COMMAND ${name})
  qx_test_marks("${source}" test-timeout timeout)
  if(NOT timeout)
    set(timeout ${QX_TEST_TIMEOUT})
  endif()
  set(QX_LAST_TEST_TIMEOUT ${timeout} PARENT_SCOPE)
  set_tests_properties(${prefix}.${name} PROPERTIES
    TIMEOUT ${timeout}
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:${name}>"
    ENVIRONMENT "QX_BUILD=${QX_BUILD_ROOT}")
  qx_test_marks("${source}" test-lock locks)
  if(locks)
    set_tests_properties(${prefix}.${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  qx_test_marks("${source}" test-fixture fixtures)
  if(fixtures)
    set_tests_properties(${prefix}.${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  set(QX_LAST_TEST_TARGET ${name} PARENT_SCOPE)
endfunction()

function(qx_add_windows_tests)
  qx_glob(kit_sources tests/kit/*.cpp)
  # Which module a program loads is its own choice (ModuleChoice.cpp, below).
  list(FILTER kit_sources EXCLUDE REGEX "ModuleChoice\\.cpp$")
  if(kit_sources)
    add_library(qxtestkit STATIC ${kit_sources})
    qx_warnings(qxtestkit)
    target_link_libraries(qxtestkit PUBLIC gtest)
    qx_link_present(qxtestkit qxkit)
    # dbghelp: the stacks a watchdog writes when a test hangs.
    target_link_libraries(qxtestkit PUBLIC ${QX_SYSTEM_LIBS} dbghelp)
    # The tests load the module with its lock order checked where it is
    # built; the benches (bench/CMakeLists.txt) the shipped one.
    add_library(qxtestmodule OBJECT tests/kit/ModuleChoice.cpp)
    qx_warnings(qxtestmodule)
    if(TARGET QXSwitchChecked)
      target_compile_definitions(qxtestmodule PRIVATE QX_TESTS_LOAD_CHECKED_MODULE)
    endif()
    add_library(qxshippedmodule OBJECT tests/kit/ModuleChoice.cpp)
    qx_warnings(qxshippedmodule)
  endif()

  qx_glob(tests tests/*_test.cpp)
  foreach(source IN LISTS tests)
    qx_add_test(${QX_ARCH} "${source}" LIBS qxtestkit qxkit qxparse gtest_main)
    target_sources(${QX_LAST_TEST_TARGET} PRIVATE $<TARGET_OBJECTS:qxtestmodule>)
    target_link_libraries(${QX_LAST_TEST_TARGET} PRIVATE ${QX_SYSTEM_LIBS})
    math(EXPR backstop "${QX_LAST_TEST_TIMEOUT} + ${QX_TEST_LAUNCHER_MARGIN}")
    set_tests_properties(${QX_ARCH}.${QX_LAST_TEST_TARGET} PROPERTIES
      TIMEOUT ${backstop}
      ENVIRONMENT "QX_BUILD=${QX_BUILD_ROOT};QX_TEST_DEADLINE=${QX_LAST_TEST_TIMEOUT}")
    # Tests load the module from beside themselves.
    if(TARGET QXSwitch)
      add_dependencies(${QX_LAST_TEST_TARGET} QXSwitch)
    endif()
    if(TARGET QXSwitchChecked)
      add_dependencies(${QX_LAST_TEST_TARGET} QXSwitchChecked)
    endif()
  endforeach()
endfunction()

function(qx_add_native_tests)
  # The native tree makes the files of real muxers for every tree's tests.
  add_test(NAME native.real_muxer_files
           COMMAND "${CMAKE_SOURCE_DIR}/tools/real-muxer-files.sh" "${QX_BUILD_ROOT}/real-muxers")
  set_tests_properties(native.real_muxer_files PROPERTIES FIXTURES_SETUP real-muxer-files TIMEOUT 120)
  qx_glob(tests tests/native/*_test.cpp)
  foreach(source IN LISTS tests)
    qx_add_test(native "${source}" LIBS qxparse gtest_main)
  endforeach()
endfunction()
