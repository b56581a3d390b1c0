# Third-party libraries, looked up once for the whole build. Folders link the
# targets made here and never look a library up themselves:
#   PkgConfig::ENGINE_ZLIB, PkgConfig::ENGINE_LIBPNG, PkgConfig::ENGINE_LIBJPEG,
#   PkgConfig::ENGINE_LIBOPENJP2, PkgConfig::ENGINE_OGG, PkgConfig::ENGINE_VORBIS,
#   PkgConfig::ENGINE_VORBISFILE, PkgConfig::ENGINE_VORBISENC (with vorbis and
#   ogg), PkgConfig::ENGINE_SDL2, PkgConfig::ENGINE_X11, PkgConfig::ENGINE_XI, PkgConfig::ENGINE_XTST,
#   PkgConfig::ENGINE_FREETYPE,
#   GTest::gtest, GTest::gmock, GTest::gtest_main (with ENGINE_TESTS),
#   benchmark::benchmark (with ENGINE_BENCH).
# tools/setup.sh installs the Debian packages that provide them.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(ENGINE_ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(ENGINE_LIBPNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(ENGINE_LIBJPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
pkg_check_modules(ENGINE_LIBOPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
pkg_check_modules(ENGINE_OGG REQUIRED IMPORTED_TARGET GLOBAL ogg)
pkg_check_modules(ENGINE_VORBIS REQUIRED IMPORTED_TARGET GLOBAL vorbis)
pkg_check_modules(ENGINE_VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
pkg_check_modules(ENGINE_VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg)
pkg_check_modules(ENGINE_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(ENGINE_X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
pkg_check_modules(ENGINE_XI REQUIRED IMPORTED_TARGET GLOBAL xi)
pkg_check_modules(ENGINE_XTST REQUIRED IMPORTED_TARGET GLOBAL xtst)
pkg_check_modules(ENGINE_FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)

if(ENGINE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

if(ENGINE_BENCH)
  find_package(benchmark REQUIRED)
endif()
