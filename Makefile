# Each target installs what it needs on a fresh Debian 12 machine, configures and builds.
JOBS ?= $(shell nproc)
# CTest runs two tests per build job, and at least eight: most of the
# suite's time goes to tests that play the running game, which wait on the
# game's own clock and draw frames with the processor time they are left (a
# whole game takes as long on one core as on four). On two cores eight at a
# time take a fifth less wall time than four (and twelve no less); on eight
# cores sixteen take less than thirty-two, whose crowd also stretches the
# games' frames past the limits the game keeps (a close within five seconds
# of a close signal).
TEST_JOBS ?= $(shell j=$$((2 * $(JOBS))); echo $$((j < 8 ? 8 : j)))
FUZZ_SECONDS ?= 60
# The compiler cache (when installed) keys on paths relative to the checkout,
# so a second checkout or a fresh clone in another folder reuses its entries.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The tests compile with a precompiled header; ccache caches such compilations
# only when told to trust the header's defines and time stamps.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: setup test build run bench fuzz fuzz-configure tsan clean

setup:
	@bash tools/setup.sh

# The test command: every test, under AddressSanitizer and UndefinedBehaviorSanitizer.
# Line tables (-g1) are all that sanitizer reports need, and keep the objects
# and the links small. The engine compiles with -Og, which costs a quarter
# less processor time than -O1 under the sanitizers, except the libraries the
# running tests spend their time in, which keep -O1 (ENGINE_HOT_FLAGS, see
# engine_hot_library in cmake/Engine.cmake); the tests' own sources compile
# with -O0 (ENGINE_TEST_O0).
test: setup
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DCMAKE_C_FLAGS_DEBUG="-Og -g1" \
	  -DENGINE_HOT_FLAGS=-O1 -DENGINE_SANITIZE=ON -DENGINE_WERROR=ON -DENGINE_TESTS=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

# A release build without sanitizers of the game and the developer tools (not
# the tests, which make test builds); the programs land in build/bin.
build: setup
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
	cmake --build build -j $(JOBS)

# The release build, then the sample game: in a window where there is a
# display, headless on the memory backends where there is none.
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -z "$$ENGINE_WINDOW_BACKEND" ]; then \
	  echo "No display: the sample game runs headless on the memory backends (Ctrl+C ends it)."; \
	fi
	./build/bin/qev -wd=sample

# Release build of the benchmarks, then every benchmark.
bench: setup
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS.
# fuzz-configure only configures them (CI runs it so the fuzz build stays sound).
fuzz-configure: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DENGINE_FUZZ=ON -DENGINE_SANITIZE=ON -DENGINE_TESTS=OFF
fuzz: fuzz-configure
	cmake --build build-fuzz -j $(JOBS)
	bash tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Every test that runs threads, under ThreadSanitizer (not part of CI, like
# fuzz): the sound manager's and the sound device's threads, the cursor
# thread, the display's row workers, the single-instance listener, the
# close signals' watcher, the window system's cross-thread messages, and
# the running game, which has them all at once (in the test process, and as
# the program that the process tests start, with SDL audio). Built with
# clang, whose ThreadSanitizer understands the timed mutex waits of the
# cursor thread.
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
TSAN_TARGETS = test_core_sound test_host_audio test_core_app test_host_display test_host_os \
  test_host_window test_game
TSAN_TESTS = ^(ThreadedSoundTest|CloseSignalsTest|SdlSoundDeviceTest|SdlSoundDeviceStallTest|CursorThread|PlatformCursorTest|PlatformDisplayTest|RasterPipeline|RowWorkers|SingleInstanceTest|QueueTest|RunningGame|QevProcessTest|StartupTest|TestHarnessStartupTest|HOGRoomTest|SplashAndQuestionTest|PlayerListTest|SamplePlayTest)
tsan: setup
	CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g $(TSAN_FLAGS)" -DCMAKE_C_FLAGS_DEBUG="-O1 -g $(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(TSAN_FLAGS)" -DENGINE_TESTS=ON
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

clean:
	rm -rf build build-test build-bench build-fuzz build-tsan
