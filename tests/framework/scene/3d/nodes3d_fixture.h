#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../core/framework_fixture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_table.h"

// A Lua world for reading description tables and calling node methods.
class Nodes3DTest : public FrameworkTest {
 protected:
  // A handle on the table that the Lua text evaluates to.
  std::shared_ptr<VLuaTable> Table(const std::string& text) {
    EXPECT_EQ(Run(lua.get(), "desc = " + text), "");
    lua_getglobal(lua.get(), "desc");
    return VLuaTable::FromStack(lua.get());
  }
  // Publishes the proxy as the global `name`.
  void Publish(ILuaMappable& proxy, const char* name) {
    proxy.PushToLua(lua.get());
    lua_setglobal(lua.get(), name);
  }
  std::string Eval(const std::string& code) { return Run(lua.get(), code); }
  std::string Value(const char* global) { return Global(lua.get(), global); }

  LuaWorld lua;
};
