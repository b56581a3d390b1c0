/*
 * Runs Lua snippets against the window library and checks the results by reading globals back as
 * text. A snippet that returns a function starts it as a script that can wait; it goes on when a
 * message is delivered or a Frame runs, so each such test first starts the wait, then wakes it,
 * then looks at the globals. The fixture makes the script and the screen for each test and
 * collects the debug output through a file-wide pointer.
 */
#include "core/platform/gamestate/game_state.h"
#include "core/platform/script/lua_globals.h"
#include "window_test_support.h"

namespace {

// The debug routine is a plain function without a context argument, so it finds the lines of the
// running test through this pointer. Between tests it is null and the output is dropped.
std::vector<std::string>* gDebugLines = nullptr;

void RecordDebugOut(const TString& text) {
  if (gDebugLines != nullptr) gDebugLines->push_back(text.CStr());
}

// The base class makes the host and manager, and this one adds the script and screen that the
// library functions work on.
class LibraryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gDebugLines = &mDebugLines;
    // The routine is in place before the script is made, so output from loading the library would
    // land in the list as well and upset the test that expects one line.
    TScript::SetDebugOutRoutine(RecordDebugOut);
    MakeScript();
    MakeScreen();
  }
  void TearDown() override {
    // The script goes first, while the routine can still take its output. The pointer is cleared
    // last, because the vector it points to dies with the fixture.
    WindowTest::TearDown();
    TScript::SetDebugOutRoutine(nullptr);
    gDebugLines = nullptr;
  }

  std::vector<std::string> mDebugLines;
};

TEST_F(LibraryTest, ConstantsAndValueFunctions) {
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"kCenter", "80000"},
      {"kMax", "160000"},
      {"kPushButtonAlignment", "5"},
      {"kRadioButtonAlignment", "4"},
      {"kModalClosed", "6"},
      {"kSliderPageDown", "12"},
      {"kUserMessageBase", "1000"},
      {"KEYS.kUp", "-128"},
      {"kHiscoreAnonymous", "hiscoreanon"},
      {"table.concat(Color(255, 0, 0), ' ')", "1 0 0 1"},
      {"table.concat(Color(0, 255, 0, 51), ' ')", "0 1 0 0.2"},
      {"table.concat(FColor(1, 0, 0, 0.5), ' ')", "1 0 0 0.5"},
      {"table.concat(FColor(1, 0, 0), ' ')", "1 0 0 1"},
      {"table.concat(DistributeY(1), ' ')", "150"},
  };
  // DistributeY divides this height, so it must be set before the loop: one item in 300 gives 300
  // / 2 = 150. Color scales bytes to the range 0 to 1, so an alpha of 51 becomes 51 / 255 = 0.2,
  // and a missing alpha becomes 1.
  Run("gDialogHeight = 300");
  for (const auto& c : cases) {
    Run(std::string("value = ") + c.expression);
    EXPECT_EQ(Global("value"), c.expected) << c.expression;
  }
  Run("gDialogWidth = 400 value = table.concat(DistributeX(3), ' ')");
  // Three items need four equal gaps, so the step is 400 / 4 = 100. The number of gaps stays
  // behind in the global divisor.
  EXPECT_EQ(Global("value"), "100 200 300");
  EXPECT_EQ(Global("divisor"), "4");
}

TEST_F(LibraryTest, GetTagFollowsTheDefaultStyleAndItsParents) {
  // A tag is looked up in the description itself, then in the default style, then along the
  // parents of that style. A parent field inside the description is not followed, so its size is
  // not found.
  Run("SetDefaultStyle({ colour = 'red', parent = { font = 'serif' } }) "
      "own = GetTag({ colour = 'blue' }, 'colour') styled = GetTag({}, 'colour') inherited = GetTag({}, 'font') "
      "missing = GetTag({}, 'size') notOwnParent = GetTag({ parent = { size = 3 } }, 'size')");
  EXPECT_EQ(Global("own"), "blue");
  EXPECT_EQ(Global("styled"), "red");
  EXPECT_EQ(Global("inherited"), "serif");
  EXPECT_EQ(Global("missing"), "nil");
  EXPECT_EQ(Global("notOwnParent"), "nil");
}

TEST_F(LibraryTest, StylesAndGroupsLastToTheEndOfTheirDescription) {
  // MakeDialog runs its entries in order, and each Record notes which style is current at that
  // moment. AppendStyle links inner to outer as its parent, the style set inside Group ends with
  // the group, and the end of the dialog brings outer back for the last Record.
  Run("outer = {} inner = { x = 1 } seen = {} "
      "function Record() return function() table.insert(seen, gCurrentDefaultStyle == inner and 'inner' or "
      "(gCurrentDefaultStyle == outer and 'outer' or 'other')) end end "
      "SetDefaultStyle(outer) "
      "MakeDialog{ Record(), AppendStyle(inner), Record(), Group{ SetStyle({}), Record() }, Record() } "
      "Record()() "
      "order = table.concat(seen, ' ') parentSet = inner.parent == outer");
  EXPECT_EQ(Global("order"), "outer inner other inner outer");
  EXPECT_EQ(Global("parentSet"), "true");
  Run("BeginGroup()() group = gBeginGroup");
  EXPECT_EQ(Global("group"), "1");
}

