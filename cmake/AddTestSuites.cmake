# Run by CTest when it loads the test list (see engine_test): registers one
# test per GoogleTest suite of a test program, which runs the suite's cases in
# one process. A process per case costs the sanitizer runtime's start-up each
# time, which was most of the test time; a suite per process keeps the cases'
# names in the output and on failure, and leaves enough tests to spread across
# the cores.
#
# Programs whose cases each run a whole game for seconds (ENGINE_SUITE_CASES)
# register a test per case instead, so that their long suites spread across
# the cores too. Their cases are also marked costly, so that CTest starts them
# before the short suites where it has no times of its own yet (a fresh build
# folder): a game test of a minute that starts last would leave the other
# cores idle while it ends, where the short suites fill the time beside it.
#
# Expects ENGINE_SUITE_PROGRAM (the test program), ENGINE_SUITE_TARGET (its
# target name), ENGINE_SUITE_DIR (the working directory) and
# ENGINE_SUITE_CASES (ON or OFF).
if(NOT EXISTS "${ENGINE_SUITE_PROGRAM}")
  add_test("${ENGINE_SUITE_TARGET}_NOT_BUILT" "${ENGINE_SUITE_TARGET}_NOT_BUILT")
  return()
endif()

execute_process(
  COMMAND "${ENGINE_SUITE_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${ENGINE_SUITE_DIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
  # Registered so that the failure shows in the run instead of a silently
  # missing program.
  add_test("${ENGINE_SUITE_TARGET}_LIST_FAILED" "${ENGINE_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a typed or
  # parameterised suite carries a comment after it); case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(ENGINE_SUITE_CASES)
      continue()
    endif()
    add_test("${suite}" "${ENGINE_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    # A suite whose every case skipped (no display, say) shows as skipped.
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${ENGINE_SUITE_DIR}"
                         SKIP_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
  elseif(ENGINE_SUITE_CASES AND line MATCHES "^  ([^ #]+)")
    set(case "${suite}.${CMAKE_MATCH_1}")
    add_test("${case}" "${ENGINE_SUITE_PROGRAM}" "--gtest_filter=${case}")
    set_tests_properties("${case}" PROPERTIES WORKING_DIRECTORY "${ENGINE_SUITE_DIR}"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" COST 10)
  endif()
endforeach()
