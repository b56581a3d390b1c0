/*
 * Registers Lua functions as event hooks and tables as group members, fires events at them and
 * checks who was called, in what order and how changes made during a call take effect. Hooks are
 * stored by event and by Lua state, so several worlds can share an event name. A removal asked for
 * during a dispatch waits until the outermost one ends, whereas group members can drop out in the
 * middle of a walk. Most results are collected in Lua globals and read back afterwards.
 */
#include "framework/core/events/event_hooks.h"
#include "../hadex_fixture.h"

namespace {

using EventHookTest = HadexTest;

TEST_F(EventHookTest, HandlersRunByNameWithTheArgumentsAfterTheEvent) {
  // Hooks are kept as names and looked up at each dispatch, which is why the second event reaches
  // the new `obj`. Registering h1 twice gives one call, the name without a function is passed over
  // without an error, and a table in place of a name is answered with false.
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "function h1(a, b) log = log .. 'h1:' .. a .. b .. ';' end\n"
                     "obj = { f = function(a) log = log .. 'obj:' .. a .. ';' end }\n"
                     "ok = eventhook.RegisterEventHook('ev', 'h1')\n"
                     "eventhook.RegisterEventHook('ev', 'h1')\n"
                     "eventhook.RegisterEventHook('ev', 'obj.f')\n"
                     "eventhook.RegisterEventHook('ev', 'missing')\n"
                     "bad = eventhook.RegisterEventHook('ev', {})\n"
                     "eventhook.DoEventHook('ev', 'x', 'y')\n"
                     "obj = { f = function(a) log = log .. 'new:' .. a .. ';' end }\n"
                     "eventhook.DoEventHook('ev', 'z', '')"),
            "");
  EXPECT_EQ(Global(L(), "ok"), "true");
  EXPECT_EQ(Global(L(), "bad"), "false");
  const std::string log = Global(L(), "log");
  // Ordered by the hashes of the names, so compare as sets.
  EXPECT_NE(log.find("h1:xy;"), std::string::npos);
  EXPECT_NE(log.find("obj:x;"), std::string::npos);
  EXPECT_NE(log.find("new:z;"), std::string::npos);
  // The length, 23 characters, rules out anything beyond the four expected calls, such as a second
  // h1 or the old `obj.f`.
  EXPECT_EQ(log.size(), std::string("h1:xy;obj:x;h1:z;new:z;").size());
}

TEST_F(EventHookTest, RemovalsDuringADispatchWaitUntilItEnds) {
  // The first dispatch adds 1 from `a` and 100 from `c`, though `a` has already asked for the
  // removal. The nested event has no hooks, and its end must not carry that removal out early. The
  // second dispatch finds nothing left to call.
  ASSERT_EQ(Run(L(), "n = 0\n"
                     "function a() n = n + 1; eventhook.UnregisterEventHook('ev'); eventhook.RegisterEventHook('ev', 'b')\n"
                     "  eventhook.DoEventHook('inner') end\n"
                     "function b() n = n + 10 end\n"
                     "function c() n = n + 100 end\n"
                     "eventhook.RegisterEventHook('ev', 'a'); eventhook.RegisterEventHook('ev', 'c')\n"
                     "eventhook.DoEventHook('ev')\n"
                     "first = n\n"
                     "eventhook.DoEventHook('ev')"),
            "");
  // The state's other handlers still ran in that dispatch; afterwards the
  // whole entry of the state for the event is gone, the new one included.
  const int first = std::stoi(Global(L(), "first"));
  // Whether `b`, registered during the walk, still gets its turn depends on the order of the
  // hashes, so the sum may be 101 or 111.
  EXPECT_GE(first, 101);
  EXPECT_EQ(Global(L(), "n"), Global(L(), "first"));
}

