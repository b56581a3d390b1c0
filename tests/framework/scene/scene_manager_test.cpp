#include <gtest/gtest.h>

#include "core/platform/log/content_error.h"
#include "framework/core/binding/script.h"
#include "lua/lauxlib.h"
#include "scene_manager_fixture.h"

namespace {

using Log = std::vector<std::string>;

TEST_F(SceneManagerTest, RunScriptRunsAtOnceAndTicksRunTheQueue) {
  Put("assets/scripts/hello.lua", "gHello = (gHello or 0) + 1");
  manager->RunScript("scripts/hello.lua");
  EXPECT_EQ(Global(L(), "gHello"), "1");

  // Commands queued as text run on the next tick, in order.
  EXPECT_TRUE(manager->QueueCommand("gOrder = (gOrder or '') .. 'a'"));
  EXPECT_EQ(Run(L(), "scene.InjectCommand('gOrder = (gOrder or \"\") .. \"b\"')"), "");
  EXPECT_EQ(Run(L(), "scene.InjectCommand(function() gOrder = gOrder .. 'c' end)"), "");
  EXPECT_FALSE(manager->QueueCommand("this is not lua"));
  EXPECT_EQ(Global(L(), "gOrder"), "nil");
  Tick();
  EXPECT_EQ(Global(L(), "gOrder"), "abc");

  // A path is a literal, never code.
  manager->RunScript("x' ); gInjected = true; --");
  Tick();
  EXPECT_EQ(Global(L(), "gInjected"), "nil");
}

// RunScript answers whether a command loop will run the script: a scene
// manager script that failed before defining its queue and loop leaves none.
TEST_F(SceneManagerTest, RunScriptAnswersWhetherACommandLoopRunsIt) {
  Put("assets/scripts/hello.lua", "gHello = true");
  EXPECT_TRUE(manager->HasCommandLoop());
  EXPECT_TRUE(manager->RunScript("scripts/hello.lua"));
  for (const char* broken : {"_ProcessCmdQueue = nil", "gCommandQueue = nil", "_RunScript = 1"}) {
    manager.reset();
    mTasks.Run(TTaskPass::kOrdinary);
    Put("assets/scripts/scenemanager.lua", std::string("dofile('scripts/good.lua') ") + broken);
    manager = std::make_unique<VSceneManager>(platform, renderer, settings);
    EXPECT_FALSE(manager->HasCommandLoop()) << broken;
    EXPECT_FALSE(manager->RunScript("scripts/hello.lua")) << broken;
  }
}

TEST_F(SceneManagerTest, InjectCommandRefusesWhatCannotRunHere) {
  EXPECT_NE(Run(L(), "local ok, e = pcall(scene.InjectCommand, {}) error(e)")
                .find("bad argument #1 to `InjectCommand' (expected 'string' or 'function')"),
            std::string::npos);
  EXPECT_NE(Run(L(), "scene.InjectCommand('(')").find("Failed to inject command string"), std::string::npos);
  // A function of another Lua world cannot run in the command threads.
  auto other = VScript::Create(mTasks);
  ASSERT_EQ(Run(other->GetState(), "function f() end"), "");
  lua_getglobal(other->GetState(), "f");
  EXPECT_FALSE(manager->InjectFunction(VLuaFunction::FromStack(other->GetState())));
  other->Destroy();
}

// Code that keeps a Lua value by a numbered registry reference and frees it
// (as the game's dialog glue did for a dialog's callback) leaves the world
// whole: functions made afterwards still count as the main state's, so
// InjectCommand takes them and they run in the command threads.
TEST_F(SceneManagerTest, FreedRegistryReferencesLeaveFunctionsInjectable) {
  lua_State* S = L();
  for (int round = 0; round < 2; ++round) {
    lua_pushstring(S, "held for a while");
    const int held = luaL_ref(S, LUA_REGISTRYINDEX);
    luaL_unref(S, LUA_REGISTRYINDEX, held);
    EXPECT_EQ(Run(S, "scene.InjectCommand(function() gInjected = (gInjected or 0) + 1 end)"), "")
        << round;
    Tick();
    EXPECT_EQ(Global(S, "gInjected"), std::to_string(round + 1));
  }
}

// The modal flow: a command opens a layer whose script runs in the layer's
// own thread; the caller waits; a later command closes the layer with a
// value, which the caller receives on the next tick, once.
TEST_F(SceneManagerTest, DoModalWaitsForTheLayerAndReturnsItsValue) {
  Put("assets/scripts/dialog.lua", "gDialogRan = true");
  manager->QueueCommand("gResult = DoModal('scripts/dialog.lua'); gAfter = true");
  Tick();
  EXPECT_EQ(Global(L(), "gDialogRan"), "true");
  EXPECT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(Global(L(), "gAfter"), "nil");

  manager->QueueCommand("__gModalReturn = 42; PopModal()");
  Tick();  // the layer's level runs the command and closes itself
  EXPECT_EQ(manager->GetModalCount(), 0u);
  EXPECT_EQ(Global(L(), "gAfter"), "nil");
  Tick();  // the level below is resumed with the value
  EXPECT_EQ(Global(L(), "gResult"), "42");
  EXPECT_EQ(Global(L(), "gAfter"), "true");
  EXPECT_EQ(Global(L(), "__gModalReturn"), "nil");
}

TEST_F(SceneManagerTest, LayerFunctionsCheckTheirArguments) {
  Put("assets/scripts/dialog.lua", "gPath = true");
  manager->QueueCommand("gOk, gError = pcall(DoModal, {})");
  Tick();
  EXPECT_NE(Global(L(), "gError").find("bad argument to 'DoModal', Expected 'string'."), std::string::npos);
  EXPECT_NE(Run(L(), "DisplayDialog('x')").find("Expected 'table'"), std::string::npos);
  EXPECT_NE(Run(L(), "MakeDialog(1)").find("Invalid parameters to 'MakeDialog'. Expected 'table'."),
            std::string::npos);
  EXPECT_EQ(Run(L(), "MakeDialog({})"), "");  // no layer: nothing happens

  // A layer whose script fails is removed at once and the caller goes on.
  manager->QueueCommand("gValue = DoModal('scripts/missing.lua'); gWentOn = true");
  Tick();
  EXPECT_EQ(manager->GetModalCount(), 0u);
  EXPECT_EQ(Global(L(), "gWentOn"), "true");
}

// A layer asked for where the caller cannot wait (in a finalizer, in a
// callback of a library function, in a script run by dofile) is refused at
// the place of the script that asked.
TEST_F(SceneManagerTest, ALayerAskedForWhereItCannotBeWaitedForIsRefusedAtTheCallersPlace) {
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"waits.lua", "-- a script that waits\nDoModal('scripts/a.lua')\n"},
      {"finalizer.lua",
       "local kept = newproxy(true)\ngetmetatable(kept).__gc = function() DoModal('scripts/a.lua') end\n"
       "kept = nil\ncollectgarbage()\n"},
      {"callback.lua", "table.foreach({1},\n  function() DoModal('scripts/a.lua') end)\n"},
  };
  Put("assets/scripts/a.lua", "gRan = true");
  std::vector<std::string> errors;
  manager->SetScriptErrorReporter([&errors](const TString& error, const TString&) { errors.push_back(error.CStr()); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    errors.clear();
    Put(std::string("assets/scripts/") + c.file, c.text);
    manager->QueueCommand(TString::Format("dofile('scripts/%s')", c.file));
    Tick();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ParseLuaError(errors[0].c_str()).Describe(),
              TString::Format("scripts/%s:2: attempt to yield across metamethod/C-call boundary", c.file));
    EXPECT_EQ(manager->GetModalCount(), 0u);
  }
  EXPECT_EQ(Global(L(), "gRan"), "nil");
}

