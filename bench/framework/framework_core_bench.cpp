// The framework core's hot paths: a Lua call into a bound C++ method and
// back, an input event fired to ten callback tables, a frame of 1,000
// timed updates, and an error caught by a script's pcall with the stack
// trace on, 250 to 3,900 calls deep (per level of the trace: about the same
// at every depth but for the walk to each level, which grows with it).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/platform_time.h"
#include "core/platform/tasks/task_list.h"
#include "figures_reporter.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_utility_globals.h"
#include "framework/core/binding/script.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/core/events/updateable.h"

namespace {

class Adder : public ILuaMappable, public ILuaEventDispatcher {
 public:
  void RegisterLuaMethods(VLuaMethodTable& methods) override {
    ILuaEventDispatcher::RegisterLuaMethods(methods);
    methods.Bind("Add", this, &Adder::Add);
  }
  int32_t Add(int32_t a, int32_t b) { return a + b; }
};

// A main state with one object published under a global name.
struct BenchWorld {
  BenchWorld(const char* name, ILuaMappable& object) : script(VScript::Create(tasks)), L(script->GetState()) {
    object.PushToLua(L);
    lua_setglobal(L, name);
  }
  TTaskList tasks;
  std::shared_ptr<VScript> script;
  lua_State* L;
};

// One iteration is one Lua call of a bound member and its return.
void BM_BoundMethodCall(benchmark::State& state) {
  Adder adder;
  BenchWorld world("adder", adder);
  lua_State* L = world.L;
  LuaRunString(L, "function run(n) local add = adder.Add; local s = 0; for i = 1, n do s = add(s, 1) end; return s end");
  constexpr int kCalls = 1000;
  for (auto _ : state) {
    lua_getglobal(L, "run");
    lua_pushnumber(L, kCalls);
    lua_call(L, 1, 1);
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BoundMethodCall);

void BM_InputEventToTenTables(benchmark::State& state) {
  Adder dispatcher;
  BenchWorld world("d", dispatcher);
  LuaRunString(world.L, "for i = 1, 10 do d.RegisterCallbackTable({ onmousemove = function(x, y) end }) end");
  for (auto _ : state) dispatcher.FireEvent("onmousemove", "%i%i", 10, 20);
}
BENCHMARK(BM_InputEventToTenTables);

class Mover : public IUpdateable {
 public:
  explicit Mover(TTaskList& tasks) : IUpdateable(tasks) {}
  bool Update(const TString&, uint32_t now, uint32_t, uint32_t) override {
    position += now & 1;
    return true;
  }
  uint32_t position = 0;
};

void BM_FrameOfThousandUpdates(benchmark::State& state) {
  uint32_t now = 1;
  SetPlatformTimeSource([&now] { return now; });
  {
    TTaskList tasks;
    std::vector<std::unique_ptr<Mover>> movers;
    for (int i = 0; i < 1000; ++i) {
      movers.push_back(std::make_unique<Mover>(tasks));
      movers.back()->StartUpdate("move", 16, false);
    }
    for (auto _ : state) {
      now += 16;
      tasks.Run(TTaskPass::kOrdinary);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    movers.clear();
    tasks.Run(TTaskPass::kOrdinary);
  }
  SetPlatformTimeSource({});
}
BENCHMARK(BM_FrameOfThousandUpdates);

// One iteration is one error caught by the game's pcall at the given depth
// of calls, its stack trace written: an item is a level of the trace.
void BM_ErrorCaughtDeep(benchmark::State& state) {
  Adder adder;
  BenchWorld world("adder", adder);
  lua_State* L = world.L;
  RegisterLuaUtilityGlobals(L, nullptr);
  TSettingsStore::Global().SetConfig("vlua_traceback", "1");
  LuaRunString(
      L, "function deep(n) if n == 0 then return pcall(error, 'x') end return (deep(n - 1)) end");
  for (auto _ : state) {
    lua_getglobal(L, "deep");
    lua_pushnumber(L, static_cast<lua_Number>(state.range(0)));
    lua_call(L, 1, 1);
    lua_pop(L, 1);
  }
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ErrorCaughtDeep)->Arg(250)->Arg(1000)->Arg(3900);

}  // namespace

ENGINE_BENCHMARK_MAIN();
