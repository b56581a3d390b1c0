// The game's end for want of memory: said once, on standard error, however
// often memory runs out again on the way out; a display that cannot be made
// for want of memory takes its fall-back and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>

#include "game/out_of_memory_end.h"
#include "host/os/process_exit.h"
#include "running_game_fixture.h"
#include "support/temp_folder.h"

namespace {

[[noreturn]] __attribute__((noinline)) void RunOutOfMemoryUncaught() { throw std::bad_alloc(); }

// A game whose shut-down in order says that memory ran out, then meets the
// want of memory again in the end of its start (which would say it again)
// and once more where nothing catches it (which ends the process at once):
// the first words alone are said, and the process ends with exit code 1.
TEST(OutOfMemoryEnd, TheEndForWantOfMemoryIsSaidOnce) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(output[1], STDERR_FILENO);
    close(output[0]);
    InstallOutOfMemoryEnd();
    SayOutOfMemoryEnd("The game ran out of memory: it shuts down");
    SayOutOfMemoryEnd("The game ran out of memory as it started or ended: it ends");
    RunOutOfMemoryUncaught();
  }
  close(output[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(got));
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(said, "The game ran out of memory: it shuts down\n");
}

class OutOfMemoryDisplayTest : public RunningGameTest {
 protected:
  OutOfMemoryDisplayTest() : RunningGameTest("out-of-memory-display") {}
};

// The process's end, caught.
struct ProcessEnded {
  int code;
};

// A machine without memory for the display's surfaces: the game's first
// display, whose window never showed, takes the display's fall-back (full
// screen after the window), then ends as memory running out ends the game,
// saying so once, with a failure's exit code. It does not try the same
// display again every frame in a window nobody sees. (The run is ended after
// 5 s of the game's clock.)
TEST_F(OutOfMemoryDisplayTest, AFirstDisplayWithoutMemoryFallsBackThenEnds) {
  int code = 0;
  testing::internal::CaptureStderr();
  SetGameDefaults();
  const host::os::ExitHook previous =
      host::os::SetExitHook([](int exitCode) { throw ProcessEnded{exitCode}; });
  try {
    code = PlatformMain(
        std::string("qev --multiple -wd=") + ENGINE_SOURCE_DIR + "/examples/smallest",
        [](TPlatform& platform, const char* commandLine) {
          platform.Impl().DisplaySystem()->Faults().Inject(host::display::DeviceCall::CreateSurface,
                                                           host::display::Result::E_OUTOFMEMORY,
                                                           host::display::FaultPlan::kAlways);
          const uint32_t start = platform.GetTime();
          platform.AddTask(std::make_unique<TickScript>([&platform, start](int) {
            if (platform.GetTime() - start < 5000) return true;
            platform.Exit(0);
            return false;
          }));
          GameMain(platform, commandLine);
        },
        false, MemoryWindows);
  } catch (const ProcessEnded& ended) {
    code = ended.code;
  }
  host::os::SetExitHook(previous);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string log = Log();
  EXPECT_EQ(code, 1) << said;
  EXPECT_EQ(log.find("SetDisplay marking DirectX Broken"), std::string::npos) << log;
  EXPECT_LE(test_support::CountOccurrences(log, "Working count too small"), 1) << log;
  EXPECT_NE(log.find("ERROR FALLBACK FAILED"), std::string::npos) << log;
  EXPECT_EQ(test_support::CountOccurrences(said, "The game ran out of memory"), 1) << said;
  EXPECT_NE(said.find("The game ran out of memory: its display ("), std::string::npos) << said;
}

}  // namespace
