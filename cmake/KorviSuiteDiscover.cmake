# Run after a test program's link (cmake -P): writes CTEST_FILE with one test per suite of the
# program's tests that TEST_EXCLUDE (GoogleTest patterns) leaves. See KorviSuiteTests.cmake.

set(filter "*")
if(TEST_EXCLUDE)
  set(filter "*-${TEST_EXCLUDE}")
endif()
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${filter}"
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${rc}):\n${listing}\n${errors}")
endif()

# A suite is a line that starts in the first column and ends its name with a dot (a typed or
# parameterised suite may carry a comment after it); test names are indented below it.
string(REGEX MATCHALL "(^|\n)[^ \n#]+\\.[ ]*(#[^\n]*)?(\n|$)" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n?([^ \n#]+)\\..*$" "\\1" suite "${line}")
  string(STRIP "${suite}" suite)
  if(suite STREQUAL "")
    continue()
  endif()
  set(run "${suite}.*")
  if(TEST_EXCLUDE)
    set(run "${run}-${TEST_EXCLUDE}")
  endif()
  set(name "${TEST_PREFIX}${suite}")
  string(APPEND script
         "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${run}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]")
  if(TEST_ENVIRONMENT)
    string(APPEND script " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]")
  endif()
  string(APPEND script ")\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${CTEST_FILE}" "# ${count} suites of ${TEST_EXECUTABLE}\n${script}")
