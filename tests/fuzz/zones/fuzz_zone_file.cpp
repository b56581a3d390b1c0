#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../stderr_quiet.h"
#include "core/platform/files/asset_lookup.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_point.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "support/limited_allocator.h"

namespace {

constexpr size_t kMemoryLimit = 32u << 20;
constexpr long kInstructionBudget = 100'000;
constexpr int kHookInterval = 100;

struct ZoneRun {
  test_support::LimitedAllocator memory{kMemoryLimit};
  long instructionsLeft = kInstructionBudget;
};
ZoneRun* gRun = nullptr;

void* LimitedAllocate(void* ud, void* block, size_t oldsize, size_t newsize, int tag, int hint) {
  return test_support::LimitedAllocator::Allocate(&static_cast<ZoneRun*>(ud)->memory, block, oldsize, newsize,
                                                  tag, hint);
}

// Raises an error once the budget is spent, and from then on at every
// instruction, so a script that catches it cannot keep running.
void BudgetHook(lua_State* L, lua_Debug*) {
  if (gRun->instructionsLeft > 0) {
    gRun->instructionsLeft -= kHookInterval;
    if (gRun->instructionsLeft > 0) return;
  }
  lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "instruction budget spent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Precompiled chunks belong to the chunk reader's target.
  if (size > 0 && data[0] == 0x1B) return 0;
  ZoneRun run;
  gRun = &run;
  lua_State* L = lua_newstate(LimitedAllocate, &run);
  if (L != nullptr) {
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kHookInterval);
    RegisterMemoryFileAs("zones/fuzz.lua", data, static_cast<unsigned>(size));
    {
      StderrQuiet quiet;
      ZoneController controller(L);
      controller.InitializeZones("zones/fuzz.lua");
      for (const std::shared_ptr<Zone>& zone : controller.GetZones()) {
        const Zone::Points& points = zone->GetPoints();
        if (points.empty()) continue;
        ZoneController::Path path;
        controller.FindPath(points.begin()->second, points.rbegin()->second, path);
      }
    }
    RegisterMemoryFileAs("zones/fuzz.lua", nullptr, 0);
    lua_close(L);
  }
  gRun = nullptr;
  if (run.memory.Used() != 0) {
    std::fprintf(stderr, "the closed state kept %zu bytes\n", run.memory.Used());
    std::abort();
  }
  return 0;
}
