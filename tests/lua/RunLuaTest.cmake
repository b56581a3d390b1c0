# Runs one Lua script test (see CMakeLists.txt beside this file).
#   LUARUN       the interpreter
#   SCRIPT       the script's file name (the working directory is its folder)
#   MODE         "output": exit code 0 and standard output equal to EXPECTATION byte for byte
#                "error":  non-zero exit code and the first line of standard error equal to
#                          the first line of EXPECTATION
#   ACTUAL       path prefix for the captured output (<ACTUAL>.out, <ACTUAL>.err)
foreach(var LUARUN SCRIPT MODE EXPECTATION ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunLuaTest.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(actual_dir ${ACTUAL} DIRECTORY)
file(MAKE_DIRECTORY ${actual_dir})
set(out_file ${ACTUAL}.out)
set(err_file ${ACTUAL}.err)

# Output goes to files so that every byte (zeros included) is compared.
execute_process(COMMAND ${LUARUN} ${SCRIPT}
  OUTPUT_FILE ${out_file}
  ERROR_FILE ${err_file}
  RESULT_VARIABLE exit_code)
file(READ ${err_file} stderr_text)

# Details go out unformatted; the closing FATAL_ERROR only names the failure.
function(fail summary)
  message(FATAL_ERROR "${SCRIPT}: ${summary}")
endfunction()

function(show_stderr)
  if(NOT stderr_text STREQUAL "")
    message("--- standard error\n${stderr_text}")
  endif()
endfunction()

if(MODE STREQUAL "output")
  if(NOT exit_code STREQUAL "0")
    file(READ ${out_file} stdout_text)
    message("--- standard output\n${stdout_text}")
    show_stderr()
    fail("exited with ${exit_code}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTATION} ${out_file}
    RESULT_VARIABLE differs)
  if(differs)
    find_program(DIFF_PROGRAM diff)
    if(DIFF_PROGRAM)
      execute_process(COMMAND ${DIFF_PROGRAM} -u --text --label expected --label actual
        ${EXPECTATION} ${out_file} OUTPUT_VARIABLE difference)
      message("${difference}")
    else()
      file(READ ${EXPECTATION} expected_text)
      file(READ ${out_file} actual_text)
      message("--- expected\n${expected_text}\n--- actual\n${actual_text}")
    endif()
    show_stderr()
    fail("standard output differs from ${EXPECTATION}")
  endif()
elseif(MODE STREQUAL "error")
  if(exit_code STREQUAL "0")
    show_stderr()
    fail("succeeded but was expected to fail")
  endif()
  file(READ ${EXPECTATION} expected_text)
  string(REGEX REPLACE "\n.*$" "" expected_first "${expected_text}")
  string(REGEX REPLACE "\n.*$" "" actual_first "${stderr_text}")
  if(NOT actual_first STREQUAL expected_first)
    message("expected: ${expected_first}\nactual:   ${actual_first}")
    show_stderr()
    fail("first line of standard error differs")
  endif()
else()
  message(FATAL_ERROR "RunLuaTest.cmake: unknown MODE ${MODE}")
endif()
