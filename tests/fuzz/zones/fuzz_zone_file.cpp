/*
 * Feeds the input as a zone script to a controller on a Lua state with capped memory and
 * instructions, then seeks a path between the first and last point of each zone.
 */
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
#include "support/lua_instruction_budget.h"

namespace {

constexpr size_t kMemoryLimit = 32u << 20;
constexpr long kInstructionBudget = 100'000;
constexpr int kHookInterval = 100;

struct ZoneRun {
  test_support::LimitedAllocator memory{kMemoryLimit};
  test_support::LuaInstructionBudget budget{kInstructionBudget, kHookInterval};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Precompiled chunks belong to the chunk reader's target.
  if (size > 0 && data[0] == 0x1B) return 0;
  ZoneRun run;
  lua_State* L = lua_newstate(test_support::LimitedAllocator::Allocate, &run.memory);
  if (L != nullptr) {
    run.budget.Install(L);
    RegisterMemoryFileAs("zones/fuzz.lua", data, static_cast<unsigned>(size));
    {
      StderrQuiet quiet;
      // The block destroys the controller before lua_close, while the state it was given is still
      // open.
      ZoneController controller(L);
      controller.InitializeZones("zones/fuzz.lua");
      for (const std::shared_ptr<Zone>& zone : controller.GetZones()) {
        const Zone::Points& points = zone->GetPoints();
        // An empty container has no first or last point to dereference.
        if (points.empty()) continue;
        ZoneController::Path path;
        controller.FindPath(points.begin()->second, points.rbegin()->second, path);
      }
    }
    RegisterMemoryFileAs("zones/fuzz.lua", nullptr, 0);
    lua_close(L);
  }
  // lua_close releases all the state owns through Allocate, so the count must be back at zero; a
  // lua_newstate that failed must leave nothing either.
  if (run.memory.Used() != 0) {
    std::fprintf(stderr, "the closed state kept %zu bytes\n", run.memory.Used());
    std::abort();
  }
  return 0;
}