TEST_F(LibraryTest, WaitForMessageTakesTheNewestQueuedMessageFirst) {
  // Both messages are queued before the wait begins, so neither call has to stop. They are taken
  // from the end of the table, and no message needs to be delivered.
  Run("table.insert(gMessageQueue, CreateNamedMessage(0, 'older')) "
      "table.insert(gMessageQueue, CreateNamedMessage(0, 'newer')) "
      "return function() first = WaitForMessage().name second = WaitForMessage().name end");
  EXPECT_EQ(Global("first"), "newer");
  EXPECT_EQ(Global("second"), "older");
}

TEST_F(LibraryTest, AfterAWaitTheQueuedCommandRuns) {
  Run("table.insert(gCommandQueue, function() return 'queued' end) "
      "return function() got = WaitForMessage() end");
  // The delivered message wakes the wait, which then empties the command queue and keeps the
  // command's result in gYieldResult. The wait still returns the message itself, as the name "m"
  // shows.
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "m", nullptr), nullptr);
  EXPECT_EQ(Global("gYieldResult"), "queued");
  Run("left = table.getn(gCommandQueue) name = got.name");
  EXPECT_EQ(Global("left"), "0");
  EXPECT_EQ(Global("name"), "m");
}

TEST_F(LibraryTest, WaitForCloseMessageReturnsForAWindowThatClosedEarlier) {
  // The window is already on record as closed, yet the script waits for one wake-up before it
  // looks. Any message will do for that, and the record is used up so that a later wait for the
  // same name does not end early.
  Run("gClosedWindows['abc'] = true return function() WaitForCloseMessage('abc') done = true end");
  EXPECT_EQ(Global("done"), "nil");  // waits for the next wake-up
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "other", nullptr), nullptr);
  EXPECT_EQ(Global("done"), "true");
  Run("record = gClosedWindows['abc']");
  EXPECT_EQ(Global("record"), "nil");

  Run("return function() WaitForCloseMessage('mine') done2 = true end");
  // The closing of another window wakes the script but does not end its wait. It is put on record
  // under its own name, so that a later wait for "theirs" can find it.
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kModalClosed, "theirs", nullptr), nullptr);
  EXPECT_EQ(Global("done2"), "nil");
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kModalClosed, "mine", nullptr), nullptr);
  EXPECT_EQ(Global("done2"), "true");
  Run("theirs = gClosedWindows['theirs']");
  EXPECT_EQ(Global("theirs"), "true");
}

TEST_F(LibraryTest, ADialogRunsUntilItIsClosed) {
  Put("assets/dialog.lua",
      "MakeDialog{ Window{ name = 'panel', x = 10, y = 10, w = 100, h = 50 } }\n"
      "RegisterHotkey('ctrl-q', 'quit')\n");
  BuildAssetIndex();
  // The file is run and the dialog opened within this call; then DoModal waits. The result stays
  // unset until the closing message comes back to the script.
  Run("return function() result = DoModal('dialog.lua') end");
  TModalWindow* dialog = mManager->TopModal();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetName(), TString("dialog.lua"));
  EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 640, 480));
  EXPECT_NE(dialog->FindChild("panel", 1), nullptr);

  Run("CloseWindow('done')");  // runs inside the waiting dialog
  Frame();                     // the close message pops the dialog
  EXPECT_EQ(mManager->TopModal(), mManager->GetScreen());
  EXPECT_EQ(Global("result"), "nil");
  Frame();  // the dialog goes, and its closing ends the wait
  EXPECT_EQ(Global("result"), "done");
  // The answer is cleared once it has been handed over, so the next dialog cannot return this one
  // by mistake.
  Run("left = gReturnValue");
  EXPECT_EQ(Global("left"), "nil");
}

