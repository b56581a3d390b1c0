// Writing a 10,000-entry Lua table as text and reading it back, and reading
// an eased integrator.
#include <benchmark/benchmark.h>

#include <string>

#include "core/platform/tasks/clock.h"
#include "framework/core/binding/lua_table_text.h"
#include "framework/core/events/integrator.h"
#include "lua/lua.h"
#include "figures_reporter.h"

namespace {

// A table of 10,000 entries: numbers, strings and small sub-tables.
lua_State* TableState() {
  lua_State* L = lua_open();
  lua_newtable(L);
  for (int i = 0; i < 10000; ++i) {
    // (built by appending: GCC 12 warns falsely of overlapping copies in
    // `"k" + std::to_string(i)` at -O2)
    std::string key = "k";
    key += std::to_string(i);
    lua_pushstring(L, key.c_str());
    switch (i % 3) {
      case 0: lua_pushnumber(L, i * 0.25); break;
      case 1: lua_pushstring(L, "text \"quoted\""); break;
      default:
        lua_newtable(L);
        lua_pushnumber(L, i);
        lua_rawseti(L, -2, 1);
    }
    lua_settable(L, -3);
  }
  return L;
}

void BM_WriteTableText(benchmark::State& state) {
  lua_State* L = TableState();
  for (auto _ : state) benchmark::DoNotOptimize(LuaValueToText(L, "t", false, false, 0, 2));
  lua_close(L);
}
BENCHMARK(BM_WriteTableText);

void BM_ReadTableText(benchmark::State& state) {
  lua_State* L = TableState();
  const TString text = LuaValueToText(L, "t", false, false, 0, 2);
  lua_settop(L, 0);
  for (auto _ : state) {
    if (!LuaTextToTable(L, text)) state.SkipWithError("text not read");
    lua_settop(L, 0);
  }
  lua_close(L);
}
BENCHMARK(BM_ReadTableText);

void BM_IntegratorRead(benchmark::State& state) {
  TClock clock;
  clock.Resume();
  auto value = VIntegrator::Create(&clock, 0, 0, 100);
  int32_t now = 1;
  for (auto _ : state) {
    if (!value->IsMoving()) value->AddDelta(VMotorDelta::Create(1000, 0, 10, "easeOutBounce"));
    clock.SetTime(++now);
    benchmark::DoNotOptimize(value->GetValue(true));
  }
}
BENCHMARK(BM_IntegratorRead);

}  // namespace

ENGINE_BENCHMARK_MAIN();
