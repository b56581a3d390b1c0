#pragma once

// The game's main routine run over the memory backends with the sample
// game, for tests that play it: a per-frame task to drive input, and the
// run itself with what the sample's scripts printed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/platform.h"
#include "game/game_defaults.h"
#include "game/game_main.h"
#include "game_folders_test.h"
#include "host/window/memory/memory_window_backend.h"

// A task of the platform's per-frame list that calls `step` with the tick
// count and the platform's time until `step` answers false.
class TickScript : public TTask {
 public:
  explicit TickScript(std::function<bool(int)> step) : mStep(std::move(step)) {}
  bool Run() override { return mStep(++mTicks); }

 private:
  std::function<bool(int)> mStep;
  int mTicks = 0;
};

class RunningGameTest : public GameFoldersTest {
 protected:
  explicit RunningGameTest(const std::string& label = "running-game") : GameFoldersTest(label) {}

  static std::unique_ptr<host::window::WindowSystem> MemoryWindows() {
    return std::make_unique<host::window::WindowSystem>(
        std::make_unique<host::window::MemoryWindowBackend>());
  }

  // Runs the sample game's main routine; `before` runs first, `after` once
  // the main routine returned (the platform still stands). Answers what
  // the sample's scripts printed. The settings in `options` go on the
  // command line; by default the splash screen is left out, so that input
  // reaches the game from the first frame.
  std::string RunSample(const std::function<void(TPlatform&)>& before,
                        const std::function<void(TPlatform&)>& after,
                        const std::string& options = "splashtime=0") {
    SetGameDefaults();
    testing::internal::CaptureStdout();
    PlatformMain(
        std::string("qev --multiple -wd=") + ENGINE_SOURCE_DIR + "/sample" +
            (options.empty() ? std::string() : " options=" + options),
        [&](TPlatform& platform, const char* commandLine) {
          before(platform);
          GameMain(platform, commandLine);
          after(platform);
        },
        false, MemoryWindows);
    return testing::internal::GetCapturedStdout();
  }

  std::string Log() const { return mData.Read("user/logfile.txt"); }

  // The positions of the lines in the log, in order; fails on a missing one.
  void ExpectLogOrder(const std::vector<std::string>& lines) {
    const std::string log = Log();
    std::size_t last = 0;
    for (const std::string& line : lines) {
      const std::size_t at = log.find(line, last);
      ASSERT_NE(at, std::string::npos) << "\"" << line << "\" missing or out of order in:\n" << log;
      last = at;
    }
  }
};