// A caller that cannot wait (DoModal, SwapToModal or DisplayDialog called
// through pcall, or from the main state) is refused before any layer opens
// or its script runs: no layer is left to take the value of a later wait.
TEST_F(SceneManagerTest, ALayerFunctionWhoseCallerCannotWaitOpensNothing) {
  Put("assets/scripts/a.lua", "gRan = (gRan or '') .. 'a'");
  Put("assets/scripts/b.lua", "gRan = (gRan or '') .. 'b'");
  const char* const refused[] = {"gOk, gError = pcall(DoModal, 'scripts/a.lua')",
                                 "gOk, gError = pcall(SwapToModal, 'scripts/a.lua')",
                                 "gOk, gError = pcall(DisplayDialog, {})"};
  for (const char* call : refused) {
    manager->QueueCommand(call);
    Tick();
    EXPECT_EQ(Global(L(), "gOk"), "false") << call;
    EXPECT_NE(Global(L(), "gError").find("attempt to yield across metamethod/C-call boundary"),
              std::string::npos)
        << call;
    EXPECT_EQ(manager->GetModalCount(), 0u) << call;
  }
  EXPECT_NE(Run(L(), "DoModal('scripts/a.lua')").find("attempt to yield"), std::string::npos);
  EXPECT_EQ(manager->GetModalCount(), 0u);
  EXPECT_EQ(Global(L(), "gRan"), "nil");

  manager->QueueCommand("gResult = DoModal('scripts/b.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  manager->QueueCommand("__gModalReturn = 'from b'; PopModal()");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gResult"), "from b");
  EXPECT_EQ(Global(L(), "gRan"), "b");
}

