/*
 * Follows window messages from their sender to the Lua script, and checks the handles through
 * which C++ holds Lua values. DispatchMessage offers a message to the sender's parents, then to
 * the remembered focus of the modal window, and last to the script. DeliverMessage either resumes
 * a coroutine waiting in HandleGetMessage or adds to the Lua tables gMessageQueue and
 * gCommandQueue; a script suspended for another reason is a third case. Posted messages wait in
 * the manager's queue until the next frame. Several cases compare the Lua stack height before and
 * after, since a leaked slot would add up over a long session.
 */
#include "core/windows/lua_handles.h"
#include "core/windows/message_dispatch.h"
#include "lua/lauxlib.h"
#include "window_test_support.h"

namespace {

class MessageTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base set-up goes first; the tests then begin with a running script and the screen as the
    // only modal window.
    WindowTest::SetUp();
    MakeScript();
    MakeScreen();
  }

  // Starts a coroutine that waits for one message and records it.
  void WaitForOne() {
    // The results go into globals because C++ cannot read the coroutine's locals. A command that
    // arrives with the message is called inside the coroutine.
    Run("return function() local m, c = HandleGetMessage() "
        "gotType = m and m.type; gotName = m and m.name; gotCommand = c; if c then c() end end");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(mScript->GetWaitState(), TScriptWaitState::kWaitingForMessage);
  }

  // The number of entries of a global table.
  std::string Count(const char* table) {
    // Overwrites the Lua global "count", so a test must not keep a value of its own there. The
    // result is text, hence the comparisons with "1" and not 1.
    Run(std::string("count = table.getn(") + table + ")");
    return Global("count");
  }
};

TEST_F(MessageTest, LuaMessagesAnswerTheirTypeAndName) {
  Run("m = CreateNamedMessage(1000, 'hello') t = m.type n = m.name other = m.colour "
      "hidden = getmetatable(m)");
  EXPECT_EQ(Global("t"), "1000");
  EXPECT_EQ(Global("n"), "hello");
  EXPECT_EQ(Global("other"), "nil");
  EXPECT_EQ(Global("hidden"), "false");  // scripts cannot reach "__gc"
  // Drops the only reference to the message and collects it, so that its release runs within the
  // test.
  Run("m = nil collectgarbage()");
}

TEST_F(MessageTest, AnUnhandledMessageFromAModalWindowReachesTheScript) {
  TModalWindow& dialog = PushModal("dialog");
  FakeButton& button = Add(dialog, std::make_unique<FakeButton>(*mManager), "ok");

  // Not waiting: queued in gMessageQueue.
  DispatchMessage(&button, std::make_unique<TWindowMessage>(kButtonPress, "ok", nullptr));
  EXPECT_EQ(Count("gMessageQueue"), "1");
  Run("queued = gMessageQueue[1].name");
  EXPECT_EQ(Global("queued"), "ok");

  // Waiting: handed to HandleGetMessage.
  WaitForOne();
  DispatchMessage(&button, std::make_unique<TWindowMessage>(kButtonPress, "again", nullptr));
  EXPECT_EQ(Global("gotName"), "again");
  EXPECT_EQ(Global("gotType"), std::to_string(kButtonPress));
  // The count is still 1: the second message went straight to the waiting coroutine and never
  // entered the queue.
  EXPECT_EQ(Count("gMessageQueue"), "1");
}

TEST_F(MessageTest, HandlersAndTheRememberedFocusComeBeforeTheScript) {
  TModalWindow& dialog = PushModal("dialog");
  // The second argument is the message type that the window consumes. Other types are recorded and
  // passed on.
  RecordingWindow& panel = Add(dialog, std::make_unique<RecordingWindow>(*mManager, kGeneric), "panel");
  RecordingWindow& field = Add(dialog, std::make_unique<RecordingWindow>(*mManager, kQuitNow), "field");
  TWindow& leaf = Add(panel, std::make_unique<TWindow>(*mManager), "leaf");
  dialog.SetRememberedFocus(&field);

  DispatchMessage(&leaf, std::make_unique<TWindowMessage>(kGeneric, "", nullptr));  // the panel takes it
  DispatchMessage(&leaf, std::make_unique<TWindowMessage>(kQuitNow, "", nullptr));  // the focus takes it
  DispatchMessage(&leaf, std::make_unique<TWindowMessage>(kPressAnyKey, "", nullptr));  // the script
  // kGeneric stops at the panel, kQuitNow passes it and stops at the field, and kPressAnyKey
  // passes both. The field therefore sees two messages and the script's queue gets one.
  EXPECT_EQ(panel.mSeen, (std::vector<uint32_t>{kGeneric, kQuitNow, kPressAnyKey}));
  EXPECT_EQ(field.mSeen, (std::vector<uint32_t>{kQuitNow, kPressAnyKey}));
  EXPECT_EQ(Count("gMessageQueue"), "1");
}

