# Build helpers shared by every folder's CMakeLists.txt.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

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
  set(ENGINE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${ENGINE_SANITIZER_FLAGS})
  add_link_options(${ENGINE_SANITIZER_FLAGS})
endif()

if(ENGINE_FUZZ)
  # Coverage instrumentation for every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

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
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC engine_options ${A_DEPS})
endfunction()

# engine_program(<name> SOURCES <files>... [DEPS ...]): an executable in <build>/bin.
function(engine_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE engine_options ${A_DEPS})
endfunction()

# engine_test(<name> [DEPS ...] [SOURCES ...]): a GoogleTest executable of the
# *_test.cpp files in the calling folder (plus SOURCES), registered with CTest.
function(engine_test name)
  if(NOT ENGINE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE engine_options ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ENGINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ENGINE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# engine_fuzz(<name> SOURCES <files>... [DEPS ...]): a libFuzzer target, built
# only with ENGINE_FUZZ (clang). `make fuzz` runs every one of them.
function(engine_fuzz name)
  if(NOT ENGINE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE engine_options ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY ENGINE_FUZZ_TARGETS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# engine_bench(<name> SOURCES <files>... [DEPS ...]): a Google Benchmark program.
function(engine_bench name)
  if(NOT ENGINE_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE engine_options ${A_DEPS} benchmark::benchmark)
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
endfunction()
