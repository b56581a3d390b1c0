/*
 * Fires events at Lua tables registered with `hadex` and checks the order of the calls, the effect
 * of answers and errors, and changes made while an event runs. A table is called through its
 * function of the event's name, in the order of ids given at first registration. One test checks
 * how LuaPushArgs turns a format string into stack values, and the last covers tables whose script
 * has closed.
 */
#include "../hadex_fixture.h"

namespace {

using DispatchTest = HadexTest;

TEST_F(DispatchTest, CallbacksRunInIdOrderAndLeaveByAnsweringFalse) {
  // Registering b twice still gives one call for each event, and d is reached through the function
  // in its parent. The first event logs b1, a1, c, d and the second b2, c, d.
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "a = { ping = function(v) log = log .. 'a' .. v; return false end }\n"
                     "b = { ping = function(v) log = log .. 'b' .. v end }\n"
                     "c = { ping = function(v) log = log .. 'c'; error('oops') end }\n"
                     "d = { parent = { ping = function(v) log = log .. 'd' end } }\n"
                     "hadex.RegisterCallbackTable(b); hadex.RegisterCallbackTable(a)\n"
                     "hadex.RegisterCallbackTable(b); hadex.RegisterCallbackTable(c); hadex.RegisterCallbackTable(d)\n"
                     "hadex.DoEvent('ping', 1); hadex.DoEvent('ping', 2)"),
            "");
  // b got its id first; a answered false once; c's error keeps it.
  EXPECT_EQ(Global(L(), "log"), "b1a1cdb2cd");
  // The error of one callback goes to the log instead of the caller, so the tables after it still
  // get the event.
  EXPECT_NE(LogText().find("oops"), std::string::npos);
  EXPECT_NE(Run(L(), "hadex.DoEvent(nil)").find("Invalid parameters to 'DoEvent'. Expected ( string, ... )"),
            std::string::npos);
}

TEST_F(DispatchTest, CallbacksMayChangeTheTablesWhileAnEventIsFired) {
  // Removal and addition both take effect within the running event: `victim` is dropped before its
  // turn, while `late` is still called. In the second half `clear` runs last and empties the list,
  // so the final event logs nothing.
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "late = { ping = function() log = log .. 'late' end }\n"
                     "victim = { ping = function() log = log .. 'victim' end }\n"
                     "self = { ping = function() log = log .. 'self'; hadex.UnregisterCallbackTable(self)\n"
                     "  hadex.UnregisterCallbackTable(victim); hadex.RegisterCallbackTable(late) end }\n"
                     "hadex.RegisterCallbackTable(self); hadex.RegisterCallbackTable(victim)\n"
                     "hadex.DoEvent('ping')\n"
                     "log = log .. '|'\n"
                     "clear = { ping = function() log = log .. 'clear'; hadex.ClearCallbackTables() end }\n"
                     "hadex.RegisterCallbackTable(clear); hadex.RegisterCallbackTable(victim)\n"
                     "hadex.DoEvent('ping'); hadex.DoEvent('ping')"),
            "");
  // The victim keeps its old id, so it comes before "late" again.
  EXPECT_EQ(Global(L(), "log"), "selflate|victimlateclear");
}

TEST_F(DispatchTest, PushArgsFormats) {
  lua_State* state = L();
  // Results are checked relative to the top found here, so values already on the stack do not
  // matter.
  const int top = lua_gettop(state);
  // The s behind "%%" still takes "text" as its argument, which makes seven values in all. The
  // character arrives as a string of one letter.
  EXPECT_EQ(LuaPushArgs(state, "%i%b%m%x%%s%c%f", 7, 0, static_cast<ILuaMappable*>(nullptr), "text", 'A', 2.5), 7);
  EXPECT_EQ(lua_tonumber(state, top + 1), 7);
  EXPECT_TRUE(lua_isboolean(state, top + 2) && !lua_toboolean(state, top + 2));
  EXPECT_TRUE(lua_isnil(state, top + 3));
  EXPECT_TRUE(lua_isnil(state, top + 4));  // an unknown letter consumes nothing; "%%" pushes nothing
  EXPECT_STREQ(lua_tostring(state, top + 5), "text");
  EXPECT_STREQ(lua_tostring(state, top + 6), "A");
  EXPECT_EQ(lua_tonumber(state, top + 7), 2.5);
  lua_settop(state, top);
}

TEST_F(DispatchTest, TablesOfAClosedScriptAreDroppedWithoutACall) {
  auto other = VScript::Create(mTasks);
  ASSERT_EQ(Run(other->GetState(), "t = { ping = function() end }"), "");
  lua_getglobal(other->GetState(), "t");
  hadex->RegisterCallbackTable(VLuaTable::FromStack(other->GetState()));
  EXPECT_EQ(hadex->GetCallbackTableCount(), 1u);
  other->Destroy();
  Step(0);  // the state closes
  // The test still holds the script object, but its state has closed, so the table must be dropped
  // here instead of being called.
  hadex->FireEvent("ping", "");
  EXPECT_EQ(hadex->GetCallbackTableCount(), 0u);
}

}  // namespace
