# Run after a test program is built: writes OUT_FILE, which registers one CTest test per GoogleTest
# suite of TEST_EXE. A suite runs in one process: starting the program once per test cost more than
# the tests themselves. Each runs under TEST_HOME (scripts/test-home.sh): in a home of its own.
#   cmake -D TEST_EXE=... -D OUT_FILE=... -D WORK_DIR=... -D TEST_ENV=... -D TEST_HOME=... -P ql_suite_tests.cmake
execute_process(COMMAND "${TEST_EXE}" --gtest_list_tests
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXE} could not list its tests (${_result}):\n${_listing}${_errors}")
endif()

string(REPLACE "\n" ";" _lines "${_listing}")
set(_content "")
foreach(_line IN LISTS _lines)
  # A suite's line is its name and a dot (a typed suite adds "  # TypeParam = ..."); its tests follow
  # indented. Whole suites turned off with DISABLED_ stay off, as GoogleTest leaves them.
  if(NOT _line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    continue()
  endif()
  set(_suite "${CMAKE_MATCH_1}")
  if(NOT _suite MATCHES "(^|/)DISABLED_")
    string(APPEND _content
      "add_test([==[${_suite}]==] bash [==[${TEST_HOME}]==] [==[${TEST_EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==]"
      " ENVIRONMENT [==[${TEST_ENV}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT_FILE}" "${_content}")
