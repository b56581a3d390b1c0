// What threads a game makes and forgets cost the main Lua state: batches of
// 1,000 threads made with NewThread, each waiting one pass of the task list
// in Yield(0) and then ending (a thread per click, key or effect), each
// dropped by the script that made it. After 1,000 and after 100,000 of them
// it prints the main state's Lua memory after a full collection, the threads
// the main script still holds, and the process's resident and peak memory,
// then the ratio of the Lua memory at 100,000 to that at 1,000:
//   Lua memory at 100,000 threads against 1,000: ratio <r> (aim: under 1.1)
// Flat is 1: what a script lets go of is given back.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/task_list.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/manager/scene_manager.h"
#include "lua/lua.h"
#include "scene_manager_doubles.h"

namespace {

using bench_scene::BenchPlatform;
using bench_scene::NoDrawing;

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"); 0 when unread.
double StatusMegabytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, std::strlen(key), key) == 0 && line[std::strlen(key)] == ':')
      return std::stod(line.substr(std::strlen(key) + 1)) / 1024.0;
  }
  return 0;
}

constexpr int kBatch = 1000;

}  // namespace

int main() {
  BenchPlatform platform;
  NoDrawing renderer;
  TSettingsStore settings;
  VSceneManager manager(platform, renderer, settings);
  const std::shared_ptr<VScript> main = manager.GetScript();
  lua_State* L = main->GetState();
  TString error;
  if (!LuaRunString(L,
                    TString("function Batch(n)\n"
                            "  for i = 1, n do NewThread().Start(function() Yield(0) end) end\n"
                            "end"),
                    &error)) {
    std::printf("the batch does not compile: %s\n", error.CStr());
    return 1;
  }
  std::vector<double> luaKilobytes;
  int made = 0;
  for (const int total : {1000, 100000}) {
    for (; made < total; made += kBatch) {
      LuaRunString(L, TString::Format("Batch(%d)", kBatch), &error);
      platform.tasks.Run(TTaskPass::kOrdinary);  // each thread goes on and ends
    }
    // What the last collection found let go, and what that gave back.
    LuaRunString(L, TString("collectgarbage()"), &error);
    platform.tasks.Run(TTaskPass::kOrdinary);
    LuaRunString(L, TString("collectgarbage()"), &error);
    std::vector<std::shared_ptr<VScript>> held;
    main->GetThreads(held);
    luaKilobytes.push_back(lua_getgccount(L));
    std::printf("%d threads made, ended and let go: main state %.0f KB, threads held %zu, "
                "resident %.1f MB, peak %.1f MB\n",
                total, luaKilobytes.back(), held.size(), StatusMegabytes("VmRSS"),
                StatusMegabytes("VmHWM"));
  }
  const double ratio = luaKilobytes.back() / luaKilobytes.front();
  std::printf("Lua memory at 100,000 threads against 1,000: ratio %.2f (aim: under 1.1)\n", ratio);
  if (!(ratio < 1.1))
    std::printf("NOTE: the main state keeps what threads that ended and were let go held\n");
  return 0;
}