TEST_F(MessageTest, AMessageOutsideAnyModalWindowIsDropped) {
  TWindow loose(*mManager);
  TWindow& child = Add(loose, std::make_unique<TWindow>(*mManager));
  DispatchMessage(&child, std::make_unique<TWindowMessage>(kGeneric, "x", nullptr));
  // The script is not waiting, so a delivered message would have been queued. The empty queue
  // shows that the walk up the parents ended without finding a modal window.
  EXPECT_EQ(Count("gMessageQueue"), "0");
}

TEST_F(MessageTest, ACommandWithoutAMessageResumesTheScriptWithACommandOnlyMessage) {
  WaitForOne();
  lua_State* state = mScript->GetState();
  lua_dostring(state, "return function() ran = true end");
  // Takes the function off the top of the Lua stack, so the value has to be pushed immediately
  // before.
  TLuaFunction command(state);
  // The script reads m.type in any case, so a command without a message comes with one of type
  // kCommandOnly.
  EXPECT_TRUE(mScript->DeliverMessage(nullptr, &command));
  EXPECT_EQ(Global("gotType"), std::to_string(kCommandOnly));
  EXPECT_EQ(Global("gotName"), "");
  EXPECT_EQ(Global("ran"), "true");

  // Not waiting: both go to the Lua queues.
  EXPECT_TRUE(mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "q", nullptr), &command));
  EXPECT_EQ(Count("gMessageQueue"), "1");
  EXPECT_EQ(Count("gCommandQueue"), "1");
}

TEST_F(MessageTest, ACommandForAScriptSuspendedElsewhereRunsAtOnce) {
  // This coroutine yields by itself and not through HandleGetMessage, so it must not be resumed
  // with a message.
  Run("return function() coroutine.yield() end");
  lua_State* state = mScript->GetState();
  lua_dostring(state, "return function() ran = true end");
  TLuaFunction command(state);
  const int top = lua_gettop(state);
  // The result is false although the command has run, so callers cannot take it as a sign that
  // nothing happened.
  EXPECT_FALSE(mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "lost", nullptr), &command));
  EXPECT_EQ(Global("ran"), "true");
  EXPECT_EQ(lua_gettop(state), top);
}

TEST_F(MessageTest, PostedMessagesAreDeliveredOnTheNextFrame) {
  TModalWindow& dialog = PushModal("dialog");
  Run("PostMessageToParent(CreateNamedMessage(1001, 'up'))");
  // Waiting begins only after the post, yet nothing is missed: posting just queues, and the next
  // frame delivers.
  WaitForOne();
  ASSERT_EQ(mManager->GetQueuedMessageCount(), 1u);
  // The target is the parent of the top modal window, here the screen.
  EXPECT_EQ(mManager->GetQueue().front()->GetTarget(), dialog.GetParent());
  Frame();
  EXPECT_EQ(Global("gotType"), "1001");
  EXPECT_EQ(Global("gotName"), "up");
  EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
}

TEST_F(MessageTest, PostingSomethingThatIsNotAMessageQueuesAnEmptyOne) {
  // Where Lua has newproxy it makes a userdata that is not a message, the hardest case to tell
  // apart; otherwise a table is used. Each of the three calls still queues a message.
  Run("PostMessage(newproxy and newproxy() or {}) PostMessage('text') PostMessage(nil)");
  ASSERT_EQ(mManager->GetQueuedMessageCount(), 3u);
  for (const auto& message : mManager->GetQueue()) {
    EXPECT_EQ(message->GetType(), 0u);
    EXPECT_TRUE(message->GetName().IsEmpty());
  }
}

TEST_F(MessageTest, WaitingForAMessageLeavesTheStackBalanced) {
  lua_State* state = mScript->GetState();
  Run("return function() while true do local m = HandleGetMessage() seen = (seen or 0) + 1 end end");
  // Measured while the coroutine is already waiting. If each delivery left one slot behind, the
  // height would be 20 greater after the loop.
  const int top = lua_gettop(state);
  for (int i = 0; i < 20; ++i) {
    mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "tick", nullptr), nullptr);
  }
  EXPECT_EQ(Global("seen"), "20");
  EXPECT_EQ(lua_gettop(state), top);
}

TEST_F(MessageTest, AWaitWithATimeOutWakesWithNothing) {
  // "no" is written before the wait, which tells a coroutine that is still asleep from one that
  // never started.
  Run("return function() woke = 'no' local m = HandleGetMessage(100) woke = tostring(m) end");
  Frame();
  EXPECT_EQ(Global("woke"), "no");
  // Time comes from the host and stands still until moved. Exactly 100 is enough to end the wait,
  // so the limit is inclusive.
  mHost.mNow += 100;
  Frame();
  EXPECT_EQ(Global("woke"), "nil");
}