TEST_F(SceneManagerTest, SwapToModalHandsTheValueToTheLevelBelow) {
  Put("assets/scripts/first.lua", "gFirst = true");
  Put("assets/scripts/second.lua", "gSecond = true");
  manager->QueueCommand("gResult = DoModal('scripts/first.lua')");
  Tick();
  manager->QueueCommand("SwapToModal('scripts/second.lua'); gSwapperWentOn = true");
  Tick();
  EXPECT_EQ(Global(L(), "gSecond"), "true");
  EXPECT_EQ(manager->GetModalCount(), 1u);
  Tick();
  EXPECT_EQ(Global(L(), "gResult"), "nil");  // still waiting
  manager->QueueCommand("__gModalReturn = 'done'; PopModal()");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gResult"), "done");
  EXPECT_EQ(Global(L(), "gSwapperWentOn"), "nil");
}

// SwapToModal called from a thread made with NewThread closes the top
// layer and opens the new one in its place, as from the layer's own
// command: the new layer's value goes to whoever waited for the closed one,
// and the calling thread is never resumed, neither when the new layer
// closes nor by a Resume of a script that holds it; it is ended, and let go
// once nothing holds it. With no layer open, the thread opens the layer and
// is never resumed all the same; the level below goes on when it closes.
TEST_F(SceneManagerTest, SwapToModalFromAThreadNeverResumesTheThread) {
  Put("assets/scripts/first.lua", "");
  Put("assets/scripts/second.lua", "gSecond = (gSecond or 0) + 1");
  manager->QueueCommand("gResult = DoModal('scripts/first.lua') gReturns = (gReturns or 0) + 1");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  ASSERT_EQ(Run(L(), "gSwapper = NewThread() gSwapper.Start(function() Yield(10) "
                     "gSwapped = SwapToModal('scripts/second.lua') gSwapperWentOn = true end)"),
            "");
  Step(10);
  EXPECT_EQ(Global(L(), "gSecond"), "1");
  EXPECT_EQ(manager->GetModalCount(), 1u);
  ASSERT_EQ(Run(L(), "gValid, gActive = gSwapper.IsValid(), gSwapper.CoroutineActive() "
                     "gResumed = gSwapper.Resume()"),
            "");
  EXPECT_EQ(Global(L(), "gValid"), "false");
  EXPECT_EQ(Global(L(), "gActive"), "false");
  Tick();
  EXPECT_EQ(Global(L(), "gResult"), "nil");  // still waiting, for the new layer
  EXPECT_EQ(Run(L(), "__gModalReturn = 'from second' PopModal()"), "");
  for (int i = 0; i < 3; ++i) Tick();
  Step(1000);
  EXPECT_EQ(Global(L(), "gResult"), "from second");
  EXPECT_EQ(Global(L(), "gReturns"), "1");
  EXPECT_EQ(Global(L(), "gSwapperWentOn"), "nil");
  EXPECT_EQ(Global(L(), "gSwapped"), "nil");

  // A swap whose scene cannot open ends nothing: the thread goes on.
  ASSERT_EQ(Run(L(), "NewThread().Start(function() SwapToModal('scripts/missing.lua') "
                     "gFailedWentOn = true end)"),
            "");
  EXPECT_EQ(Global(L(), "gFailedWentOn"), "true");

  // No layer open: the thread's layer opens, and its closing resumes the
  // level below, not the thread.
  ASSERT_EQ(Run(L(), "NewThread().Start(function() SwapToModal('scripts/second.lua') "
                     "gAloneWentOn = true end)"),
            "");
  ASSERT_EQ(manager->GetModalCount(), 1u);
  manager->QueueCommand("gBelowRan = true");
  EXPECT_EQ(Run(L(), "PopModal()"), "");
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Global(L(), "gAloneWentOn"), "nil");
  EXPECT_EQ(Global(L(), "gBelowRan"), "true");
  EXPECT_EQ(manager->GetModalCount(), 0u);

  // Neither thread is held any more: the main script let both go.
  ASSERT_EQ(Run(L(), "gSwapper = nil collectgarbage()"), "");
  Step(0);
  std::vector<std::shared_ptr<VScript>> threads;
  manager->GetScript()->GetThreads(threads);
  for (const std::shared_ptr<VScript>& thread : threads)
    EXPECT_TRUE(thread->CoroutineActive() || thread == manager->GetBaseThread());
}

