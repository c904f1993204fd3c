# One CTest test per GoogleTest suite of a test program, for the tests that are not heavy.
#
# A test program started once per test spends most of a short test's time loading itself (the Qt,
# ICU and crypto libraries' relocations and page faults: 75-90 ms of processor time each, against
# milliseconds for the test), and the light tests were about 2 700 starts of a program for 600
# suites. One start per suite runs the same tests with the same filter in the same program; a
# failing test still names itself in the suite's output. The heavy tests stay one CTest test each
# (gtest_discover_tests): they are long, labelled and scheduled alone.
#
# korvi_discover_suites(<target> PREFIX <prefix> [EXCLUDE <gtest patterns>] [ENVIRONMENT <var=value>])
#   After every link of <target>, lists its tests (without those EXCLUDE matches) and writes one
#   test "<prefix><suite>" per suite that runs "--gtest_filter=<suite>.*[-<EXCLUDE>]".

set(KORVI_SUITE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KorviSuiteDiscover.cmake")

function(korvi_discover_suites target)
  cmake_parse_arguments(K "" "PREFIX;EXCLUDE;ENVIRONMENT" "" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
            "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            "-DTEST_PREFIX=${K_PREFIX}"
            "-DTEST_EXCLUDE=${K_EXCLUDE}"
            "-DTEST_ENVIRONMENT=${K_ENVIRONMENT}"
            "-DTEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            "-DCTEST_FILE=${ctest_file}"
            -P "${KORVI_SUITE_SCRIPT}"
    VERBATIM)
  # Until the program is linked its tests are unknown: CTest then reports one missing test.
  file(WRITE "${include_file}"
       "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\n"
       "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