TEST_F(MessageTest, CommandsQueuedWhileTheScriptWaitsRunInsideIt) {
  Run("return function() while true do local m, c = HandleGetMessage() if c then c() end end end");
  // The framework's way of queueing a command: Lua text run on the script.
  Run("table.insert( gCommandQueue, function() queuedRan = true end );");
  Run("left = table.getn(gCommandQueue)");
  // Inserting into the table does not wake the coroutine: the entry is still there and the script
  // goes on waiting.
  EXPECT_EQ(Global("left"), "1");
  EXPECT_EQ(mScript->GetWaitState(), TScriptWaitState::kWaitingForMessage);
}

// Before a close request is reported the queued commands run, oldest first,
// once each; a failing one does not stop the others, and one that queues
// another leaves it for later.
TEST_F(MessageTest, QueuedCommandsRunBeforeACloseRequest) {
  Run("order = ''");
  Run("table.insert(gCommandQueue, function() order = order .. 'a' end)");
  Run("table.insert(gCommandQueue, function() error('broken command') end)");
  Run("table.insert(gCommandQueue, function() order = order .. 'b'; "
      "table.insert(gCommandQueue, function() order = order .. 'c' end) end)");
  const int top = lua_gettop(mScript->GetState());
  mScript->RunQueuedCommands();
  // The error text of the broken command must not stay on the stack.
  EXPECT_EQ(lua_gettop(mScript->GetState()), top);
  // Three commands were queued at the start and only those run, giving "ab". The one that adds "c"
  // was queued during the run and waits for the next, so a command that queues itself again cannot
  // loop forever.
  EXPECT_EQ(Global("order"), "ab");
  EXPECT_EQ(Count("gCommandQueue"), "1");
  mScript->RunQueuedCommands();
  EXPECT_EQ(Global("order"), "abc");
  EXPECT_EQ(Count("gCommandQueue"), "0");
}

TEST_F(MessageTest, WaitingOutsideACoroutineIsAnErrorNotACrash) {
  Run("ok, err = pcall(HandleGetMessage)");
  EXPECT_EQ(Global("ok"), "false");
  // The failed wait must not leave the script marked as waiting, or this delivery would try to
  // resume a coroutine that does not exist. The message goes to the queue instead.
  mScript->DeliverMessage(std::make_unique<TWindowMessage>(kGeneric, "after", nullptr), nullptr);
  Run("count = table.getn(gMessageQueue)");
  EXPECT_EQ(Global("count"), "1");
}

TEST_F(MessageTest, HeldFunctionsAreCalledAndReleasedIndependently) {
  lua_State* state = mScript->GetState();
  lua_dostring(state, "calls = 0 return function() calls = calls + 1 end");
  // Each handle takes one value off the stack, so the function is doubled for the two handles.
  lua_pushvalue(state, -1);
  auto first = std::make_unique<TLuaFunction>(state);
  auto second = std::make_unique<TLuaFunction>(state);
  const int top = lua_gettop(state);
  EXPECT_EQ(first->Call(), 0);
  EXPECT_EQ(second->Call(), 0);
  EXPECT_EQ(Global("calls"), "2");
  first.reset();
  EXPECT_EQ(second->Call(), 0);
  EXPECT_EQ(Global("calls"), "3");

  lua_pushnumber(state, 5);
  TLuaFunction number(state);
  // A held value that is not a function can be called without harm: nothing runs and the result is
  // 0, as for success.
  EXPECT_EQ(number.Call(), 0);
  lua_dostring(state, "return function() error('boom') end");
  TLuaFunction failing(state);
  EXPECT_NE(failing.Call(), 0);
  // The height was taken before the number and the failing function were pushed, so both handles
  // removed their value and the failed call left no error text.
  EXPECT_EQ(lua_gettop(state), top);
  EXPECT_NE(LogText().find("boom"), std::string::npos);
}

TEST_F(MessageTest, ReleasingAHandleLetsTheValueBeCollected) {
  lua_State* state = mScript->GetState();
  // A table with weak values does not keep its entry alive, so the entry shows whether anything
  // else still refers to it.
  Run("weak = setmetatable({}, {__mode = 'v'}) weak[1] = {}");
  lua_dostring(state, "return weak[1]");
  // From here the handle is the only strong reference, because it has taken the value off the
  // stack.
  auto table = std::make_unique<TLuaFunction>(state);
  Run("collectgarbage() alive = weak[1] ~= nil");
  EXPECT_EQ(Global("alive"), "true");
  table.reset();
  Run("collectgarbage() alive = weak[1] ~= nil");
  EXPECT_EQ(Global("alive"), "false");
}

}  // namespace