// Layers closed while threads made with NewThread wait for them, in their
// own time and for effects of nodes that go with the layer, thousands of
// them: each goes on or stays waiting as before, and once ended and
// dropped, the main script lets it go.
TEST_F(SceneManagerTest, ThreadsWaitingWhenTheirLayersCloseGoOnAndEndedOnesAreLetGo) {
  Put("assets/scripts/a.lua", "");
  ASSERT_EQ(Run(L(), "for i = 1, 20 do\n"
                     "  NewThread().Start(function() local v = DoModal('scripts/a.lua') gGot = "
                     "(gGot or 0) + v end)\n"
                     "end\n"
                     "for i = 1, 1000 do\n"
                     "  NewThread().Start(function() Yield(math.mod(i, 7) * 10) gWoke = (gWoke or "
                     "0) + 1 end)\n"
                     "end"),
            "");
  ASSERT_EQ(manager->GetModalCount(), 20u);
  EXPECT_EQ(Run(L(), "__gModalReturn = 2 PopAllModals()"), "");
  Tick();
  Step(100);
  EXPECT_EQ(Global(L(), "gGot"), "40");
  EXPECT_EQ(Global(L(), "gWoke"), "1000");
  ASSERT_EQ(Run(L(), "collectgarbage()"), "");
  Step(0);
  std::vector<std::shared_ptr<VScript>> threads;
  manager->GetScript()->GetThreads(threads);
  EXPECT_LE(threads.size(), 2u);

  // The game ends with thousands of threads waiting, ended and held, and
  // ended and dropped but not let go yet (they asked, and the pass that
  // would let them go never comes).
  ASSERT_EQ(
      Run(L(), "held = {}\n"
               "for i = 1, 20 do NewThread().Start(function() DoModal('scripts/a.lua') end) end\n"
               "for i = 1, 1500 do\n"
               "  local t = NewThread()\n"
               "  if math.mod(i, 3) == 0 then t.Start(function() Die() end)\n"
               "  elseif math.mod(i, 3) == 1 then t.Start(function() Yield(100000) end)\n"
               "  else t.Start(function() end) held[i] = t end\n"
               "end\n"
               "held[2] = nil collectgarbage()"),
      "");
  manager.reset();
  Step(0);
}

