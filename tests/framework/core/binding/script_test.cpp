#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../framework_fixture.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"
#include "support/address_space_limit.h"
#include "support/temp_folder.h"

namespace {

class VScriptTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    root = VScript::Create(mTasks);
  }
  void TearDown() override {
    root.reset();
    FrameworkTest::TearDown();
  }
  lua_State* L() const { return root->GetState(); }
  std::shared_ptr<VScript> root;
};

// Without memory for a new Lua state, making a script fails as making any
// object does (std::bad_alloc), instead of using the state that is not
// there.
TEST_F(VScriptTest, AScriptWithoutMemoryForItsStateIsRefusedForWantOfMemory) {
  const int ended = test_support::RunInAddressSpaceLimit(test_support::kRuntimeRoomBytes, [this] {
    const test_support::TightAddressSpace tight(test_support::kLessThanALuaStateBytes);
    try {
      VScript::Create(mTasks);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(ended, 0);
}

TEST_F(VScriptTest, YieldVariantsResumeInTheRightPass) {
  ASSERT_EQ(Run(L(),
                "log = ''\n"
                "t = NewThread()\n"
                "ok = t.Start(function(tag)\n"
                "  log = log .. tag .. 'a'; Yield()\n"   // the default delay of 100 ms
                "  log = log .. 'b'; Yield(0)\n"         // the next pass
                "  log = log .. 'c'; Yield(-1)\n"        // the pass before drawing
                "  log = log .. 'd'; Yield(30)\n"
                "  log = log .. 'e'\n"
                "end, 'x')"),
            "");
  EXPECT_EQ(Global(L(), "ok"), "true");
  EXPECT_EQ(Global(L(), "log"), "xa");
  Step(99);
  EXPECT_EQ(Global(L(), "log"), "xa");
  Step(1);
  EXPECT_EQ(Global(L(), "log"), "xab");
  Step(0);
  EXPECT_EQ(Global(L(), "log"), "xabc");
  Step(500);
  EXPECT_EQ(Global(L(), "log"), "xabc");
  StepBeforeDraw();
  EXPECT_EQ(Global(L(), "log"), "xabcd");
  Step(29);
  EXPECT_EQ(Global(L(), "log"), "xabcd");
  Step(1);
  EXPECT_EQ(Global(L(), "log"), "xabcde");
  ASSERT_EQ(Run(L(), "active = t.CoroutineActive()"), "");
  EXPECT_EQ(Global(L(), "active"), "false");
}

TEST_F(VScriptTest, StartAndResumeRefuseMisuse) {
  ASSERT_EQ(Run(L(), "t = NewThread(); t.Start(function() Yield(1000); resumed = true end)"), "");
  EXPECT_NE(Run(L(), "t.Start(function() end)").find("Cannot start already running VScript thread"),
            std::string::npos);
  EXPECT_NE(Run(L(), "u = NewThread(); u.Start(5)").find("Invalid parameter to 'VScript::Start', expected 'function'"),
            std::string::npos);
  // Another world may resume the thread, but hand it no values.
  auto other = VScript::Create(mTasks);
  std::vector<std::shared_ptr<VScript>> threads;
  root->GetThreads(threads);
  ASSERT_EQ(threads.size(), 2u);
  const auto& waiting = threads[0]->CoroutineActive() ? threads[0] : threads[1];
  waiting->PushToLua(other->GetState());
  lua_setglobal(other->GetState(), "t");
  EXPECT_NE(Run(other->GetState(), "t.Resume(1)").find("Cannot resume a thread with arguments from a separate global state"),
            std::string::npos);
  EXPECT_EQ(Run(other->GetState(), "t.Resume()"), "");
  EXPECT_EQ(Global(L(), "resumed"), "true");
  ASSERT_EQ(Run(L(), "d = t.GetDelay()"), "");
  EXPECT_EQ(Global(L(), "d"), "100");
  ASSERT_EQ(Run(L(), "t.SetDelay(-1); d = t.GetDelay()"), "");
  EXPECT_EQ(Global(L(), "d"), "4294967295");
}

TEST_F(VScriptTest, DebugOutWritesItsTextToTheLog) {
  ASSERT_EQ(Run(L(), "DebugOut('reached the cellar'); DebugOut(42); DebugOut()"), "");
  const std::string log = LogText();
  EXPECT_NE(log.find("reached the cellar"), std::string::npos) << log;
  EXPECT_NE(log.find("42"), std::string::npos) << log;
}

TEST_F(VScriptTest, ErrorsInCoroutinesEndUpInLastError) {
  ASSERT_EQ(Run(L(), "t = NewThread(); ok, e = t.Start(function() Yield(10); error('boom') end)"), "");
  EXPECT_EQ(Global(L(), "ok"), "true");
  Step(10);
  EXPECT_NE(Global(L(), "gLastError").find("boom"), std::string::npos);
  ASSERT_EQ(Run(L(), "ok2, e2 = NewThread().Start(function() error('now') end)"), "");
  EXPECT_EQ(Global(L(), "ok2"), "false");
  EXPECT_NE(Global(L(), "e2").find("now"), std::string::npos);
  // A thread whose function ended is not resumed again by a pending wake.
  ASSERT_EQ(Run(L(), "n = 0; w = NewThread(); w.Start(function() n = n + 1 end); w.ForceResume()"), "");
  Step(0);
  Step(0);
  EXPECT_EQ(Global(L(), "n"), "1");
}

// An error value that is no text (a table, nil) is named as such, at the
// line that raised it, with the stack trace on as the game has it, whether a
// thread raises it after it waited or a protected call catches it: the
// trace alone names no fault. An error object with a "__tostring" is named
// by its own text.
TEST_F(VScriptTest, AnErrorThatIsNoTextIsNamedWithTheStackTraceOn) {
  TSettingsStore::Global().SetConfig("vlua_traceback", "1");
  std::vector<std::string> reported;
  root->SetErrorReporter([&reported](const TString& error) { reported.emplace_back(error.CStr()); });
  ASSERT_EQ(
      Run(L(), "local Fault = { __tostring = function(f) return 'no key for ' .. f.door end }\n"
               "NewThread().Start(function() Yield(10) error({}) end)\n"
               "NewThread().Start(function() Yield(10) error(nil) end)\n"
               "NewThread().Start(function() Yield(10)\n"
               "  error(setmetatable({ door = 'cellar' }, Fault)) end)"),
      "");
  Step(10);
  ASSERT_EQ(reported.size(), 3u);
  const char* said[] = {"\"]:2: (error object is a table value)\nstack trace:\n",
                        "(error object is a nil value)\nstack trace:\n",
                        "\"]:5: no key for cellar\nstack trace:\n"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NE(reported[i].find(said[i]), std::string::npos) << reported[i];
  testing::internal::CaptureStderr();
  ASSERT_EQ(Run(L(), "function Fail() error({}) end"), "");
  lua_getglobal(L(), "Fail");
  ASSERT_NE(LuaPCall(L(), 0, 0, true), 0);
  lua_pop(L(), 1);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("\"]:1: (error object is a table value)"), std::string::npos) << printed;
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
}

TEST_F(VScriptTest, DieAndDestroyEndThreadsWithoutTouchingFreedState) {
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "t = NewThread(); t.Start(function() log = log .. 'a'; Die(); log = log .. 'never' end)\n"
                     "valid = t.IsValid(); again = t.Exists()"),
            "");
  EXPECT_EQ(Global(L(), "log"), "a");
  EXPECT_EQ(Global(L(), "valid"), "false");
  EXPECT_EQ(Global(L(), "again"), "true");  // the root still holds the object
  Step(0);
  // Die outside a thread does nothing.
  ASSERT_EQ(Run(L(), "Die(); x = 1"), "");
  EXPECT_EQ(Global(L(), "x"), "1");
  // The root destroys itself from inside its own coroutine: the state is
  // closed on a later pass, after the running call returned.
  Put("assets/selfdestruct.lua", "return function() me = NewThread(); Yield(5); done = true end");
  ASSERT_TRUE(root->LoadFile("selfdestruct.lua"));
  ASSERT_EQ(Run(L(), "w = NewThread(); w.Start(function() Yield(1000) end)"), "");
  root->Destroy();
  EXPECT_FALSE(root->IsValid());
  Step(5);
  Step(2000);
  EXPECT_EQ(VScript::FindByState(nullptr), nullptr);
}

// A finalizer of the script's own that never ends is stopped as the
// script's state closes, and said once with its place; the engine's own
// finalizers that run after it (made earlier: those that free what the
// bound methods of its objects hold) still run, so closing leaves nothing
// allocated (the sanitizer's leak check).
TEST_F(VScriptTest, AFinalizerStoppedAsTheStateClosesIsSaidOnceAndTheEnginesStillRun) {
  ASSERT_EQ(Run(L(), "threads = {}\n"
                     "for i = 1, 100 do threads[i] = NewThread() end\n"
                     "kept = newproxy(true)\n"
                     "getmetatable(kept).__gc = function() while true do end end"),
            "");
  testing::internal::CaptureStderr();
  root->Destroy();
  Step(0);
  root.reset();
  Step(0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test_support::CountOccurrences(said, "finalizer stopped"), 1) << said;
  EXPECT_NE(said.find(":4: finalizer stopped"), std::string::npos) << said;
}

// Threads made, ended and let go by the thousand (their functions return,
// fail, end themselves with Die, or never start) are let go by their root
// once no script holds them: the world stays the size it was after the
// first thousand. What a script still holds (in a global, a table, an
// upvalue, or one method kept alone) stays and starts again; a thread that
// waits stays while it waits, though nothing holds it, and goes once it
// ended.
TEST_F(VScriptTest, EndedThreadsNoScriptHoldsAreLetGoAndHeldOnesStartAgain) {
  const auto kept = [this] {
    std::vector<std::shared_ptr<VScript>> threads;
    root->GetThreads(threads);
    return threads.size();
  };
  // Collected, let go on the next pass, and what that let go collected.
  const auto settle = [this] {
    ASSERT_EQ(Run(L(), "collectgarbage()"), "");
    Step(0);
    ASSERT_EQ(Run(L(), "collectgarbage()"), "");
  };
  ASSERT_EQ(
      Run(L(), "function Churn(n)\n"
               "  for i = 1, n do\n"
               "    local t, m = NewThread(), math.mod(i, 4)\n"
               "    if m == 1 then t.Start(function() end)\n"
               "    elseif m == 2 then t.Start(function() error('dropped') end)\n"
               "    elseif m == 3 then t.Start(function() Die() end) end\n"
               "  end\n"
               "end\n"
               "held = NewThread() held.Start(function() gRuns = (gRuns or 0) + 1 end)\n"
               "inTable = { NewThread() } inTable[1].Start(function() error('kept') end)\n"
               "local up = NewThread()\n"
               "function Up() return up end\n"
               "local alone = NewThread() alone.Start(function() end) StartAlone = alone.Start\n"
               "NewThread().Start(function() Yield(1000) gWaited = true end)\n"
               "Churn(1000)"),
      "");
  settle();
  EXPECT_EQ(kept(), 5u);  // the four held and the one that waits
  const int afterAThousand = lua_getgccount(L());
  ASSERT_EQ(Run(L(), "Churn(5000)"), "");
  settle();
  EXPECT_EQ(kept(), 5u);
  // Flat: what the tables of the world keep from their busiest moment aside.
  EXPECT_LE(lua_getgccount(L()), afterAThousand * 3 / 2 + 16)
      << "KB after 6,000 threads, against " << afterAThousand;
  ASSERT_EQ(Run(L(), "a = held.Start(function() gRuns = gRuns + 10 end)\n"
                     "b = inTable[1].Start(function() gTable = true end)\n"
                     "c = Up().Start(function() gUp = true end)\n"
                     "d = StartAlone(function() gAlone = true end)"),
            "");
  for (const char* ok : {"a", "b", "c", "d"}) EXPECT_EQ(Global(L(), ok), "true") << ok;
  EXPECT_EQ(Global(L(), "gRuns"), "11");
  for (const char* ran : {"gTable", "gUp", "gAlone"}) EXPECT_EQ(Global(L(), ran), "true") << ran;
  Step(1000);
  EXPECT_EQ(Global(L(), "gWaited"), "true");
  ASSERT_EQ(Run(L(), "held, inTable, Up, StartAlone = nil"), "");
  settle();
  EXPECT_EQ(kept(), 0u);
}

// Threads ended every way while others run, wait and are let go: killed
// from another thread, destroyed in their own run, dropped while they run
// and then let go from inside another thread's run (as it makes threads);
// then the root closes with thousands of threads waiting, ended, held and
// waiting to be let go. Nothing touches freed memory (the sanitizers) and
// nothing is left allocated.
TEST_F(VScriptTest, ThreadsEndedEveryWayAndARootClosingWithThousandsLeaveNothing) {
  ASSERT_EQ(
      Run(L(), "victim = NewThread() victim.Start(function() Yield(10) gVictimWentOn = true end)\n"
               "NewThread().Start(function() victim.Destroy() end)\n"
               "selfish = NewThread() selfish.Start(function() selfish.Destroy() Yield(0) end)\n"
               "NewThread().Start(function() collectgarbage() Yield(0) gDroppedRan = true end)\n"
               "NewThread().Start(function()\n"
               "  for i = 1, 500 do NewThread().Start(function() end) end\n"
               "  collectgarbage()\n"
               "  for i = 1, 500 do NewThread().Start(function() Yield(0) end) end\n"
               "  Yield(5)\n"
               "  gMakerWentOn = true\n"
               "end)"),
      "");
  ASSERT_EQ(Run(L(), "gVictim, gSelfish = victim.IsValid(), selfish.IsValid()"), "");
  EXPECT_EQ(Global(L(), "gVictim"), "false");
  EXPECT_EQ(Global(L(), "gSelfish"), "false");
  Step(0);
  Step(10);
  EXPECT_EQ(Global(L(), "gVictimWentOn"), "nil");
  EXPECT_EQ(Global(L(), "gDroppedRan"), "true");
  EXPECT_EQ(Global(L(), "gMakerWentOn"), "true");
  ASSERT_EQ(Run(L(), "ok, why = victim.Start(function() end)"), "");
  EXPECT_EQ(Global(L(), "ok"), "false");
  // Finalizers that make threads while threads fail and their traces are
  // written; a thread let go while the language's own coroutine.resume runs
  // it, after it destroyed itself; a thread held only from another world.
  TSettingsStore::Global().SetConfig("vlua_traceback", "1");
  ASSERT_EQ(
      Run(L(), "local function Arm() local p = newproxy(true) getmetatable(p).__gc = function()\n"
               "  if not gDisarmed then NewThread().Start(function() end) NewThread() Arm() end "
               "end end\n"
               "Arm()\n"
               "for i = 1, 1000 do NewThread().Start(function() error('x') end) end\n"
               "for i = 1, 1000 do NewThread().Start(function() Yield(0) error('y') end) end\n"
               "me = NewThread() me.Start(function() coroutine.yield() me.Destroy() me = nil\n"
               "  collectgarbage() for i = 1, 100 do NewThread() end gAfter = true end)\n"
               "co = me.GetCoroutine() coroutine.resume(co)\n"
               "elsewhere = NewThread() elsewhere.Start(function() end)"),
      "");
  TSettingsStore::Global().SetConfig("vlua_traceback", "0");
  EXPECT_EQ(Global(L(), "gAfter"), "true");
  auto other = VScript::Create(mTasks);
  lua_getglobal(L(), "elsewhere");
  ILuaMappable::FromLua(L(), -1)->PushToLua(other->GetState());
  lua_pop(L(), 1);
  lua_setglobal(other->GetState(), "held");
  ASSERT_EQ(Run(L(), "elsewhere, co = nil collectgarbage()"), "");
  Step(0);
  ASSERT_EQ(Run(other->GetState(), "valid = held.IsValid()"), "");
  EXPECT_EQ(Global(other->GetState(), "valid"), "true");
  other->Destroy();
  ASSERT_EQ(Run(L(), "gDisarmed = true"), "");
  ASSERT_EQ(Run(L(), "kept = {}\n"
                     "for i = 1, 3000 do\n"
                     "  local t = NewThread()\n"
                     "  if math.mod(i, 3) == 0 then t.Start(function() Yield(100000) end)\n"
                     "  elseif math.mod(i, 3) == 1 then t.Start(function() end) kept[i] = t\n"
                     "  else t.Start(function() end) end\n"
                     "end\n"
                     "collectgarbage()"),
            "");
  root->Destroy();
  Step(0);
  root.reset();
  Step(0);
}

TEST_F(VScriptTest, LoadFileReportsMissingFilesAndStartsReturnedFunctions) {
  TString error;
  EXPECT_FALSE(root->LoadFile("missing.lua", &error));
  EXPECT_STREQ(error.CStr(), "Failed to load script file: missing.lua");
  EXPECT_EQ(Global(L(), "gLastError"), "Failed to load script file: missing.lua");
  Put("assets/main.lua", "step = 0\nreturn function() step = 1; Yield(50); step = 2 end");
  ASSERT_TRUE(root->LoadFile("main.lua"));
  EXPECT_EQ(Global(L(), "step"), "1");
  EXPECT_TRUE(root->CoroutineActive());
  Step(50);
  EXPECT_EQ(Global(L(), "step"), "2");
  EXPECT_FALSE(root->CoroutineActive());
  ASSERT_EQ(Run(L(), "g = NewThread(); a = g.GetGlobalNumber('nothing', 7); b = g.GetGlobalString('nothing', 'd')"), "");
  EXPECT_EQ(Global(L(), "a"), "0");
  EXPECT_EQ(Global(L(), "b"), "");
}

}  // namespace