TEST_F(EventHookTest, NestedDispatchesKeepRemovalsUntilTheOutermostEnds) {
  // The inner hook removes both events while the outer dispatch is still running. Only the first
  // outer event counts, as the removal is done before the second one starts.
  ASSERT_EQ(Run(L(), "n = 0\n"
                     "function outer() n = n + 1; eventhook.DoEventHook('inner') end\n"
                     "function inner() eventhook.UnregisterEventHook('outer'); eventhook.UnregisterEventHook('inner') end\n"
                     "eventhook.RegisterEventHook('outer', 'outer'); eventhook.RegisterEventHook('inner', 'inner')\n"
                     "eventhook.DoEventHook('outer'); eventhook.DoEventHook('outer')"),
            "");
  EXPECT_EQ(Global(L(), "n"), "1");
  // Another world's removal leaves this world's hooks alone.
  auto other = VScript::Create(mTasks);
  OpenEventHookTable(other->GetState());
  // Both worlds use the event name 'e', but the removal runs in the other state and may only touch
  // that state's hooks. The call still adds 10 to the 1 from above.
  ASSERT_EQ(Run(L(), "function again() n = n + 10 end; eventhook.RegisterEventHook('e', 'again')"), "");
  ASSERT_EQ(Run(other->GetState(), "eventhook.UnregisterEventHook('e')"), "");
  ASSERT_EQ(Run(L(), "eventhook.DoEventHook('e')"), "");
  EXPECT_EQ(Global(L(), "n"), "11");
}

TEST_F(EventHookTest, GroupsCallMembersInIdOrderAndSurviveChangesDuringTheWalk) {
  // For 'x', t1 runs first and removes t2 before its turn. t3 has no `hit` itself and is reached
  // through its parent, then removes the whole group, so 'y' finds no one. Registering t1 again
  // hands back the id it already has.
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "t1 = { hit = function(v) log = log .. '1' .. v; eventhook.UnregisterGroupTable('g', t2) end }\n"
                     "t2 = { hit = function(v) log = log .. '2' .. v end }\n"
                     "t3 = { parent = { hit = function(v) log = log .. '3' .. v; eventhook.UnregisterGroup('g') end } }\n"
                     "i1 = eventhook.RegisterGroupTable('g', t1); i2 = eventhook.RegisterGroupTable('g', t2)\n"
                     "i3 = eventhook.RegisterGroupTable('g', t3); again = eventhook.RegisterGroupTable('g', t1)\n"
                     "eventhook.DoGroupEvent('g', 'hit', 'x')\n"
                     "eventhook.DoGroupEvent('g', 'hit', 'y')"),
            "");
  EXPECT_EQ(std::stoi(Global(L(), "i2")), std::stoi(Global(L(), "i1")) + 1);
  EXPECT_EQ(Global(L(), "again"), Global(L(), "i1"));
  EXPECT_EQ(Global(L(), "log"), "1x3x");
  // The arguments are checked even though the group is gone by now, so a nil event name still
  // raises an error.
  EXPECT_NE(Run(L(), "eventhook.DoGroupEvent('g', nil)").find(
                "Invalid arguments to 'DoGroupEvent'. Expected ( string, string, ... )"),
            std::string::npos);
}

TEST_F(EventHookTest, HooksOfAClosedWorldAreNeverCalled) {
  auto other = VScript::Create(mTasks);
  OpenEventHookTable(other->GetState());
  // One registration comes from the main state and one from a coroutine, which has a Lua state of
  // its own; neither may remain once the world closes.
  ASSERT_EQ(Run(other->GetState(), "function h() end; eventhook.RegisterEventHook('shared', 'h')\n"
                                    "co = coroutine.create(function() eventhook.RegisterEventHook('shared', 'h') end)\n"
                                    "coroutine.resume(co)"),
            "");
  other->Destroy();
  other.reset();
  Step(0);  // closes the world; its sentinel removes its hooks
  // Fired from the world that is still open: a hook left behind would be called in a closed state.
  ASSERT_EQ(Run(L(), "eventhook.DoEventHook('shared', 1)"), "");
}

}  // namespace