// A command that yields with the language's own coroutine.yield (no timed
// resume of its own) goes on at the next tick also on a layer's level, so
// the layer's queue keeps running; a timed wait is left to its own resume.
TEST_F(SceneManagerTest, ABareYieldInALayersCommandGoesOnAtTheNextTick) {
  Put("assets/scripts/layer.lua", "gLayerRan = true");
  manager->QueueCommand("gResult = DoModal('scripts/layer.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(Run(L(), "scene.InjectCommand(function() coroutine.yield() gAfterYield = true end)"), "");
  Tick();  // the layer's level takes the command, which yields
  EXPECT_EQ(Global(L(), "gAfterYield"), "nil");
  EXPECT_EQ(Run(L(), "scene.InjectCommand(function() gNext = true end)"), "");
  Tick();
  EXPECT_EQ(Global(L(), "gAfterYield"), "true");
  EXPECT_EQ(Global(L(), "gNext"), "true");

  EXPECT_EQ(Run(L(), "scene.InjectCommand(function() Yield(1000) gAfterWait = true end)"), "");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gAfterWait"), "nil");
  Step(1000);
  EXPECT_EQ(Global(L(), "gAfterWait"), "true");

  EXPECT_EQ(Run(L(), "__gModalReturn = 5 PopModal()"), "");
  Tick();
  EXPECT_EQ(Global(L(), "gResult"), "5");
}

// Whatever the commands of a layer do around its closing (close every
// layer, close it twice), and whatever timed resume its caller had armed
// before, the DoModal that opened it returns once, on the tick after the
// layer closed, with the layer's value. A command that closes the layer and
// opens another in its place (SwapToModal, or PopModal or PopAllModals then
// DoModal) leaves the caller waiting for the new layer instead, whose value
// it then receives.
TEST_F(SceneManagerTest, EveryDoModalReturnsWhenItsLayerCloses) {
  Put("assets/scripts/a.lua", "");
  Put("assets/scripts/c.lua", "");
  const struct {
    const char* closing;
    bool replaced;  // a new layer takes the closed one's place
  } cases[] = {
      {"PopModal()", false},
      {"PopModal() PopModal() coroutine.yield()", false},
      {"PopModal() DoModal('scripts/c.lua')", true},
      {"PopAllModals() DoModal('scripts/c.lua')", true},
      {"SwapToModal('scripts/c.lua')", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closing);
    EXPECT_EQ(Run(L(), "gResult, gReturns = nil, 0"), "");
    // The caller's own timed resume, armed before it opens the layer, does
    // not end its wait.
    manager->QueueCommand("Yield(50) gResult = DoModal('scripts/a.lua') gReturns = gReturns + 1");
    Tick();
    Tick();
    ASSERT_EQ(manager->GetModalCount(), 1u);
    Step(100);
    EXPECT_EQ(Global(L(), "gReturns"), "0");
    manager->QueueCommand(TString::Format("__gModalReturn = 'a' %s", c.closing));
    Tick();  // the layer's level runs the command
    if (c.replaced) {
      Tick();
      Tick();
      EXPECT_EQ(manager->GetModalCount(), 1u);
      EXPECT_EQ(Global(L(), "gReturns"), "0");
      EXPECT_EQ(Run(L(), "__gModalReturn = 'c' PopModal()"), "");
    }
    Tick();
    Tick();
    EXPECT_EQ(Global(L(), "gReturns"), "1");
    EXPECT_EQ(Global(L(), "gResult"), c.replaced ? "c" : "a");
    EXPECT_EQ(Run(L(), "PopAllModals()"), "");
    Tick();
    Tick();
    EXPECT_EQ(Global(L(), "gReturns"), "1");
  }
}

// A loop that shows its title until the player quits, whose title's Options
// button closes the title and opens the options in its place: DoModal goes
// on waiting while the options are up and returns their value, so the title
// is not opened again over them. A thread made with NewThread that opens a
// layer gets that layer's value back as well.
TEST_F(SceneManagerTest, ALayerThatOpensAnotherInItsPlaceKeepsItsCallerWaiting) {
  Put("assets/scripts/title.lua", "gTitles = (gTitles or 0) + 1");
  Put("assets/scripts/options.lua", "gOptions = (gOptions or 0) + 1");
  manager->QueueCommand(
      "repeat gResult = DoModal('scripts/title.lua') gResults = (gResults or '') .. gResult .. ' '"
      " until gResult == 'quit'");
  Tick();
  manager->QueueCommand("__gModalReturn = 'first' PopModal() DoModal('scripts/options.lua')");
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(Global(L(), "gTitles"), "1");
  EXPECT_EQ(Global(L(), "gOptions"), "1");
  EXPECT_EQ(Global(L(), "gResults"), "nil");
  manager->QueueCommand("__gModalReturn = 'back' PopModal()");  // the options' Back
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Global(L(), "gResults"), "back ");
  EXPECT_EQ(Global(L(), "gTitles"), "2");
  EXPECT_EQ(manager->GetModalCount(), 1u);
  manager->QueueCommand("__gModalReturn = 'quit' PopModal()");
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Global(L(), "gResults"), "back quit ");
  EXPECT_EQ(manager->GetModalCount(), 0u);

  ASSERT_EQ(Run(L(), "gOpener = NewThread() gOpener.Start(function() Yield(10) "
                     "gOpened = DoModal('scripts/options.lua') end)"),
            "");
  Step(20);
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(Run(L(), "__gModalReturn = 'from options' PopModal()"), "");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gOpened"), "from options");
}

// A layer closes with a value and, before the next tick, a thread made with
// NewThread opens a question at the same level (a key pressed in the same
// frame): the closed layer's caller gets the closed layer's value at the
// next tick, the question is no replacement of its, and the question's
// answer reaches the thread that asked it alone.
TEST_F(SceneManagerTest, AQuestionOpenedAsALayerClosesAnswersItsOwnCaller) {
  Put("assets/scripts/a.lua", "");
  Put("assets/scripts/question.lua", "");
  manager->QueueCommand(
      "gFirst = DoModal('scripts/a.lua') gFirstReturns = (gFirstReturns or 0) + 1");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(Run(L(), "__gModalReturn = 'value of a' PopModal() gAsker = NewThread() "
                     "gAsker.Start(function() gAnswer = DoModal('scripts/question.lua') "
                     "gAnswers = (gAnswers or 0) + 1 end)"),
            "");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(Global(L(), "gFirst"), "value of a");
  EXPECT_EQ(Global(L(), "gFirstReturns"), "1");
  Tick();
  EXPECT_EQ(Run(L(), "__gModalReturn = 'title' PopModal()"), "");
  Tick();
  Tick();
  EXPECT_EQ(manager->GetModalCount(), 0u);
  EXPECT_EQ(Global(L(), "gAnswer"), "title");
  EXPECT_EQ(Global(L(), "gAnswers"), "1");
  EXPECT_EQ(Global(L(), "gFirst"), "value of a");
  EXPECT_EQ(Global(L(), "gFirstReturns"), "1");

  // The same when the closing is a command of the layer itself, run by its
  // own thread, and another thread opens the question in that tick.
  EXPECT_EQ(Run(L(), "gFirst, gFirstReturns, gAnswer, gAnswers = nil, nil, nil, nil"), "");
  manager->QueueCommand(
      "gFirst = DoModal('scripts/a.lua') gFirstReturns = (gFirstReturns or 0) + 1");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  manager->QueueCommand("__gModalReturn = 'value of a' PopModal() gAsker = NewThread() "
                        "gAsker.Start(function() gAnswer = DoModal('scripts/question.lua') end)");
  Tick();  // the layer's level runs the command
  ASSERT_EQ(manager->GetModalCount(), 1u);
  Tick();
  EXPECT_EQ(Global(L(), "gFirst"), "value of a");
  EXPECT_EQ(Run(L(), "__gModalReturn = 'b' PopModal()"), "");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gAnswer"), "b");
  EXPECT_EQ(Global(L(), "gFirst"), "value of a");
  EXPECT_EQ(Global(L(), "gFirstReturns"), "1");
}

