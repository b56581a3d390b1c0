#pragma once

#include <string>

#include "core/platform/script/script.h"
#include "lua/lua.h"
#include "script_fixture.h"

// A table that only the weak "watch[1]" and the stack hold; the stack's
// reference is the one a wrapper takes over.
constexpr char kWatchedTable[] =
    "watch = setmetatable( {}, { __mode = 'v' } ); local t = { 'kept' }; watch[1] = t; return t";

class WrapperTest : public ScriptTest {
 protected:
  // Makes a table that only a weak reference ("watch[1]") and whatever the
  // test wraps keep alive, and pushes it.
  void PushWatchedTable() {
    mScript.DoLuaString(kWatchedTable, -1, 1);
  }
  bool WatchedTableAlive() {
    mScript.DoLuaString("collectgarbage(); alive = watch[1] ~= nil");
    return Global(L(), "alive") == "true";
  }
  lua_State* L() const { return mScript.GetState(); }

  TScript mScript;
};
