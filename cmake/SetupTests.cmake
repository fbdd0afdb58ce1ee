# The setup program's tests: every tests/setup/*_test.sh, run by ctest as
# setup.<name>. They need both Windows trees and the package that
# tools/build.sh makes from them, so they are added once, with the x86_64
# tree. They share the prefix build/setup-wine: the fixture makes it anew
# first and stops its server last. They run alone: booting a prefix and
# installing load every core for seconds, and under such load Wine's
# GStreamer splitter now and then hangs in RenderFile of the truncated files
# of the hostile files test (measured with busy loops alone, no setup test).
function(qx_add_setup_tests)
  set(dir "${CMAKE_SOURCE_DIR}/tests/setup")
  set(env "QX_BUILD=${QX_BUILD_ROOT}")
  add_test(NAME setup.fresh_prefix COMMAND bash "${dir}/fresh-prefix.sh")
  add_test(NAME setup.stop_prefix COMMAND bash "${dir}/stop-prefix.sh")
  set_tests_properties(setup.fresh_prefix PROPERTIES FIXTURES_SETUP setup_prefix)
  set_tests_properties(setup.stop_prefix PROPERTIES FIXTURES_CLEANUP setup_prefix)
  set(all setup.fresh_prefix setup.stop_prefix)

  qx_glob(scripts tests/setup/*_test.sh)
  foreach(script IN LISTS scripts)
    get_filename_component(name "${script}" NAME_WE)
    add_test(NAME setup.${name} COMMAND bash "${script}")
    set_tests_properties(setup.${name} PROPERTIES FIXTURES_REQUIRED setup_prefix)
    list(APPEND all setup.${name})
  endforeach()
  set_tests_properties(${all} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${QX_TEST_TIMEOUT}
                                         RUN_SERIAL TRUE)
endfunction()
