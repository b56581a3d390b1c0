# Build helpers shared by every folder's CMakeLists.txt. The third-party
# libraries they link come from Dependencies.cmake, included before this file.

# Options every target of the project compiles with.
add_library(engine_options INTERFACE)
target_compile_options(engine_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
if(ENGINE_WERROR)
  target_compile_options(engine_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
target_include_directories(engine_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(engine_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

if(ENGINE_SANITIZE)
  # -fsanitize=undefined leaves out float-cast-overflow: a floating-point
  # value converted to an integer type it does not fit (a script's 1e10 or
  # 1/0 taken for a pixel count) is undefined behaviour, so it is asked for
  # by name.
  set(ENGINE_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${ENGINE_SANITIZER_FLAGS})
  add_link_options(${ENGINE_SANITIZER_FLAGS})
  # What every sanitized program carries: the leak check's list of the
  # system libraries' own memory, which is no leak of the project's.
  add_library(engine_sanitized_program OBJECT ${PROJECT_SOURCE_DIR}/src/base/sanitizer/sanitized_program.cpp)
endif()

# engine_sanitized_program(<target>): links the sanitized programs' defaults
# into the executable <target> (nothing without ENGINE_SANITIZE). Every
# executable the project builds calls it.
function(engine_sanitized_program target)
  if(ENGINE_SANITIZE)
    target_link_libraries(${target} PRIVATE engine_sanitized_program)
  endif()
endfunction()

if(ENGINE_FUZZ)
  # Coverage instrumentation for every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Unity builds: each library compiles its sources in batches, one translation
# unit per batch, so the headers they share are parsed once per batch rather
# than once per file. File-local names (anonymous namespaces, static
# functions, macros) therefore meet the other files of their batch: keep them
# distinct, or leave a file out with the source property
# SKIP_UNITY_BUILD_INCLUSION.
# Batches of 64 (most libraries and test programs whole) compile the
# sanitized test build in less processor time than batches of 16 (a sixth
# less with eight jobs, a fourteenth with two); what a library's batch costs
# to recompile after a change in one file stays under a minute.
option(ENGINE_UNITY "Compile the engine's libraries as unity builds" ON)
set(ENGINE_UNITY_BATCH_SIZE 64 CACHE STRING "Sources per unity translation unit")

# engine_unity(<target>): makes <target> a unity build when ENGINE_UNITY is on.
function(engine_unity target)
  if(ENGINE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${ENGINE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The sanitized test build (`make test`) compiles the engine, its tools and
# the tests' helpers with -Og: under the sanitizers GCC takes about a quarter
# less processor time for it than for -O1, since -Og runs a shorter list of
# optimisations. The few libraries in which the running tests spend most of
# their own processor time (the software rasteriser, which draws every frame
# of the games the tests play, the pixel copies of the memory presenter, the
# vector drawing of text and shapes, and the script language's virtual
# machine) are named with engine_hot_library and take ENGINE_HOT_FLAGS (-O1
# there) on top, so the tests run about as fast as before; they are a tenth of the
# engine's compile time.
set(ENGINE_HOT_FLAGS "" CACHE STRING
    "Extra compile flags for the libraries where running the tests spends its processor time")

# engine_hot_library(<target>): compiles <target> with ENGINE_HOT_FLAGS.
# Such a library leaves out the libraries' precompiled header
# (engine_library_pch): GCC keeps the optimisation options a function was
# parsed with, so the standard library's inline functions would come from the
# header compiled with -Og, and not be inlined into code compiled with -O1.
function(engine_hot_library target)
  if(ENGINE_HOT_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${ENGINE_HOT_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# engine_subdirectories(<name>...): adds the listed subfolders of the calling
# folder, in the order given. A listed name without a CMakeLists.txt is passed
# over, so folders that are still to come can be listed ahead; a subfolder
# with a CMakeLists.txt that is not listed stops the configuration, so that
# nothing drops out of the build unnoticed.
function(engine_subdirectories)
  file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(entry ${entries})
    get_filename_component(dir ${entry} DIRECTORY)
    if(NOT dir IN_LIST ARGN)
      file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
      message(FATAL_ERROR "${here} does not list the folder ${dir}: add it to its engine_subdirectories")
    endif()
  endforeach()
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# engine_library(<name> [RECURSE] [DEPS <targets or libraries>...] [EXCLUDE <regex>])
# A static library of the .cpp files in the calling folder (and below with RECURSE).
function(engine_library name)
  cmake_parse_arguments(A "RECURSE" "EXCLUDE" "DEPS" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(A_EXCLUDE)
    # Matched against the path below the calling folder (with a leading "/"),
    # so that the folders above it (a checkout in a folder named "memory")
    # exclude nothing.
    set(kept)
    foreach(src ${srcs})
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
      if(NOT "/${rel}" MATCHES "${A_EXCLUDE}")
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(srcs ${kept})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC engine_options ${A_DEPS})
  engine_unity(${name})
  engine_library_pch(${name})
endfunction()

# Precompiled standard headers for the engine's libraries and programs (GCC):
# each of their translation units otherwise parses the same standard headers
# again, which with the sanitizers costs up to a third of a small library's
# compile time (the sanitized test build's libraries and tools compile in
# about a fifth less processor time with it). One header, compiled once (in
# engine_library_pch) with the libraries' own flags, serves them all; GCC
# accepts it whatever a library defines on its command line as long as the
# header does not use it. Only headers the engine's sources include anyway
# are listed.
option(ENGINE_LIBRARY_PCH "Compile the engine's libraries and programs with a shared precompiled header (GCC)" ON)

# engine_library_pch(<target>): compiles <target> with that header.
function(engine_library_pch target)
  if(NOT ENGINE_LIBRARY_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT TARGET engine_library_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/engine_library_pch.cpp CONTENT "")
    add_library(engine_library_pch OBJECT ${CMAKE_BINARY_DIR}/engine_library_pch.cpp)
    target_link_libraries(engine_library_pch PRIVATE engine_options)
    # SDL2's compile flags define _REENTRANT, which the header must agree
    # on; with _GNU_SOURCE (always on in g++) it changes nothing, so every
    # library defines it.
    target_compile_definitions(engine_library_pch PRIVATE _REENTRANT)
    target_precompile_headers(engine_library_pch PRIVATE
      <algorithm> <array> <atomic> <cerrno> <chrono> <climits> <cmath> <cstddef> <cstdint> <cstdio>
      <cstdlib> <cstring> <functional> <list> <map> <memory> <mutex> <optional> <set> <span>
      <string> <string_view> <thread> <utility> <vector>)
  endif()
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM engine_library_pch)
endfunction()

# engine_program(<name> SOURCES <files>... [DEPS ...]): an executable in <build>/bin.
function(engine_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE engine_options ${A_DEPS})
  engine_sanitized_program(${name})
  engine_library_pch(${name})
endfunction()

# Precompiled headers for the tests: GoogleTest and the standard headers the
# tests use most, compiled once (in engine_test_pch) and reused by every test
# program. GCC only: it accepts a precompiled header whatever the programs
# define on their command lines as long as the header does not use it.
option(ENGINE_TEST_PCH "Compile the tests with a shared precompiled header (GCC)" ON)

# The test programs' own sources compile without optimisation: GoogleTest's
# assertion macros expand into much code, which GCC optimises (and the
# sanitizers instrument) at several times the cost of compiling it plainly,
# while the code under test, in the engine's libraries, keeps the build
# type's optimisation. The sanitizers check the tests' code just the same.
option(ENGINE_TEST_O0 "Compile the tests' own sources with -O0" ON)

# engine_test(<name> [CASES_APART] [DEPS ...] [SOURCES ...]): a GoogleTest
# executable of the *_test.cpp files in the calling folder (plus SOURCES),
# registered with CTest a suite per test (CASES_APART: a case per test).
# The tests of a folder and its subfolders build into one program: the first
# call makes it (from the parent folder's CMakeLists.txt, so that the tests
# run in its build folder), a later call with the same name adds the calling
# folder's tests and DEPS to it. Fewer, larger programs link far less.
function(engine_test name)
  if(NOT ENGINE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "CASES_APART" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(TARGET ${name})
    target_sources(${name} PRIVATE ${srcs} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    return()
  endif()
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE engine_options ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  engine_sanitized_program(${name})
  target_compile_definitions(${name} PRIVATE ENGINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One CTest test per GoogleTest suite, listed when CTest starts (see
  # cmake/AddTestSuites.cmake).
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${suites}" CONTENT
"set(ENGINE_SUITE_PROGRAM \"$<TARGET_FILE:${name}>\")
set(ENGINE_SUITE_TARGET \"${name}\")
set(ENGINE_SUITE_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(ENGINE_SUITE_CASES ${A_CASES_APART})
include(\"${PROJECT_SOURCE_DIR}/cmake/AddTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites}")
  engine_unity(${name})
  if(ENGINE_TEST_O0)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(ENGINE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes the batched test files for headers, and warns when a test
    # derives from a fixture in a file's anonymous namespace; each test file
    # is still compiled exactly once.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12, optimising, inlines std::string's operator+, insert and append
    # and then reports impossible sizes in the copies they make ("specified
    # bound between 9223372036854775810 and 18446744073709551615", "forming
    # offset [32, 34] is out of the bounds [0, 32]", overlapping copies): false
    # positives inside libstdc++ reached from plain string building such as
    # "n" + std::to_string(i), which the tests do everywhere. The engine's
    # sources keep these warnings, and the tests run under AddressSanitizer,
    # which finds the real out-of-bounds accesses these would.
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
  # CTest starts the program once per test: linked at a fixed address, it
  # starts without relocating its (large, sanitized) data each time. (GCC
  # builds only: clang's ThreadSanitizer wants position-independent programs.)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  if(ENGINE_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(NOT TARGET engine_test_pch)
      file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/engine_test_pch.cpp CONTENT "")
      add_library(engine_test_pch OBJECT ${CMAKE_BINARY_DIR}/engine_test_pch.cpp)
      target_link_libraries(engine_test_pch PRIVATE engine_options GTest::gtest GTest::gmock)
      # SDL2's compile flags define _REENTRANT, which a precompiled header
      # must agree on; with _GNU_SOURCE (always on in g++) it changes nothing,
      # so every test defines it.
      target_compile_definitions(engine_test_pch PRIVATE _REENTRANT)
      # The header's optimisation level must be the tests' own (it sets
      # __OPTIMIZE__).
      if(ENGINE_TEST_O0)
        target_compile_options(engine_test_pch PRIVATE -O0)
      endif()
      target_precompile_headers(engine_test_pch PRIVATE
        <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
        <functional> <map> <memory> <optional> <sstream> <string> <thread> <vector>)
    endif()
    target_compile_definitions(${name} PRIVATE _REENTRANT)
    target_precompile_headers(${name} REUSE_FROM engine_test_pch)
  endif()
endfunction()

# engine_fuzz(<name> SOURCES <files>... [DEPS ...]): a libFuzzer target, built
# only with ENGINE_FUZZ (clang). `make fuzz` runs every one of them.
function(engine_fuzz name)
  if(NOT ENGINE_FUZZ)
    return()
  endif()
  engine_program(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ENGINE_FUZZ_TARGETS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# engine_bench(<name> SOURCES <files>... [DEPS ...]): a Google Benchmark program,
# with the helpers every benchmark shares (bench/: the timing, the reporter).
function(engine_bench name)
  if(NOT ENGINE_BENCH)
    return()
  endif()
  engine_program(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark bench_median)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# engine_embed_lua(<target> FUNCTION <name> FILES <files>...): embeds the Lua
# files (relative to the calling folder) in <target>. The build writes a C++
# source holding each file's text, compiled into <target>, which defines
#   const EmbeddedScripts& <name>();
# (core/platform/script/embedded_script.h) to find them by file name. The
# program compiles a script when it loads it; editing a .lua file rebuilds it.
function(engine_embed_lua target)
  cmake_parse_arguments(A "" "FUNCTION" "FILES" ${ARGN})
  if(NOT A_FUNCTION OR NOT A_FILES)
    message(FATAL_ERROR "engine_embed_lua(${target}): FUNCTION and FILES are required")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${A_FUNCTION}.cpp)
  set(inputs "")
  foreach(file ${A_FILES})
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  string(REPLACE ";" "|" files "${A_FILES}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${A_FUNCTION}
      -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DFILES=${files}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedLua.cmake
    DEPENDS ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedLua.cmake
    COMMENT "Embedding Lua sources in ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  # A target made in another folder (a test program that gathers its
  # subfolders' tests) gets no rule for the output: a target here makes it.
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    add_custom_target(${target}_${A_FUNCTION} DEPENDS ${output})
    add_dependencies(${target} ${target}_${A_FUNCTION})
  endif()
endfunction()

# engine_embed_lua_chunks(<target> FUNCTION <name> FILES <files>...): like
# engine_embed_lua, but what is embedded is each file compiled at build time
# by the project's own compiler (tools/luachunk) into a precompiled chunk,
# found under the source's file name; the chunk names the script by its file
# name without folders. The .lua file stays the thing edited: changing it
# compiles it again.
function(engine_embed_lua_chunks target)
  cmake_parse_arguments(A "" "FUNCTION" "FILES" ${ARGN})
  if(NOT A_FUNCTION OR NOT A_FILES)
    message(FATAL_ERROR "engine_embed_lua_chunks(${target}): FUNCTION and FILES are required")
  endif()
  set(chunk_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_${A_FUNCTION}_chunks)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${A_FUNCTION}.cpp)
  set(chunks "")
  foreach(file ${A_FILES})
    set(chunk ${chunk_dir}/${file}.chunk)
    get_filename_component(chunk_name ${file} NAME)
    get_filename_component(chunk_parent ${chunk} DIRECTORY)
    add_custom_command(OUTPUT ${chunk}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${chunk_parent}
      COMMAND $<TARGET_FILE:luachunk> ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${chunk_name} ${chunk}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file} luachunk
      COMMENT "Compiling ${file} into a Lua chunk"
      VERBATIM)
    list(APPEND chunks ${chunk})
  endforeach()
  string(REPLACE ";" "|" files "${A_FILES}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${A_FUNCTION}
      -DSOURCE_DIR=${chunk_dir} -DFILES=${files} -DINPUT_SUFFIX=.chunk
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedLua.cmake
    DEPENDS ${chunks} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedLua.cmake
    COMMENT "Embedding Lua chunks in ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  # Compiled on its own: the names it keeps to itself are those of every
  # embedding source, so it shares no unity translation unit with another.
  set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
