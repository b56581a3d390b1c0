#pragma once

#include "lua/lauxlib.h"
#include "lua/lua.h"

namespace test_support {

// An instruction budget for a fuzzed Lua script. A count hook installed on a
// thread draws `interval` from the budget every `interval` instructions; once
// it is spent the hook raises an error, and from then on at every
// instruction, so a script that catches the error cannot keep running.
// One budget is live at a time (a hook carries no data of its own): the
// fuzzer runs one input at a time.
class LuaInstructionBudget {
 public:
  LuaInstructionBudget(long instructions, int interval) : mLeft(instructions), mInterval(interval) {
    Live() = this;
  }
  ~LuaInstructionBudget() { Live() = nullptr; }
  LuaInstructionBudget(const LuaInstructionBudget&) = delete;
  LuaInstructionBudget& operator=(const LuaInstructionBudget&) = delete;

  // Puts the hook on a thread (a state's main thread or a coroutine).
  void Install(lua_State* thread) const { lua_sethook(thread, Hook, LUA_MASKCOUNT, mInterval); }
  // Puts a hook of its own on a thread for the count and the other events of
  // `mask'; it passes the count events on to Hook.
  void Install(lua_State* thread, lua_Hook hook, int mask) const {
    lua_sethook(thread, hook, mask | LUA_MASKCOUNT, mInterval);
  }
  // Draws on the budget for work that is not instructions (large allocations).
  void Spend(long instructions) { mLeft -= instructions; }

  // Draws on the budget for work done inside a hook of the thread L (where
  // the count does not run), and stops the script as the count hook does
  // once it is spent.
  void SpendInHook(lua_State* L, long instructions) {
    mLeft -= instructions;
    if (mLeft <= 0) Stop(L);
  }

  // The count hook itself, for a hook of wider mask that passes its count
  // events on.
  static void Hook(lua_State* L, lua_Debug*) {
    LuaInstructionBudget* budget = Live();
    if (budget != nullptr && budget->mLeft > 0) {
      budget->mLeft -= budget->mInterval;
      if (budget->mLeft > 0) return;
    }
    Stop(L);
  }

 private:
  static LuaInstructionBudget*& Live() {
    static LuaInstructionBudget* live = nullptr;
    return live;
  }
  [[noreturn]] static void Stop(lua_State* L) {
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    luaL_error(L, "instruction budget spent");
    __builtin_unreachable();
  }

  long mLeft;
  int mInterval;
};

}  // namespace test_support
