// Start-up of the sample game on the memory backends (to the game's main
// routine, and to the first frame presented by the running game), and the
// platform's cost per idle frame (an empty queue: notes, tasks, tick)
// without drawing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/platform.h"
#include "game/game_defaults.h"
#include "game/game_main.h"
#include "host/display/memory/memory_presenter.h"
#include "host/os/folders.h"
#include "host/window/memory/memory_window_backend.h"
#include "figures_reporter.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<host::window::WindowSystem> MemoryWindows() {
  return std::make_unique<host::window::WindowSystem>(
      std::make_unique<host::window::MemoryWindowBackend>());
}

// The sample prints what its scripts see ("sample: ...") on standard output;
// while it runs here its lines go nowhere, so that the benchmark's output is
// its figures.
class SilencedStandardOutput {
 public:
  SilencedStandardOutput() {
    std::fflush(stdout);
    mSaved = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
      dup2(nowhere, STDOUT_FILENO);
      close(nowhere);
    }
  }
  ~SilencedStandardOutput() {
    std::fflush(stdout);
    if (mSaved >= 0) {
      dup2(mSaved, STDOUT_FILENO);
      close(mSaved);
    }
  }
  SilencedStandardOutput(const SilencedStandardOutput&) = delete;
  SilencedStandardOutput& operator=(const SilencedStandardOutput&) = delete;

 private:
  int mSaved = -1;
};

void UseScratchDataFolders() {
  const fs::path root = fs::temp_directory_path() / "bench-startup";
  fs::create_directories(root);
  setenv("ENGINE_USER_DIR", root.c_str(), 1);
  setenv("ENGINE_COMMON_DIR", root.c_str(), 1);
  setenv("ENGINE_DESKTOP_DIR", root.c_str(), 1);
  unsetenv("ENGINE_FRAMES_DIR");  // frames stay in memory
}

// From the process's entry to the game's main routine: settings, the sample's
// "settings.xml", data folders, the asset index, the game state and the
// window. (The pump's first call then waits its fixed 500 ms for the web
// host before the first idle frame; that wait is not start-up work.)
void BM_StartupToGameMain(benchmark::State& state) {
  UseScratchDataFolders();
  const std::string start = host::os::CurrentFolder();
  const std::string commandLine = "qev --multiple -wd=" + start + "/sample";
  for (auto _ : state) {
    SetGameDefaults();
    PlatformMain(commandLine, [](TPlatform&, const char*) {}, false, MemoryWindows);
    host::os::SetCurrentFolder(start);
  }
}
BENCHMARK(BM_StartupToGameMain)->Unit(benchmark::kMillisecond);

// A task of the per-frame list that ends the game once the display has
// presented a frame, noting when.
class FirstFrameWatch : public TTask {
 public:
  FirstFrameWatch(TPlatform& platform, std::chrono::steady_clock::time_point& presented)
      : mPlatform(platform), mPresented(presented) {}
  bool Run() override {
    auto* system = mPlatform.Impl().DisplaySystem();
    auto* frames = dynamic_cast<host::display::memory::MemoryPresenter*>(&system->GetPresenter());
    if (frames == nullptr || frames->FramesShown() == 0) return true;
    mPresented = std::chrono::steady_clock::now();
    mPlatform.Exit(0);
    return false;
  }

 private:
  TPlatform& mPlatform;
  std::chrono::steady_clock::time_point& mPresented;
};

// From the process's entry to the first frame that the running game (core
// object, main script, display) presents, with the game window in the
// foreground as a desktop puts it. The pump's fixed 500 ms wait for
// the web host on its first call is left out: it is no start-up work.
void BM_StartupToFirstFrame(benchmark::State& state) {
  UseScratchDataFolders();
  const std::string start = host::os::CurrentFolder();
  const std::string commandLine = "qev --multiple -wd=" + start + "/sample";
  const SilencedStandardOutput quiet;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point presented = begin;
    SetGameDefaults();
    PlatformMain(
        commandLine,
        [&](TPlatform& platform, const char* line) {
          platform.Impl().SetSleep([](std::uint32_t) {});
          // A desktop gives the new game window the focus; the memory
          // backend has no window manager to do it, and a game in the
          // background draws only every 200 ms.
          TPlatformImpl& impl = platform.Impl();
          impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kActivateApp, 1, 0});
          platform.AddTask(std::make_unique<FirstFrameWatch>(platform, presented));
          GameMain(platform, line);
        },
        false, MemoryWindows);
    host::os::SetCurrentFolder(start);
    state.SetIterationTime(std::chrono::duration<double>(presented - begin).count());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// One idle frame of the pump: no notes, an empty queue, an empty task list,
// the tick, and the wait for new messages (which returns at once on the
// memory backend's clock).
void BM_IdleFrame(benchmark::State& state) {
  TPlatformImpl platform(MemoryWindows(), {});
  platform.SetSleep([](std::uint32_t) {});
  platform.CreateGameState();
  platform.CreateMainWindow();
  TPlatformEvent event;
  platform.GetEvent(event);
  for (auto _ : state) {
    platform.GetEvent(event);
    benchmark::DoNotOptimize(event);
  }
}
BENCHMARK(BM_IdleFrame);

}  // namespace

ENGINE_BENCHMARK_MAIN();