// A thread resumed by hand from its DoModal that opens another layer waits
// for that one only: closing both returns its second DoModal once, and its
// later wait is its own. A game whose globals refuse unset names (a strict
// mode) still gets its layers' values.
TEST_F(SceneManagerTest, AWaiterResumedByHandWaitsForItsNewLayerOnlyAndStrictGlobalsGetValues) {
  Put("assets/scripts/a.lua", "");
  EXPECT_EQ(Run(L(), "gA = NewThread() gA.Start(function() DoModal('scripts/a.lua') "
                     "gSecond = DoModal('scripts/a.lua') gReturns = (gReturns or 0) + 1 "
                     "Yield(1000) gLate = true end)"),
            "");
  EXPECT_EQ(Run(L(), "gA.Resume()"), "");
  ASSERT_EQ(manager->GetModalCount(), 2u);
  EXPECT_EQ(Run(L(), "__gModalReturn = 'v' PopAllModals()"), "");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gSecond"), "v");
  EXPECT_EQ(Global(L(), "gReturns"), "1");
  EXPECT_EQ(Global(L(), "gLate"), "nil");

  EXPECT_EQ(
      Run(L(),
          "gB = NewThread() gB.Start(function() gGot = DoModal('scripts/a.lua') gDone = true end) "
          "PopModal() setmetatable(_G, {__index = function(_, k) error('unset ' .. k) end})"),
      "");
  Tick();
  EXPECT_EQ(Run(L(), "setmetatable(_G, nil)"), "");
  EXPECT_EQ(Global(L(), "gDone"), "true");
  EXPECT_EQ(Global(L(), "gGot"), "nil");
}

