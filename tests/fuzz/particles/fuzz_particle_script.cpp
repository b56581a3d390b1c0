// Fuzz target: arbitrary bytes as a particle script. The system's Lua state
// is made with a memory limit (allocations past it fail) and an instruction
// budget (a count hook raises an error once it is spent, and at every
// instruction after that); the system holds at most 500 particles. The
// script is loaded, then the system is updated five times (its "Update",
// spawning and the compiled lists) and destroyed; the state must have given
// back every byte. The functions that reach files or standard input are
// removed from the state first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_services.h"
#include "core/platform/settings/settings_store.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "support/limited_allocator.h"
#include "support/lua_instruction_budget.h"

namespace {

constexpr size_t kMemoryLimit = 32u << 20;
constexpr long kInstructionBudget = 200'000;
constexpr int kHookInterval = 100;

struct ScriptRun {
  test_support::LimitedAllocator memory{kMemoryLimit};
  test_support::LuaInstructionBudget budget{kInstructionBudget, kHookInterval};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Precompiled chunks belong to the chunk reader's target.
  if (size > 0 && data[0] == 0x1B) return 0;
  ScriptRun run;
  {
    TSettingsStore settings;
    auto services = std::make_shared<TParticleServices>(settings, nullptr);
    services->SetParticleLimit(500);
    services->SetStateFactory([&run]() {
      lua_State* L = lua_newstate(test_support::LimitedAllocator::Allocate, &run.memory);
      if (L != nullptr) run.budget.Install(L);
      return L;
    });
    TLuaParticleSystem system(services);
    if (lua_State* L = system.GetState()) {
      // Nothing may reach the machine's files or standard input.
      for (const char* name : {"loadfile", "dofile", "require"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_settable(L, LUA_GLOBALSINDEX);
      }
      // Text without ".lua": always run as source.
      std::string text(reinterpret_cast<const char*>(data), size);
      for (size_t at = text.find(".lua"); at != std::string::npos; at = text.find(".lua", at))
        text[at] = '_';
      system.LoadScript(TString(text.c_str(), static_cast<int>(text.size())));
      for (int i = 0; i < 5; ++i) system.Update(16);
    }
  }
  if (run.memory.Used() != 0) {
    std::fprintf(stderr, "the closed state kept %zu bytes\n", run.memory.Used());
    std::abort();
  }
  return 0;
}
