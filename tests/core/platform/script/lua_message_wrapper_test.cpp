/*
 * Checks a message that carries a Lua table: its code, name and data, its place in the class
 * hierarchy, and its trip into Lua as a userdata. The metatable of that userdata is looked up in
 * the registry under "lvMessageMetatable", so the test pushes the same message before and after
 * setting that entry.
 */
#include "core/platform/script/lua_message_wrapper.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/script/lua_values.h"
#include "core/platform/script/message.h"
#include "wrapper_fixture.h"

namespace {

TEST_F(WrapperTest, MessagesCarryTheirTableAndReachLuaBoxed) {
  mScript.DoLuaString("return { text = 'clicked' }", -1, 1);
  // The table the script returned is on top of the stack here; the message takes it, and PushTable
  // brings it back below.
  TLuaMessageWrapper message(L(), 7, "click", 99);
  EXPECT_EQ(message.GetCode(), 7u);
  EXPECT_EQ(message.GetName(), "click");
  EXPECT_EQ(message.GetData(), 99u);
  EXPECT_STREQ(message.GetClassName(), "TLuaMessageWrapper");
  EXPECT_TRUE(message.IsKindOf(TLuaMessageWrapper::TypeId()));
  EXPECT_TRUE(message.IsKindOf(TMessage::TypeId()));
  TMessage plain(1, "plain", 0);
  EXPECT_STREQ(plain.GetClassName(), "TMessage");
  EXPECT_FALSE(plain.IsKindOf(TLuaMessageWrapper::TypeId()));

  message.PushTable();
  lua_pushstring(L(), "text");
  lua_gettable(L(), -2);
  EXPECT_STREQ(lua_tostring(L(), -1), "clicked");
  lua_settop(L(), 0);

  // Without the toolkit's metatable the userdata keeps its default one.
  TLuaMessageWrapper::Push(L(), &message);
  EXPECT_EQ(LuaGetUserdata(L(), -1), &message);
  lua_setglobal(L(), "before");
  mScript.DoLuaString("lvMeta = { __index = function() return 'from the metatable' end }");
  lua_pushstring(L(), "lvMessageMetatable");
  lua_getglobal(L(), "lvMeta");
  lua_rawset(L(), LUA_REGISTRYINDEX);
  TLuaMessageWrapper::Push(L(), &message);
  lua_setglobal(L(), "boxed");
  mScript.DoLuaString("same = getmetatable( boxed ) == lvMeta; field = boxed.anything");
  EXPECT_EQ(Global(L(), "same"), "true");
  EXPECT_EQ(Global(L(), "field"), "from the metatable");

  lua_pushnil(L());
  // A value that is no userdata gives a null pointer, so callers can test the result.
  EXPECT_EQ(LuaGetUserdata(L(), -1), nullptr);
  lua_pushnumber(L(), 3);
  EXPECT_EQ(LuaGetUserdata(L(), -1), nullptr);
  lua_settop(L(), 0);
}

}  // namespace
