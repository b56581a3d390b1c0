# Build-speed helpers, used when the machine has them (tools/setup.sh installs
# both): a compiler cache, so unchanged sources are not compiled again in a
# new build folder or a second checkout, and a faster linker, since the
# sanitizer builds link many large test programs.

option(ENGINE_CCACHE "Compile through ccache when it is installed" ON)
if(ENGINE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ENGINE_CCACHE_PROGRAM ccache)
  if(ENGINE_CCACHE_PROGRAM)
    # The tests compile with a precompiled header, which ccache caches only
    # when it may trust the header's defines and time stamps.
    set(launcher ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${ENGINE_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

option(ENGINE_FAST_LINKER "Link with mold, or lld, when installed" ON)
if(ENGINE_FAST_LINKER)
  find_program(ENGINE_MOLD_PROGRAM mold)
  find_program(ENGINE_LLD_PROGRAM ld.lld)
  if(ENGINE_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
  elseif(ENGINE_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
