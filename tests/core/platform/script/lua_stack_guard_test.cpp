/*
 * Checks that the guard restores the height of a Lua stack when its scope ends, normally or by an
 * exception.
 */
#include "core/platform/script/lua_stack_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(LuaStackGuardTest, RestoresTheStackTopEvenWhenAnExceptionPasses) {
  lua_State* L = lua_open();
  ASSERT_NE(L, nullptr);
  lua_pushnumber(L, 1);
  {
    TLuaStackGuard guard(L);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
  }
  EXPECT_EQ(lua_gettop(L), 1);
  try {
    TLuaStackGuard guard(L);
    lua_pushnumber(L, 4);
    throw std::runtime_error("engine failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(lua_gettop(L), 1);
  {
    // Given a height of 0, the guard also drops the 1 pushed before it, not just the 5.
    TLuaStackGuard guard(L, 0);
    lua_pushnumber(L, 5);
  }
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

}  // namespace