TEST_F(SceneManagerTest, PopModalByNameRemovesDownToTheTopmostMatch) {
  manager->PushModal(Layer("A"));
  manager->PushModal(Layer("B"));
  manager->PushModal(Layer("B"));
  manager->PushModal(Layer("C"));
  EXPECT_EQ(Run(L(), "PopModal('nothing')"), "");
  EXPECT_EQ(manager->GetModalCount(), 4u);
  EXPECT_EQ(Run(L(), "PopModal('B')"), "");  // the upper B and C
  ASSERT_EQ(manager->GetModalCount(), 2u);
  EXPECT_EQ(manager->GetTopModal()->GetName(), "B");
  EXPECT_EQ(Run(L(), "PopModal(); PopModal(); PopModal(); PopModal('A')"), "");  // more than there are
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

TEST_F(SceneManagerTest, CoveredLayersPauseTheirClocksUnlessToldNotTo) {
  auto steady = Layer("steady");
  steady->SetPauseWhenCovered(false);
  auto pausing = Layer("pausing");
  manager->PushModal(pausing);
  manager->PushModal(steady);
  EXPECT_TRUE(pausing->GetClock().IsPaused());
  EXPECT_FALSE(steady->GetClock().IsPaused());
  manager->PushModal(Layer("top"));
  EXPECT_FALSE(steady->GetClock().IsPaused());
  manager->RemoveModal(TString());
  manager->RemoveModal(TString());
  EXPECT_FALSE(pausing->GetClock().IsPaused());  // on top again
  manager->PushModal(steady);
  manager->PopAllModals();
  EXPECT_TRUE(pausing->GetClock().IsPaused());
  EXPECT_TRUE(steady->GetClock().IsPaused());
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

TEST_F(SceneManagerTest, LookUpsByName) {
  auto named = Layer("overlay");
  manager->PushModal(named);
  manager->PushModal(Layer("top"));
  auto inner = TestWindow::Make("inner", {}, log);
  manager->GetTopModal()->AddChild(inner);
  EXPECT_EQ(manager->FindModalByName("overlay"), manager->GetOverlay());
  EXPECT_EQ(manager->FindModalByName(""), manager->GetTopModal());
  EXPECT_EQ(manager->GetNode("", ""), manager->GetTopModal());
  EXPECT_EQ(manager->GetNode("", "inner"), inner);
  EXPECT_EQ(manager->GetNode("overlay", "inner"), nullptr);
  EXPECT_FALSE(manager->GetNode("missing", ""));

  // Overlay windows: only scene windows, only direct children.
  auto window = TestWindow::Make("hud", {0, 0, 10, 10}, log);
  EXPECT_TRUE(manager->AddOverlayWindow(window));
  EXPECT_FALSE(manager->AddOverlayWindow(V2DNode::CastFrom(VSceneNode::CreateFromFactory(&V2DNode::Create))));
  EXPECT_EQ(manager->GetOverlayWindowByName("hud"), window);
  EXPECT_TRUE(manager->RemoveOverlayWindow(window));
  EXPECT_FALSE(manager->GetOverlayWindowByName("hud"));
}

TEST_F(SceneManagerTest, DrawingPassOrderAndThrottle) {
  auto hidden = Layer("hidden");
  manager->PushModal(Layer("bottom"));
  manager->PushModal(hidden);
  manager->PushModal(Layer("top"));
  hidden->SetVisible(false);
  manager->AddOverlayWindow(TestWindow::Make("hud", {}, log));
  Event(15);
  EXPECT_EQ(log, (Log{"begin", "draw:bottom", "draw:top", "draw:hud", "end"}));

  log.clear();
  manager->SetTopModalOnly(true);
  Event(15);
  EXPECT_EQ(log, (Log{"begin", "draw:top", "draw:hud", "end"}));

  // In the background: at most one drawing per 200 ms.
  log.clear();
  platform.active = false;
  mNow += 100;
  Event(15);
  EXPECT_TRUE(log.empty());
  mNow += 101;
  Event(15);
  EXPECT_FALSE(log.empty());

  // A drawing the throttle held back is not lost with the invalidation
  // that asked for it: the first tick that may draw draws.
  log.clear();
  mNow += 50;
  Event(15);
  EXPECT_TRUE(log.empty());
  Tick();
  EXPECT_TRUE(log.empty()) << "still within 200 ms";
  mNow += 151;
  Tick();
  EXPECT_EQ(log.front(), "begin");
  log.clear();
  mNow += 300;
  Tick();
  EXPECT_TRUE(log.empty()) << "drawn: nothing more is owed";

  // The invalidator marks the screen; the next tick draws.
  log.clear();
  platform.active = true;
  Tick();
  EXPECT_TRUE(log.empty());
  Step(16);
  Tick();
  EXPECT_EQ(log.front(), "begin");

  // A frame the renderer refuses draws nothing.
  log.clear();
  renderer.canDraw = false;
  Event(15);
  EXPECT_EQ(log, (Log{"begin-refused"}));

  // Other event kinds do nothing.
  log.clear();
  for (int type : {2, 3, 4, 10, 14}) Event(type);
  EXPECT_TRUE(log.empty());
}

TEST_F(SceneManagerTest, MouseReachesOverlayThenTopLayerOnly) {
  manager->PushModal(Layer("lower", {0, 0, 100, 100}));
  manager->PushModal(Layer("upper", {50, 0, 100, 100}));
  manager->AddOverlayWindow(TestWindow::Make("hud", {0, 0, 60, 10}, log));
  Event(8, 0, 10, 50);  // over the lower layer only: nothing
  Event(8, 0, 55, 5);   // overlay and upper: the overlay wins
  Event(8, 0, 70, 50);  // the upper layer
  EXPECT_EQ(log, (Log{"hud:5", "hud:2", "hud:6", "upper:5", "upper:2"}));

  // Exclusive nodes and lock-down restrict the top layer.
  log.clear();
  auto top = manager->GetTopModal();
  top->SetLockDown(true);
  Event(8, 0, 71, 50);
  top->SetLockDown(false);
  top->SetLockDown(false);
  EXPECT_FALSE(top->InLockDown());
  Event(8, 0, 72, 50);
  EXPECT_EQ(log, (Log{"upper:6", "upper:5", "upper:2"}));
}

// Handlers that change the stack or the tree in the middle of input and
// drawing: the manager goes on with what is left, without touching freed
// nodes (checked under the sanitizers).
TEST_F(SceneManagerTest, HandlersMayRemoveTheirOwnLayerAndNode) {
  auto layer = Layer("dialog");
  auto window = std::static_pointer_cast<TestWindow>(layer->GetChildren().front());
  manager->PushModal(layer);
  window->onEvent = [this, w = std::weak_ptr<TestWindow>(window)](const VSceneEvent& e) {
    if (e.type != static_cast<int32_t>(SceneEventType::kMouseClick)) return;
    manager->RemoveModal(TString());
    manager->RemoveModal(TString());  // popped twice: nothing more
    // The layer is gone by now: the window has lost its parent.
    if (auto self = w.lock()) {
      EXPECT_FALSE(self->GetParent());
    }
  };
  window->onDraw = [this] { manager->PopAllModals(); };
  layer.reset();
  window.reset();
  Event(5, 0, 10, 10);
  Event(7, 0, 10, 10);
  EXPECT_EQ(manager->GetModalCount(), 0u);
  EXPECT_EQ(log, (Log{"dialog:5", "dialog:2", "dialog:1", "dialog:3", "dialog:4", "dialog:6"}));

  auto drawn = Layer("drawn");
  manager->PushModal(drawn);
  std::static_pointer_cast<TestWindow>(drawn->GetChildren().front())->onDraw = [this] { manager->PopAllModals(); };
  drawn.reset();
  log.clear();
  Event(15);
  EXPECT_EQ(log, (Log{"begin", "draw:drawn", "end"}));
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

// Every press reaches the node under the mouse, whatever the layers did
// just before: pages whose "Next" sits at the same place on each (a click
// closes the page and the next one opens) take every click, 300 ms apart or
// as a double click; so does the layer under one that a click closed, and
// a layer that opened a moment before the press.
TEST_F(SceneManagerTest, EveryPressReachesTheLayerOnTopWhateverTheLayersDid) {
  int pages = 0;
  std::function<void()> openPage = [&] {
    auto page = Layer("page" + std::to_string(++pages));
    std::static_pointer_cast<TestWindow>(page->GetChildren().front())->onEvent =
        [&](const VSceneEvent& e) {
          if (e.type != static_cast<int32_t>(SceneEventType::kMouseClick)) return;
          manager->RemoveModal(TString());
          openPage();
        };
    manager->PushModal(page);
  };
  manager->PushModal(Layer("title"));
  openPage();
  for (int i = 0; i < 8; ++i) {
    Click(10, 10);
    Tick();
    Step(300);
  }
  EXPECT_EQ(pages, 9);
  Click(10, 10);
  Step(120);
  Click(11, 12);  // a double click: two pages
  EXPECT_EQ(pages, 11);

  log.clear();
  manager->RemoveModal(TString());
  Click(10, 10);  // at once, on the title under it
  std::erase(log, "title:8");
  EXPECT_EQ(log, (Log{"title:5", "title:2", "title:1", "title:3", "title:4"}));
  manager->PushModal(Layer("room"));
  Tick();
  log.clear();
  Click(10, 10);  // in the instant the room came
  EXPECT_EQ(log, (Log{"room:5", "room:2", "room:1", "room:3", "room:4"}));
}

TEST_F(SceneManagerTest, HoverAndDownTimesReachTheirNodes) {
  manager->PushModal(Layer("button"));
  Event(8, 0, 10, 10);
  log.clear();
  Step(VSceneManager::kHoverIntervalMs);
  EXPECT_EQ(log, (Log{"button:8"}));
  Event(5, 0, 10, 10);
  log.clear();
  Step(VSceneManager::kHoverIntervalMs);
  EXPECT_EQ(log, (Log{"button:8", "button:9"}));
  // With no node, the updates end.
  Event(9);
  Event(7, 0, 10, 10);
  log.clear();
  Step(VSceneManager::kHoverIntervalMs);
  Step(VSceneManager::kHoverIntervalMs);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(manager->IsUpdating(""));
}

TEST_F(SceneManagerTest, ScenePackageTablesAndSettings) {
  EXPECT_EQ(Run(L(), "assert(scene.SCENE_EVENT.kUserBase == 1000 and scene.SCENE_EVENT.kMouseClick == 4 and "
                     "scene.SCENE_EVENT.kOverlayDraw == 107 and scene.BUTTON.kMiddleButton == 4)"),
            "");
  EXPECT_EQ(Run(L(), "SetConfig('sample_flag', '2'); gOn = IsEnabled('sample_flag'); gText = GetConfig('sample_flag');"
                     "gMissing = GetConfig('nothing')"),
            "");
  EXPECT_EQ(Global(L(), "gOn"), "true");
  EXPECT_EQ(Global(L(), "gText"), "2");
  EXPECT_EQ(Global(L(), "gMissing"), "");
  EXPECT_EQ(settings.GetConfig("sample_flag"), TString("2"));
}

}  // namespace