// A game's guard on the window script's globals (a name nobody declared can
// be neither set nor read) governs the game's own code: the values the
// library keeps in globals as it runs (the dialog's answer, the last
// message, the command's result, the spacing of DistributeX, the movie
// flag) are kept past it, and the library's look at an unset one meets no
// guard.
TEST_F(LibraryTest, AGuardOnTheGlobalsLeavesTheLibrarysOwnValuesToIt) {
  Put("assets/dialog.lua",
      "MakeDialog{ Window{ name = 'panel', x = 10, y = 10, w = 100, h = 50 } }\n");
  BuildAssetIndex();
  // Lua consults these two handlers just for names that are absent from the table, so globals the
  // library has already set keep working. The test itself has to use rawset for each new name.
  Run("setmetatable(_G, {"
      "  __newindex = function(t, k) error('no new globals: ' .. tostring(k), 2) end,"
      "  __index = function(t, k) error('no such global: ' .. tostring(k), 2) end })");
  // Read raw: the guard would refuse the test's own look at an unset name.
  const auto kept = [this](const char* name) {
    lua_State* state = mScript->GetState();
    LuaGetGlobal(state, "tostring");
    LuaGetGlobal(state, name);
    lua_call(state, 1, 1);
    const std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
  };
  Run("return function() rawset(_G, 'result', DoModal('dialog.lua')) end");
  ASSERT_NE(mManager->TopModal(), mManager->GetScreen());
  Run("CloseWindow('done')");
  // One frame takes the dialog off the stack, and the next lets its closing reach the waiting
  // script, which then stores the result.
  Frame();
  Frame();
  EXPECT_EQ(kept("result"), "done");
  EXPECT_NE(kept("gLastMessage"), "nil");
  Run("rawset(_G, 'gDialogWidth', 400) rawset(_G, 'spacing', table.concat(DistributeX(3), ' '))");
  EXPECT_EQ(kept("spacing"), "100 200 300");
  EXPECT_EQ(kept("divisor"), "4");
  Run("table.insert(gCommandQueue, function() return 'queued' end) "
      "return function() WaitForMessage() end");
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "m", nullptr), nullptr);
  EXPECT_EQ(kept("gYieldResult"), "queued");
  Run("DisplaySplash('intro.swf', nil, 1000)");
  EXPECT_EQ(kept("inMovie"), "false");
}

TEST_F(LibraryTest, PauseQueuesTheMessagesThatArriveMeanwhile) {
  Run("return function() Pause(100) paused = true end");
  // The message wakes the script before the time is up. Pause puts it in the queue and goes on
  // waiting, so a later WaitForMessage can still get it.
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "meanwhile", nullptr), nullptr);
  EXPECT_EQ(Global("paused"), "nil");
  mHost.mNow += 100;
  Frame();
  EXPECT_EQ(Global("paused"), "true");
  Run("queued = gMessageQueue[1].name");
  EXPECT_EQ(Global("queued"), "meanwhile");

  Run("return function() Pause(100, true) anyKey = true end");
  // With true as the second argument a key press ends the pause. The clock has not been moved
  // here, so the time cannot be the reason.
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kPressAnyKey, "", nullptr), nullptr);
  EXPECT_EQ(Global("anyKey"), "true");
}

TEST_F(LibraryTest, ASplashWithoutMovieOrImageLeavesItsWindow) {
  Run("DisplaySplash('intro.swf', nil, 1000) moving = inMovie depth = GetWindowDepth()");
  EXPECT_EQ(Global("moving"), "false");
  // The depth counts the screen and the splash window above it. Nothing could be shown, but the
  // window stays open and the movie flag is off again.
  EXPECT_EQ(Global("depth"), "2");
}

TEST_F(LibraryTest, SetStateWritesTheGameStateThatTheQueriesRead) {
  // Without a game state the functions exist, read empty values and answer false.
  Run("SetState('level', 3) none = GetState('level') noMute = QueryMuteGame()");
  EXPECT_EQ(Global("none"), "");
  EXPECT_EQ(Global("noMute"), "false");

  // Creating the object is enough for the script functions to find it; nothing is passed to them.
  // It goes out of scope at the end of the test, before TearDown.
  TGameState gameState;
  // Values are kept as text: true becomes "1" and false "0". The numeric key 5 is the same entry
  // as "5", which the C++ side confirms below.
  Run("SetState('mute', true) first = GetState('mute') muted = QueryMuteGame() "
      "SetState(5, false) second = GetState('5') SetState('mute', false) unmuted = QueryMuteGame() "
      "restart = QueryRestartMode() menu = QueryJumpToMenu()");
  EXPECT_EQ(Global("first"), "1");
  EXPECT_EQ(Global("muted"), "true");
  EXPECT_EQ(Global("second"), "0");
  EXPECT_EQ(Global("unmuted"), "false");
  EXPECT_EQ(Global("restart"), "false");
  EXPECT_EQ(Global("menu"), "false");
  EXPECT_EQ(gameState.GetState("5"), "0");
  gameState.SetState("score", "120");
  Run("score = GetState('score')");
  EXPECT_EQ(Global("score"), "120");
}

TEST_F(LibraryTest, SmallWrappers) {
  Run("DisplayDialog({})");
  // An empty description is refused with one line of debug output. The assertion guards the index
  // on the next line.
  ASSERT_EQ(mDebugLines.size(), 1u);
  EXPECT_EQ(mDebugLines[0], "DisplayDialog called with empty script; aborting");

  // SetBitmap on a window that does not exist must not raise an error, or the text after it would
  // stay unset. A leading # makes GetString return the rest as it stands, without a lookup.
  Run("local r = {} SetBitmap('nothing', 'image') text = GetString('#literal')");
  EXPECT_EQ(Global("text"), "literal");
}

}  // namespace
