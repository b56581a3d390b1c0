// The game's flow end to end: the sample game's scripts run from the scene
// manager's command queue with the core object and the scene controller,
// open a layer declared in a scene file and get its value back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/platform/log/content_error.h"
#include "framework/core/binding/script.h"
#include "framework/particles/particle_assembly.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/scene_assembly.h"
#include "framework/widgets/widgets_assembly.h"
#include "scene_manager_fixture.h"
#include "support/allocated_bytes.h"
#include "support/temp_folder.h"

namespace {

std::string SampleFile(const std::string& name) {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SceneFlowTest : public SceneManagerTest {
 protected:
  void SetUp() override {
    SceneManagerTest::SetUp();
    for (const char* name : {"scripts/mainloop.lua", "scenes/title.lua",
                             "scripts/menu/menu_style.lua", "scenes/garden.lua"})
      Put(std::string("assets/") + name, SampleFile(name));
    hadex = std::make_unique<Hadex>(platform, *manager, nullptr);
    // The scene's controller, node types and effects, as the game has them.
    scene = AssembleScene(*manager, mTasks);
    VSceneController& controller = scene->Controller();
    // Buttons queue their commands through the core's main script.
    sceneContext = std::make_shared<VSceneContext>();
    sceneContext->core = hadex.get();
    sceneContext->input = &manager->Input();
    controller.SetSceneContext(sceneContext);
    AssembleWidgets(controller, *manager, sceneContext);
    // The garden declares particle nodes; without a renderer they make no systems.
    AssembleParticles(TSettingsStore::Global(), *sceneContext, scene->NodeTypes());
  }
  void TearDown() override {
    scene.reset();
    hadex.reset();
    SceneManagerTest::TearDown();
  }
  // The sample's notes without its once-a-second timer lines.
  std::string Notes() {
    EXPECT_EQ(Run(L(),
                  "local kept = {}\n"
                  "for _, note in ipairs(sample.events) do\n"
                  "  if not string.find(note, '^timer ') then table.insert(kept, note) end\n"
                  "end\n"
                  "gNotes = table.concat(kept, '|')"),
              "");
    return Global(L(), "gNotes");
  }

  std::unique_ptr<Hadex> hadex;
  std::unique_ptr<VSceneServices> scene;
  std::shared_ptr<VSceneContext> sceneContext;
};

TEST_F(SceneFlowTest, MainLoopOpensTheTitleSceneAndGetsItsValue) {
  manager->RunScript("scripts/mainloop.lua");
  EXPECT_EQ(platform.mode.width, 800);
  EXPECT_FALSE(platform.mode.fullScreen);
  ASSERT_EQ(manager->GetModalCount(), 1u);
  const auto title = manager->GetTopModal();
  EXPECT_EQ(title->GetName(), "title");  // read from the scene file
  EXPECT_FALSE(title->GetPauseWhenCovered());
  EXPECT_EQ(Notes(), "scene manager started|main loop|title shown");

  // The title's "Garden" button (400, 355) closes it: its command runs from
  // the title's command queue on the next tick. The title shows at the
  // first tick, and the player clicks a moment after.
  Tick();
  Event(8, 0, 400, 355);
  Event(5, 0, 400, 355);
  Event(7, 0, 400, 355);
  for (int i = 0; i < 3; ++i) Tick();
  // The garden follows the title.
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(manager->GetTopModal()->GetName(), "garden");
  EXPECT_EQ(Notes(), "scene manager started|main loop|title shown|title closed: play|garden shown");
}

TEST_F(SceneFlowTest, DialogsDeclareIntoTheirLayerAndScriptsFindIt) {
  manager->QueueCommand("gAnswer = DisplayDialog({ name = 'ask', pause = false })");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(manager->GetTopModal()->GetName(), "ask");
  EXPECT_EQ(Run(L(), "local top = scene.GetTopModal() assert(top.GetName() == 'ask') "
                     "assert(scene.FindModalByName('ask') == top and scene.GetNode('', '') == top) "
                     "assert(scene.FindModalByName('overlay') ~= nil and scene.GetNode('nothing', '') == nil) "
                     "top.SetLockDown(true) assert(top.InLockDown()) top.SetLockDown(false)"),
            "");
  manager->QueueCommand("__gModalReturn = 'yes' PopModal('ask') PopModal('ask')");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gAnswer"), "yes");
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

TEST_F(SceneFlowTest, InputListenersFromLua) {
  auto layer = Layer("layer", {80, 40, 200, 200});
  manager->PushModal(layer);
  auto window = layer->GetChildren().front();
  window->PushToLua(L());
  lua_setglobal(L(), "gWindow");
  ASSERT_EQ(Run(L(), "gSeen = '' gListener = gWindow.AddInputListener(function(node, code, pos) "
                     "if node == gWindow then gSeen = gSeen .. code .. '@' .. pos.x .. ' ' end end)"),
            "");
  EXPECT_NE(Run(L(), "gWindow.AddInputListener(1)").find("expected 'funciton'."), std::string::npos);
  Event(8, 0, 100, 50);
  EXPECT_EQ(Global(L(), "gSeen"), "5@100 2@100 ");
  EXPECT_EQ(Run(L(), "assert(gWindow.RemoveSceneListener(gListener)) assert(not gWindow.RemoveSceneListener(gListener))"),
            "");
  EXPECT_EQ(window->ListenerCount(), 0u);
}

// A scene file that fails, as it compiles or as it runs, leaves no empty
// layer to wait on: the error is named once with the file and line, the
// layer goes, and DoModal answers no value so that the caller goes on.
TEST_F(SceneFlowTest, ASceneThatCannotOpenClosesAndItsCallerGoesOn) {
  const struct {
    const char* text;
    const char* reported;
  } cases[] = {
      {"MakeScene{\n  x = = 1,\n}\n", "scenes/broken.lua:2: unexpected symbol"},
      {"MakeScene{ name = 'broken', Window2D{ name = 'w' } }\nlocal t\nt.x = 1\n",
       "scenes/broken.lua:3: attempt to index"},
  };
  for (const auto& c : cases) {
    ForgetContentErrors();
    Put("assets/scenes/broken.lua", c.text);
    Run(L(), "gAfter = nil gValue = 0");
    testing::internal::CaptureStderr();
    manager->QueueCommand("gValue = DoModal('scenes/broken.lua'); gAfter = true");
    Tick();
    Tick();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find(c.reported), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_EQ(manager->GetModalCount(), 0u) << c.text;
    EXPECT_EQ(Global(L(), "gAfter"), "true") << c.text;
    EXPECT_EQ(Global(L(), "gValue"), "nil") << c.text;
  }
}

// Opening a scene that fails and closing it again leaves nothing behind,
// also when a script opens failing scenes in a loop that never yields (no
// tick, no pass of the task list comes between): after a thousand failed
// opens, a third of each kind (a scene whose shared style script does not compile,
// one whose style fails as it runs, and one that fails after its nodes, a
// scripted object with its own Lua state among them, were made) the layers,
// the command threads and the program's allocations, Lua's among them, are
// where they were.
TEST_F(SceneFlowTest, AThousandFailedOpensLeaveTheMemoryWhereItWas) {
  scene->JoinChain(*hadex);
  sceneContext->platform = &platform;
  Put("assets/scripts/menu/menu_style.lua", "menu_style = {\n  button = = 1,\n}\n");
  Put("assets/scripts/menu/run_style.lua", "local t\nt.x = 1\n");
  Put("assets/scenes/runs.lua",
      "dofile('scripts/menu/run_style.lua')\nMakeScene{ name = 'runs' }\n");
  Put("assets/scripts/walker.lua", "function Walk() while true do Yield(10) end end\n");
  Put("assets/scenes/late.lua",
      "MakeScene{ name = 'late', pause = false, Window2D{ name = 'w', x = 0, y = 0, w = 800, h = "
      "600,\n"
      "  SpriteObject{ name = 'walker', include = 'scripts/walker.lua', play = 'Walk' },\n"
      "  SpriteButton{ name = 'b', x = 10, y = 10, w = 50, h = 20, label = '#Back',\n"
      "    command = function() end },\n"
      "  SpriteText{ name = 't', x = 10, y = 40, w = 200, h = 20, label = '#A line' } } }\n"
      "local broken\nbroken.x = 1\n");
  // One command of the base level: `times` rounds of three failed opens,
  // each answering no value.
  const auto openFailing = [&](int times) {
    manager->QueueCommand(TString::Format(
        "local function count(...) return arg.n end\n"
        "for i = 1, %d do\n"
        "  for _, path in ipairs({ 'scenes/title.lua', 'scenes/runs.lua', 'scenes/late.lua' }) do\n"
        "    if count(DoModal(path)) == 0 then gFailed = gFailed + 1 end\n"
        "  end\n"
        "end",
        times));
    Tick();
  };
  struct Measure {
    size_t allocated, threads, layers;
  };
  const auto measure = [&] {
    lua_setgcthreshold(L(), 0);  // a full collection
    std::vector<std::shared_ptr<VScript>> threads;
    manager->GetScript()->GetThreads(threads);
    return Measure{test_support::AllocatedBytes(), threads.size(), manager->GetModalCount()};
  };
  ASSERT_EQ(Run(L(), "gFailed = 0"), "");
  testing::internal::CaptureStderr();
  openFailing(10);  // what is made once: caches, interned names, the errors named
  const Measure before = measure();
  openFailing(334);
  const Measure after = measure();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Global(L(), "gFailed"), "1032");
  EXPECT_EQ(after.layers, 0u);
  EXPECT_EQ(after.threads, before.threads);
  // Less than 8 bytes for each open.
  EXPECT_LT(after.allocated, before.allocated + 8000)
      << "allocations grew by " << after.allocated - before.allocated << " bytes";
  // Each fault is named once however often it is met.
  EXPECT_EQ(test_support::CountOccurrences(errors, "scripts/menu/menu_style.lua:2:"), 1) << errors;
  EXPECT_EQ(test_support::CountOccurrences(errors, "scripts/menu/run_style.lua:2:"), 1) << errors;
  EXPECT_EQ(test_support::CountOccurrences(errors, "scenes/late.lua:7:"), 1) << errors;
}

// DoModal on a scene that cannot open answers no value at all (a layer that
// closes answers one, nil when it left none): the reason is named once on
// standard error, with the file and line. The sample's command loop refuses
// a screen of its own that shows no window (an empty file) the same way,
// with the file named as the place.
TEST_F(SceneFlowTest, ASceneThatCannotOpenAnswersNoValueAndNamesTheReason) {
  Put("assets/scenes/broken.lua", "MakeScene{ name = 'broken' }\nlocal t\nt.x = 1\n");
  Put("assets/scripts/broken_layer.lua", "error('no layer today')\n");
  Put("assets/scenes/empty.lua", "");
  Put("assets/scenes/bare.lua", "MakeScene{ name = 'bare' }\n");
  // As the game names the errors of layers' scripts.
  manager->SetScriptErrorReporter(
      [](const TString& error, const TString& file) { ReportLuaError(error, file); });
  testing::internal::CaptureStderr();
  manager->QueueCommand("local function count(...) return arg.n end "
                        "gAnswers = '' "
                        "for _, path in ipairs({ 'scenes/broken.lua', 'scripts/broken_layer.lua', "
                        "                        'scenes/empty.lua', 'scenes/bare.lua' }) do "
                        "  gAnswers = gAnswers .. count(DoModal(path)) "
                        "end");
  Tick();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Global(L(), "gAnswers"), "0000");
  const std::string reasons[] = {
      "scenes/broken.lua:3: attempt to index local `t' (a nil value)",
      "scripts/broken_layer.lua:1: no layer today",
      "scenes/empty.lua: the file makes no scene (it declares no window to show)",
      "scenes/bare.lua: the file makes no scene (it declares no window to show)"};
  for (const std::string& reason : reasons)
    EXPECT_EQ(test_support::CountOccurrences(errors, reason), 1) << reason << "\n" << errors;
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

// A game whose scene manager script defines no _DisplayDialog (only games
// that open dialog layers need it) hears so once from DisplayDialog, at the
// caller's line, not as a call of nil somewhere unknown; the caller goes on.
TEST_F(SceneFlowTest, DisplayDialogWithoutItsStartFunctionSaysWhatIsMissingAndWhere) {
  ForgetContentErrors();
  Put("assets/scripts/ask.lua",
      "_DisplayDialog = nil\nDisplayDialog{ name = 'ask' }\ngAfter = 'went on'\n");
  manager->SetScriptErrorReporter(
      [](const TString& error, const TString& file) { ReportLuaError(error, file); });
  testing::internal::CaptureStderr();
  // Called from Lua (not through dofile), as a command may wait.
  manager->QueueCommand("local ask = loadfile('scripts/ask.lua') ask() ask()");
  Tick();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test_support::CountOccurrences(
                errors, "scripts/ask.lua:2: the layer cannot open: the game has no function "
                        "'_DisplayDialog' to start it (scripts/scenemanager.lua defines it)"),
            1)
      << errors;
  EXPECT_EQ(errors.find("nil value"), std::string::npos) << errors;
  EXPECT_EQ(Global(L(), "gAfter"), "went on");
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

// A scene file that makes no window still runs: its layer stays up as the
// file left it (an input blocker during a cut-scene, a layer that a timer,
// a thread or MakeDialog fills later) and DoModal waits until it closes. A
// file that declared nothing at all is named once, as a warning.
TEST_F(SceneFlowTest, ASceneWithoutAWindowStaysUpAndItsCallerWaits) {
  // A command loop that runs scene files as they are (the sample's refuses
  // its own screens without a window).
  ASSERT_EQ(Run(L(), "function _RunScript(path) scene.DoLuaString(scene.GetTopModal(), "
                     "'dofile(' .. string.format('%q', path) .. ')') end"),
            "");
  Put("assets/scenes/blank.lua", "MakeScene{ name = 'blank' }\n");
  Put("assets/scenes/empty.lua", "");
  testing::internal::CaptureStderr();
  manager->QueueCommand(
      "hadex.StartTimer(100, function() __gModalReturn = 'cut-scene over' PopModal('blank') "
      "return false end) "
      "gBlank, gBlankWhy = DoModal('scenes/blank.lua') gAfterBlank = true");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(manager->GetTopModal()->GetName(), "blank");
  Tick();
  EXPECT_EQ(Global(L(), "gAfterBlank"), "nil");
  Step(200);
  EXPECT_EQ(manager->GetModalCount(), 0u);
  Tick();
  EXPECT_EQ(Global(L(), "gAfterBlank"), "true");
  EXPECT_EQ(Global(L(), "gBlank"), "cut-scene over");
  EXPECT_EQ(Global(L(), "gBlankWhy"), "nil");

  for (int round = 0; round < 2; ++round) {
    manager->QueueCommand(
        "gEmpty, gEmptyWhy = 1, 2 gEmpty, gEmptyWhy = DoModal('scenes/empty.lua')");
    Tick();
    EXPECT_EQ(manager->GetModalCount(), 1u);
    EXPECT_EQ(Global(L(), "gEmpty"), "1");
    EXPECT_EQ(Run(L(), "__gModalReturn = 'closed' PopModal()"), "");
    Tick();
    EXPECT_EQ(Global(L(), "gEmpty"), "closed");
    EXPECT_EQ(Global(L(), "gEmptyWhy"), "nil");
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors,
            "scenes/empty.lua: warning: the file makes no scene (it never calls MakeScene)\n");
}

// Functions called from Lua with arguments they cannot take raise errors in
// their own words: inside the language's frame "bad argument #<n> to
// `<function>' (<words>)" where they raise an argument error, as they are
// where they raise a plain error; the bound function names itself however
// it is called.
TEST_F(SceneFlowTest, ArgumentErrorsSayWhatTheirFunctionsSay) {
  sceneContext->platform = &platform;  // scripted objects run on its task list
  Put("assets/scripts/object.lua", "function Spin() end\n");
  ASSERT_EQ(
      Run(L(), "gRoot = scene.CreateNode('Sprite') "
               "gMesh = scene.CreateNode('MeshSprite') "
               "scene.DoLuaString(gRoot, \"MakeScene{ SpriteObject{ name = 'object', include = "
               "'scripts/object.lua' } }\") gObject = gRoot.FindNodeByName('object')"),
      "");
  // A declaration's error, caught where the declaration runs.
  const auto declared = [](const std::string& declaration) {
    return "scene.DoLuaString(gRoot, 'MakeScene{ function() gOk, gError = pcall(" + declaration +
           ") end }') error(gError, 0)";
  };
  const struct {
    std::string code;
    const char* error;
  } cases[] = {
      {"scene.InjectCommand({})",
       "bad argument #1 to `InjectCommand' (expected 'string' or 'function')"},
      {"local f = scene.InjectCommand f(true)",
       "bad argument #1 to `InjectCommand' (expected 'string' or 'function')"},
      {"scene.InjectCommand('gCount = ')",
       "Failed to inject command string into queue. The text does not compile: [string \"gCount = "
       "\"]:1: unexpected symbol near `<eof>'"},
      {"gRoot.FindNodeByName({})",
       "bad argument #1 to `FindNodeByName' ('FindNodeByName'. Expected 'string' [,'number'].)"},
      {"gRoot.ForEachChild(5)", "bad argument #1 to `ForEachChild' (Expected 'function')"},
      {"gRoot.AddInputListener(5)", "bad argument #1 to `AddInputListener' (expected 'funciton'.)"},
      {"gRoot.Init('x')", "bad argument #1 to `Init' (bad argument. expected 'table'.)"},
      {"local ok, e = pcall(gRoot.Init) error(e, 0)",
       "bad argument #1 to `Init' (bad argument. expected 'table'.)"},
      {declared("Sprite(5)"),
       "bad argument #1 to `DoDCHook' (Invalid Parameters to Node Creator. Expected 'table.)"},
      {"scene.Group(5)", "bad argument #1 to `Group' (bad argument to 'Group'. Expected 'table'.)"},
      {"scene.SaveNodeToString({})",
       "bad argument #1 to `SaveNodeToString' (Object is not a 'VSceneNode'.)"},
      {"gObject.DoThread(1, 'f')",
       "bad argument #1 to `DoThread' (bad argument to DoThread. Expected 'string, string, ...')"},
      {"gObject.DoThread('t', 2)",
       "bad argument #1 to `DoThread' (bad argument to DoThread. Expected 'string, string, ...')"},
      {"gObject.Play({})", "bad argument #1 to `Play' (expected string)"},
      {declared("SceneFade(5)"), "bad argument #1 to `DoDCHook' (Invalid parameter for Sprite "
                                 "Effect Creator. Expected 'table'.)"},
      {"effect.WaitForEffect(0)",
       "bad argument #1 to `WaitForEffect' (argument is not a VSpriteEffect or effect ID)"},
      {"gMesh.GetVertex('a')",
       "bad argument #1 to `GetVertex' (expected 'table' or 'number,number')"},
      {"gMesh.GetVertex(-1, 0)",
       "bad argument #1 to `GetVertex' (expected 'table' or 'number,number')"},
      {"package.load({})", "bad argument #1 to `load' (bad argument)"},
      {"package.unload()", "bad argument #1 to `unload' (bad argument)"},
      {"DoModal({})", "bad argument to 'DoModal', Expected 'string'."},
      {"SwapToModal({})", "bad argument to 'SwapToModal', Expected 'string'."},
      {"DisplayDialog('x')", "bad argument to 'DisplayDialog'. Expected 'table'."},
      {"MakeDialog(1)", "Invalid parameters to 'MakeDialog'. Expected 'table'."},
      {"hadex.StartTimer('soon')",
       "Invalid parameters to 'StartTimer'. Expected 'number, function'."},
      {"hadex.EndTimer('x')", "Invalid parameter to 'EndTimer'. Expected 'number'."},
      {"pcall(5)", "Invalid parameter to 'pcall'. Expected 'function'"},
      {"gRoot.AddSceneEffect(5)",
       "Invalid parameters to 'AddSceneEffect'. Expected ( 'effect' ) or ( 'string', 'table' ) or "
       "( 'table' )"},
      {"effect.CreateEffect('SceneGlow')",
       "Bad Arguments to 'Create Effect'. Expected 'table' or 'string, table'."},
  };
  for (const auto& c : cases) {
    const std::string error = Run(L(), c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n" << error;
  }
}

// A sprite declared in a scene file with an update delay is called every
// delay of its layer's clock from the moment it is made, and its times
// count from then: the layer's clock starts at 0, which is a time like any
// other.
TEST_F(SceneFlowTest, ADeclaredSpritesUpdateRunsEveryDelayFromItsStart) {
  Put("assets/scenes/updating.lua",
      "gCalls = {} "
      "MakeScene{ name = 'updating', Window2D{ name = 'w', x = 0, y = 0, w = 100, h = 100, "
      "  UISprite{ name = 's', update_delay = 50, onupdate = function(self, now, last, start) "
      "    table.insert(gCalls, start .. '/' .. last) return true end } } }");
  sceneContext->platform = &platform;  // where the sprite's updates join the task list
  manager->QueueCommand("DoModal('scenes/updating.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  for (int i = 0; i < 40; ++i) {
    Step(10);
    Tick();
  }
  ASSERT_EQ(Run(L(), "gText = table.concat(gCalls, ' ')"), "") << LogText();
  EXPECT_EQ(Global(L(), "gText"), "50/50 100/50 150/50 200/50 250/50 300/50 350/50 400/50")
      << LogText();
}

// What a screen's script gets wrong is said where the author looks: a node
// declared straight into the layer (which takes scene windows only) is
// named with its declaration's line, however it reaches the layer, and an
// onupdate that raises an error is called no more, its error naming the
// ending, as a timer's does (also one that took its own node out of the
// scene before it failed).
TEST_F(SceneFlowTest, RefusedDeclarationsAndFailingUpdatesAreSaid) {
  Put("assets/scenes/faults.lua",
      "MakeScene{ name = 'faults',\n"
      "  Sprite{ name = 'loose' },\n"
      "  Window2D{ name = 'w', x = 0, y = 0, w = 100, h = 100,\n"
      "    UISprite{ name = 'gear', update_delay = 50, onupdate = function()\n"
      "      gTurns = (gTurns or 0) + 1 error('the gear slipped') end },\n"
      "    UISprite{ name = 'spring', update_delay = 50, onupdate = function(self)\n"
      "      self.GetParent().RemoveChild(self) error('the spring left') end } } }\n"
      "scene.GetTopModal().Init{ Sprite{ name = 'late' } }\n");
  sceneContext->platform = &platform;
  testing::internal::CaptureStderr();
  manager->QueueCommand("DoModal('scenes/faults.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  // The tick lets go of the nodes the declarations kept, as the game's does:
  // a node is then held by its parent alone.
  TPlatformEvent tick;
  tick.type = PlatformEventType::kTick;
  scene->Controller().HandleMessage(tick);
  for (int i = 0; i < 20; ++i) {
    Step(10);
    Tick();
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  for (const char* said :
       {"scenes/faults.lua:2: the Sprite 'loose' is not declared: a layer takes only scene windows",
        "scenes/faults.lua:8: the Sprite 'late' is not declared: a layer takes only scene windows",
        "scenes/faults.lua:5: the gear slipped (onupdate of 'gear' ended)",
        "scenes/faults.lua:7: the spring left (onupdate of 'spring' ended)"})
    EXPECT_EQ(test_support::CountOccurrences(printed, said), 1) << said << "\n" << printed;
  EXPECT_EQ(Global(L(), "gTurns"), "1");
  EXPECT_EQ(manager->GetTopModal()->GetChildren().size(), 1u);
}

// A sprite that a scene script makes with scene.CreateNode and then puts
// into its window runs on the layer's clock as a declared one does: its
// first call comes one delay after it was made, with the layer's times.
TEST_F(SceneFlowTest, ASpriteMadeByAScriptUpdatesOnItsLayersClock) {
  Put("assets/scenes/made.lua",
      "gCalls = {} "
      "MakeScene{ name = 'made', Window2D{ name = 'w', x = 0, y = 0, w = 100, h = 100 } } "
      "local window = scene.GetNode('made', 'w') "
      "gMade = window.GetTime() "
      "local sprite = scene.CreateNode('UISprite', { name = 's', update_delay = 50, "
      "  onupdate = function(self, now, last, start) "
      "    table.insert(gCalls, (now - gMade) .. '/' .. (self.GetTime() - now) .. '/' .. start) "
      "    return true end }) "
      "window.AddChild(sprite)");
  sceneContext->platform = &platform;
  Step(700);  // the platform's time is well ahead of the layer's
  manager->QueueCommand("DoModal('scenes/made.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  for (int i = 0; i < 15; ++i) {
    Step(10);
    Tick();
  }
  ASSERT_EQ(Run(L(), "gText = table.concat(gCalls, ' ')"), "") << LogText();
  EXPECT_EQ(Global(L(), "gText"), "50/0/50 100/0/100 150/0/150") << LogText();
}

// A button's command of the main state reaches the command loop's
// _InjectCommand as the button's own function, which the loop may keep,
// compare or drop.
TEST_F(SceneFlowTest, AButtonsCommandReachesInjectCommandAsItsOwnFunction) {
  Put("assets/scenes/button.lua",
      "gCommand = function() gRan = (gRan or 0) + 1 end\n"
      "MakeScene{ name = 'b', Window2D{ name = 'w', x = 0, y = 0, w = 100, h = 100, "
      "  SpriteButton{ name = 'ok', x = 50, y = 50, w = 40, h = 40, command = gCommand } } }");
  manager->QueueCommand("DoModal('scenes/button.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  ASSERT_EQ(Run(L(), "local queue = _InjectCommand\n"
                     "function _InjectCommand(command) gGiven = command queue(command) end"),
            "");
  Click(50, 50);
  Tick();
  EXPECT_EQ(Run(L(), "assert(gGiven == gCommand, 'given ' .. tostring(gGiven)) assert(gRan == 1)"),
            "");
}

// Turning a window's hit testing on under a resting mouse finds the window
// at the next tick: the core replays the mouse position.
TEST_F(SceneFlowTest, SetHitTestOnAWindowReplaysTheMousePosition) {
  Put("assets/scenes/hits.lua",
      "MakeScene{ name = 'hits', Window2D{ name = 'w', x = 0, y = 0, w = 100, h = 100, "
      "  hittestself = false, hittestchildren = false } }");
  manager->QueueCommand("DoModal('scenes/hits.lua')");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  ASSERT_EQ(
      Run(L(), "gWindow = scene.GetNode('hits', 'w') gSeen = '' "
               "gWindow.AddInputListener(function(node, code) gSeen = gSeen .. code .. ' ' end)"),
      "");
  const auto send = [&](PlatformEventType type, int16_t x = 0, int16_t y = 0) {
    TPlatformEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    hadex->HandleMessage(event);
  };
  send(PlatformEventType::kMouseMove, 50, 50);
  send(PlatformEventType::kTick);
  EXPECT_EQ(Global(L(), "gSeen"), "");  // not picked
  ASSERT_EQ(Run(L(), "gWindow.SetHitTest(true, false)"), "");
  send(PlatformEventType::kTick);
  EXPECT_EQ(Global(L(), "gSeen"), "5 2 ");  // entered and moved over, without a real move
  ASSERT_EQ(Run(L(), "gWindow.SetHitTest(true, false)"), "");  // no change: no replay
  send(PlatformEventType::kTick);
  EXPECT_EQ(Global(L(), "gSeen"), "5 2 ");
}

}  // namespace

namespace {

// A quit script that compiles but fails as it runs cannot answer the close
// request: its error is named once and the request ends the game (exit
// code 0) as it does without the script, at once or when a script that
// waited first fails later. One that returns leaves the game to go on, and
// the game's own end stays its own.
TEST_F(SceneFlowTest, AQuitScriptThatFailsAsItRunsLetsTheCloseRequestEndTheGame) {
  manager->SetScriptErrorReporter(
      [](const TString& error, const TString& file) { ReportLuaError(error, file); });
  const auto close = [&] {
    TPlatformEvent event;
    event.type = PlatformEventType::kCloseRequest;
    hadex->HandleMessage(event);
  };
  const struct {
    const char* label;
    const char* text;
    uint32_t waits;  // ms before it fails
    int exits;
  } cases[] = {
      {"fails at once", "local player = nil\nplayer.save()\n", 0, 1},
      {"fails after a wait", "Yield(100)\nlocal player = nil\nplayer.save()\n", 100, 1},
      {"returns", "gAsked = (gAsked or 0) + 1\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetContentErrors();
    platform.exitCodes.clear();
    Put("assets/scripts/quit.lua", c.text);
    testing::internal::CaptureStderr();
    close();
    EXPECT_EQ(platform.exitCodes.size(), c.waits == 0 ? static_cast<size_t>(c.exits) : 0u);
    if (c.waits != 0) {
      Step(c.waits);
      Tick();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(platform.exitCodes.size(), static_cast<size_t>(c.exits)) << errors;
    if (c.exits == 0) {
      EXPECT_EQ(errors, "");
      continue;
    }
    EXPECT_EQ(platform.exitCodes[0], 0);
    const int line = c.waits == 0 ? 2 : 3;
    EXPECT_EQ(test_support::CountOccurrences(
                  errors, "scripts/quit.lua:" + std::to_string(line) + ": attempt to index local `player'"),
              1)
        << errors;
    EXPECT_EQ(test_support::CountOccurrences(
                  errors, "\"scripts/quit.lua\" failed: the close request ends the game"),
              1)
        << errors;
  }
  EXPECT_EQ(Global(L(), "gAsked"), "1");
}

// However a coroutine is resumed after it waited (by its own timer, by the
// tick after the layer it opened closed, by an effect's end), an error it
// raises then is named once with its file and line, on standard error and
// in the log, as one raised before it waited is; and the level whose command
// failed runs its next command on a new thread.
TEST_F(SceneFlowTest, AnErrorAfterAWaitIsNamedOnceWhateverResumedTheThread) {
  manager->SetScriptErrorReporter(
      [](const TString& error, const TString& file) { ReportLuaError(error, file); });
  sceneContext->platform = &platform;  // object scripts run on its task list
  TSettingsStore::Global().SetConfig("vlua_traceback", "1");  // as the game has it
  Put("assets/scenes/still.lua",
      "MakeScene{ name = 'still', Window2D{ name = 'w', x = 0, y = 0, w = 10, h = 10 } }\n");
  const std::string failsAfterAWait = "Yield(50)\nlocal t = nil\nt.x = 1\n";
  const auto openLayer = [&] {
    manager->QueueCommand("DoModal('scenes/still.lua')");
    Tick();
    ASSERT_EQ(manager->GetModalCount(), 1u);
  };
  const auto runInObject = [&](const char* file, const char* then) {
    ASSERT_EQ(Run(L(), std::string("gRoot = scene.CreateNode('Sprite') "
                                    "scene.DoLuaString(gRoot, \"MakeScene{ SpriteObject{ name = "
                                    "'object', include = 'scripts/") +
                           file + "' } }\") gObject = gRoot.FindNodeByName('object') " + then),
              "");
  };
  // Ticks resume the base level's thread whatever it waits for: the timed
  // cases step the task list alone.
  const auto afterItsWait = [&] { Step(50); };
  const auto afterTheEffectsEnd = [&] {
    TPlatformEvent tick;
    tick.type = PlatformEventType::kTick;
    scene->Effects().HandleMessage(tick);  // the effect nothing holds ends
  };
  const struct {
    const char* label;
    const char* file;  // under scripts/
    std::string text;
    int line;  // of the error
    std::function<void()> start;
    std::function<void()> resume;
  } cases[] = {
      {"a command of the base level", "base_command.lua", failsAfterAWait, 3,
       [&] { manager->RunScript("scripts/base_command.lua"); }, afterItsWait},
      {"a command of a layer", "layer_command.lua", failsAfterAWait, 3,
       [&] {
         openLayer();
         manager->RunScript("scripts/layer_command.lua");
       },
       afterItsWait},
      {"a layer's command after the layer it opened closed", "after_modal.lua",
       "DoModal('scenes/still.lua')\n" + failsAfterAWait, 4,
       [&] {
         openLayer();
         manager->RunScript("scripts/after_modal.lua");
         ASSERT_EQ(manager->GetModalCount(), 2u);
         manager->RemoveModal(TString());
         Tick();  // DoModal returns; the command waits in Yield
       },
       afterItsWait},
      {"a thread of NewThread", "new_thread.lua", failsAfterAWait, 3,
       [&] { ASSERT_EQ(Run(L(), "NewThread().Start(loadfile('scripts/new_thread.lua'))"), ""); },
       afterItsWait},
      {"a thread waiting for an effect", "effect_wait.lua",
       "local fade = effect.CreateEffect({ type = 'SceneFade', time = 500 })\n"
       "fade.Wait()\nlocal t = nil\nt.x = 1\n",
       4, [&] { ASSERT_EQ(Run(L(), "NewThread().Start(loadfile('scripts/effect_wait.lua'))"), ""); },
       afterTheEffectsEnd},
      {"an object's own thread", "object_thread.lua",
       "function Fail()\n  Yield(50)\n  local t = nil\n  t.x = 1\nend\n", 4,
       [&] { runInObject("object_thread.lua", "gObject.DoThread('t', 'Fail')"); }, afterItsWait},
      {"an object script's own coroutine", "object_coroutine.lua",
       "return function()\n  Yield(50)\n  local t = nil\n  t.x = 1\nend\n", 4,
       [&] { runInObject("object_coroutine.lua", ""); }, afterItsWait},
  };
  int commandsRun = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Put(std::string("assets/scripts/") + c.file, c.text);
    const std::string error =
        std::string("scripts/") + c.file + ":" + std::to_string(c.line) + ": attempt to index local `t'";
    testing::internal::CaptureStderr();
    c.start();
    const std::string before = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before, "");  // it waits
    testing::internal::CaptureStderr();
    c.resume();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test_support::CountOccurrences(errors, error), 1) << errors;
    const std::string log = LogText();
    EXPECT_EQ(test_support::CountOccurrences(log, error), 1) << log;
    // The level whose command failed takes its next command on a new thread.
    ++commandsRun;
    manager->QueueCommand(TString::Format("gCommands = %d", commandsRun));
    Tick();
    EXPECT_EQ(Global(L(), "gCommands"), std::to_string(commandsRun));
    manager->PopAllModals();
    Tick();
  }
}

}  // namespace
