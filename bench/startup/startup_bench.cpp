// Start-up of the sample game on the memory backends, and the platform's
// cost per idle frame (an empty queue: notes, tasks, tick) without drawing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/platform/app/tplatform.h"
#include "game/game_defaults.h"
#include "host/os/folders.h"
#include "host/window/memory/memory_window_backend.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<host::window::WindowSystem> MemoryWindows() {
  return std::make_unique<host::window::WindowSystem>(
      std::make_unique<host::window::MemoryWindowBackend>());
}

void UseScratchDataFolders() {
  const fs::path root = fs::temp_directory_path() / "bench-startup";
  fs::create_directories(root);
  setenv("ENGINE_USER_DIR", root.c_str(), 1);
  setenv("ENGINE_COMMON_DIR", root.c_str(), 1);
  setenv("ENGINE_DESKTOP_DIR", root.c_str(), 1);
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

BENCHMARK_MAIN();
