/*
 * Checks the window system's message handling against the memory backend, along with the key bits,
 * message names and UTF-8 decoding it relies on. Posted and injected messages wait in a queue
 * until a test peeks them, and reach the window's procedure when dispatched; sent messages reach
 * it within the call. RecordingProcedure keeps what arrives, so the tests compare ids, parameters
 * and order. Timers are driven by moving the backend's clock, which lets the timer tests run
 * without real delays.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/window/input_messages.h"
#include "host/window/key_param.h"
#include "window_test_support.h"

namespace host::window {
namespace {

using Ids = std::vector<MessageId>;

// The initialisers run from the low bits up: repeat count, scan code from bit 16, then flags at
// bits 24, 29, 30 and 31. The extended Up case adds 0x1, 0x480000, 0x1000000 and 0x40000000 to
// give 0x41480001.
TEST(KeyParamTest, PacksTheBitsTheKeyTablesRead) {
  struct Case {
    const char* label;
    KeyParam bits;
    std::uint32_t packed;
  } cases[] = {
      {"plain A down", {1, 0x1E, 0, 0, 0, 0}, 0x001E0001},
      {"A up", {1, 0x1E, 0, 0, 1, 1}, 0xC01E0001},
      {"extended Up, auto-repeat", {1, 0x48, 1, 0, 1, 0}, 0x41480001},
      {"Alt+F4 down", {1, 0x3E, 0, 1, 0, 0}, 0x203E0001},
      {"repeat count 3", {3, 0x1C, 1, 0, 1, 0}, 0x411C0003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cast keeps the low 32 bits, so a set bit 31, as in the key-up case, compares equal
    // however it was widened.
    EXPECT_EQ(static_cast<std::uint32_t>(c.bits.Pack()), c.packed);
    EXPECT_EQ(KeyParam::Unpack(static_cast<std::intptr_t>(c.packed)), c.bits);
  }
  // A field wider than its bits is cut, not spilled into the next one.
  KeyParam wide;
  // 0x1FF has nine bits. The ninth would land on bit 24, the extended flag, so that flag must read
  // 0 while the low eight bits stay 0xFF.
  wide.scanCode = 0x1FF;
  EXPECT_EQ(KeyParam::Unpack(wide.Pack()).scanCode, 0xFFu);
  EXPECT_EQ(KeyParam::Unpack(wide.Pack()).extended, 0u);
}

TEST(MessageNamesTest, KeepTheirNumbersAndNames) {
  EXPECT_EQ(static_cast<std::uint32_t>(MessageId::kKeyDown), 0x100u);
  // User messages count up from 0x400, and 100 is 0x64, hence 0x464.
  EXPECT_EQ(static_cast<std::uint32_t>(UserMessage(100)), 0x464u);
  EXPECT_STREQ(MessageName(MessageId::kMouseLeave), "MouseLeave");
  // A user message has no name, which is reported as nullptr and not as an empty string.
  EXPECT_EQ(MessageName(UserMessage(2)), nullptr);
  EXPECT_STREQ(VirtualKeyName(VirtualKey::kNumpad7), "Numpad7");
  EXPECT_EQ(static_cast<int>(VirtualKey::kOem3), 0xC0);
}

// A bad sequence gives one U+FFFD as a whole, not one for each byte, and decoding resumes at the
// first byte that cannot belong to it: E2 82 followed by b gives U+FFFD and b. The surrogate case
// would decode to 0xD800 and the last one to 0x110000. Some literals are split because a hex
// escape would otherwise swallow a following a or b as another digit.
TEST(DecodeUtf8Test, ReplacesWhatIsNotUtf8) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<char32_t> codePoints;
  } cases[] = {
      {"ascii and multi-byte", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', 0xE9, 0x20AC, 0x1F600}},
      {"lone continuation byte", "\x80" "a", {0xFFFD, U'a'}},
      {"truncated at the end", "a\xE2\x82", {U'a', 0xFFFD}},
      {"broken by a new lead", "\xE2\x82" "b", {0xFFFD, U'b'}},
      {"overlong slash", "\xC0\xAF", {0xFFFD}},
      {"encoded surrogate", "\xED\xA0\x80", {0xFFFD}},
      {"above the last code point", "\xF4\x90\x80\x80", {0xFFFD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DecodeUtf8(c.text), c.codePoints);
  }
}

using QueueTest = MemoryWindowTest;

TEST_F(QueueTest, PeekKeepsOrTakesInPostedOrderAndQuitComesLast) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure);
  ASSERT_NE(window, WindowHandle::kNone);
  // Quit is requested before anything is posted, so its arrival after both messages cannot be
  // explained by posting order.
  mSystem->PostQuitMessage(3);
  ASSERT_TRUE(mSystem->PostMessage(window, UserMessage(1), 10, 20));
  ASSERT_TRUE(mSystem->PostMessage(window, UserMessage(2), 0, 0));

  Message m;
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kKeep));
  EXPECT_EQ(m.id, UserMessage(1));
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.id, UserMessage(1));
  EXPECT_EQ(m.window, window);
  EXPECT_EQ(m.wParam, 10u);
  EXPECT_EQ(m.lParam, 20);

  // A filter for quit alone finds it ahead of the posted message.
  const MessageFilter quitOnly{MessageId::kQuit, MessageId::kQuit};
  // Keeping the quit message here matters: it has to be there still for the unfiltered reads
  // below.
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kKeep, quitOnly));
  EXPECT_EQ(m.id, MessageId::kQuit);

  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.id, UserMessage(2));
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.id, MessageId::kQuit);
  // The exit code given to PostQuitMessage travels in wParam. Taking the message clears the
  // request, so the next peek finds nothing.
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_FALSE(mSystem->PostMessage(static_cast<WindowHandle>(999), UserMessage(0), 0, 0));
}

TEST_F(QueueTest, WaitEndsWhenAnotherThreadPostsOrTheTimeRunsOut) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure);
  // With nothing queued the wait runs out and reports false.
  EXPECT_FALSE(mSystem->WaitMessage(5));

  // The post may land before or after the wait begins, and the wait must report true either way.
  // The long limit is only a bound for a failing run.
  std::thread poster([&] { mSystem->PostMessage(window, UserMessage(7), 1, 2); });
  EXPECT_TRUE(mSystem->WaitMessage(10000));
  poster.join();
  // The wait only reports that a message is there; it is still on the queue to be taken.
  const auto messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, UserMessage(7));
}

TEST_F(QueueTest, EachThreadHasItsOwnQueue) {
  RecordingProcedure procedure;
  const WindowHandle mine = MakeWindow(procedure);
  std::atomic<bool> sawMine{false};
  std::atomic<bool> sawQuit{false};
  std::thread other([&] {
    // A quit request belongs to the thread that makes it, so this one must show up in the loop
    // below and not in the main thread's queue.
    mSystem->PostQuitMessage(9);
    Message m;
    while (mSystem->PeekMessage(m, PeekMode::kRemove)) {
      if (m.window == mine) sawMine = true;
      if (m.id == MessageId::kQuit && m.wParam == 9) sawQuit = true;
    }
  });
  // This post may arrive while the other thread is still peeking. It goes to the queue of the
  // thread that created the window, whoever is reading at the time.
  mSystem->PostMessage(mine, UserMessage(0), 0, 0);
  other.join();
  EXPECT_TRUE(sawQuit);
  EXPECT_FALSE(sawMine);
  const auto messages = Drain();
  ASSERT_EQ(messages.size(), 1u);  // our post, and not the other thread's quit
  EXPECT_EQ(messages[0].window, mine);
}

using ProcedureTest = MemoryWindowTest;

TEST_F(ProcedureTest, SendAnswersAtOnceAndDispatchReachesTheProcedure) {
  RecordingProcedure procedure;
  procedure.answer = [](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == UserMessage(100)) return 1;
    return std::nullopt;
  };
  const WindowHandle window = MakeWindow(procedure);
  // Creation calls the procedure before MakeWindow returns, so kCreate is recorded without any
  // pumping.
  EXPECT_EQ(procedure.Ids(), Ids{MessageId::kCreate});
  EXPECT_EQ(mSystem->SendMessage(window, UserMessage(100), 0, 0), 1);
  mSystem->PostMessage(window, UserMessage(100), 4, 5);
  const auto messages = Drain();
  // One message, not two: the one sent above went straight to the procedure and never entered the
  // queue.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(mSystem->DispatchMessage(messages[0]), 1);
  // The three are kCreate, the sent message and the dispatched one, so index 2 must carry the
  // posted 4 and 5.
  ASSERT_EQ(procedure.received.size(), 3u);
  EXPECT_EQ(procedure.received[2].wParam, 4u);
  EXPECT_EQ(procedure.received[2].lParam, 5);
}

TEST_F(ProcedureTest, CloseDestroysUnlessTheProcedureKeepsTheWindow) {
  RecordingProcedure plain;
  const WindowHandle closing = MakeWindow(plain);
  RecordingProcedure keeper;
  keeper.answer = [](const Message& m) -> std::optional<std::intptr_t> {
    // Any value returned here, 0 included, counts as handled and keeps DefaultProcedure from
    // running. For kClose the default is what destroys the window.
    if (m.id == MessageId::kClose) return 0;
    return std::nullopt;
  };
  const WindowHandle kept = MakeWindow(keeper);

  mMemory->Inject(Message{closing, MessageId::kClose, 0, 0, 0});
  mMemory->Inject(Message{kept, MessageId::kClose, 0, 0, 0});
  Pump();
  EXPECT_FALSE(mSystem->IsWindow(closing));
  EXPECT_EQ(plain.Ids(), (Ids{MessageId::kCreate, MessageId::kClose, MessageId::kDestroy}));
  EXPECT_TRUE(mSystem->IsWindow(kept));
  EXPECT_EQ(keeper.Ids(), (Ids{MessageId::kCreate, MessageId::kClose}));

  // Alt+F4 asks to close through the default handling of the system key.
  KeyParam alt;
  alt.altDown = 1;
  alt.scanCode = 0x3E;
  // Pump dispatches only what Drain collected beforehand. The kClose must therefore be sent
  // directly while kSysKeyDown is handled, since a posted one would still be waiting when the ids
  // are compared.
  mMemory->Inject(KeyMessage(kept, VirtualKey::kF4, true, alt));
  Pump();
  EXPECT_EQ(keeper.Ids(), (Ids{MessageId::kCreate, MessageId::kClose, MessageId::kSysKeyDown,
                               MessageId::kClose}));
  EXPECT_TRUE(mSystem->IsWindow(kept));
}

TEST_F(ProcedureTest, DestroyingTakesChildrenPostedMessagesAndStateAlong) {
  RecordingProcedure parentProcedure, childProcedure;
  const WindowHandle parent = MakeWindow(parentProcedure);
  const WindowHandle child = MakeWindow(childProcedure, parent);
  ASSERT_NE(child, WindowHandle::kNone);
  EXPECT_EQ(mSystem->GetParent(child), parent);
  // The child is given focus, capture, a timer and a queued message, so that destroying its parent
  // has something of each kind to clean up.
  mSystem->SetFocus(child);
  mSystem->SetCapture(child);
  mSystem->SetTimer(child, 1, 10);
  mSystem->PostMessage(child, UserMessage(0), 0, 0);

  EXPECT_TRUE(mSystem->DestroyWindow(parent));
  EXPECT_FALSE(mSystem->IsWindow(child));
  EXPECT_EQ(childProcedure.Ids().back(), MessageId::kDestroy);
  EXPECT_EQ(mSystem->GetFocus(), WindowHandle::kNone);
  EXPECT_EQ(mSystem->GetCapture(), WindowHandle::kNone);
  // Ten periods of the 10 ms timer pass. The empty queue shows that both the timer and the message
  // posted to the child are gone.
  mMemory->AdvanceTime(100);
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(mSystem->DestroyWindow(parent));

  // Handles are not reused: the old one still names nothing.
  RecordingProcedure next;
  EXPECT_NE(MakeWindow(next), parent);
  EXPECT_FALSE(mSystem->IsWindow(parent));
  WindowDesc orphan;
  orphan.parent = parent;
  // A parent handle that no longer names a window makes creation fail; the new window does not
  // become a top-level one instead.
  EXPECT_EQ(mSystem->CreateWindow(orphan), WindowHandle::kNone);
}

TEST_F(ProcedureTest, PaintWaitsForAnEmptyQueueAndStaysUntilValidated) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure);
  // The window is invalidated before the post, yet the posted message must come out first. The
  // test peeks by hand because Drain would validate the paint itself.
  mSystem->InvalidateWindow(window);
  mSystem->PostMessage(window, UserMessage(0), 0, 0);
  Message m;
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.id, UserMessage(0));
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.id, MessageId::kPaint);
  ASSERT_TRUE(mSystem->PeekMessage(m, PeekMode::kRemove));
  EXPECT_EQ(m.id, MessageId::kPaint);  // not painted yet
  mSystem->DispatchMessage(m);         // the default handling validates
  EXPECT_FALSE(mSystem->PeekMessage(m, PeekMode::kRemove));
}

// A window that comes on the screen (shown, or restored from the task bar)
// is due a paint before its thread finds the queue empty; showing it again,
// or hiding it, asks for none.
TEST_F(ProcedureTest, AWindowThatComesOnTheScreenIsDueAPaint) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure);
  // Drain validates each paint it takes. Without that a due paint would come back on every peek
  // and the loop would not end; with it, each call counts only what fell due since the last one.
  const auto paints = [&] {
    int count = 0;
    for (const Message& m : Drain()) count += m.id == MessageId::kPaint ? 1 : 0;
    return count;
  };
  EXPECT_EQ(paints(), 0) << "a hidden window";
  mSystem->Show(window, ShowCommand::kShowNormal);
  EXPECT_EQ(paints(), 1) << "shown";
  mSystem->Show(window, ShowCommand::kShow);
  EXPECT_EQ(paints(), 0) << "shown again";
  mSystem->Show(window, ShowCommand::kMinimize);
  EXPECT_EQ(paints(), 0) << "minimised";
  mSystem->Show(window, ShowCommand::kRestore);
  EXPECT_EQ(paints(), 1) << "restored";
  mSystem->Show(window, ShowCommand::kHide);
  EXPECT_EQ(paints(), 0) << "hidden";
}

TEST_F(ProcedureTest, TimersFireOnTheClockUntilKilled) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure);
  // Zero is a valid timer id, and it comes back in the wParam of kTimer.
  ASSERT_TRUE(mSystem->SetTimer(window, 0, 250));
  EXPECT_TRUE(Drain().empty());
  // The clock stops at 249 and then at 250, so a timer that fires one millisecond early or late is
  // caught.
  mMemory->AdvanceTime(249);
  EXPECT_TRUE(Drain().empty());
  mMemory->AdvanceTime(1);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kTimer);
  EXPECT_EQ(messages[0].wParam, 0u);
  // The timer repeats without being set again: a second full period gives exactly one more
  // message.
  mMemory->AdvanceTime(250);
  EXPECT_EQ(Drain().size(), 1u);
  EXPECT_TRUE(mSystem->KillTimer(window, 0));
  // Four periods pass after the kill without a message, and killing the same timer again reports
  // false.
  mMemory->AdvanceTime(1000);
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(mSystem->KillTimer(window, 0));
}

TEST_F(ProcedureTest, CaptureFocusAndActivationTellBothWindows) {
  RecordingProcedure a, b;
  const WindowHandle first = MakeWindow(a);
  const WindowHandle second = MakeWindow(b);

  EXPECT_EQ(mSystem->SetCapture(first), WindowHandle::kNone);
  EXPECT_EQ(mMemory->CaptureWindow(), first);
  // SetCapture returns the previous holder, and that window is told through lParam who took the
  // capture. A plain release sends 0 there, as no window takes over.
  EXPECT_EQ(mSystem->SetCapture(second), first);
  ASSERT_EQ(a.received.back().id, MessageId::kCaptureChanged);
  EXPECT_EQ(a.received.back().lParam, static_cast<std::intptr_t>(second));
  EXPECT_TRUE(mSystem->ReleaseCapture());
  ASSERT_EQ(b.received.back().id, MessageId::kCaptureChanged);
  EXPECT_EQ(b.received.back().lParam, 0);
  // The backend has to follow as well, not just the window system's own record.
  EXPECT_EQ(mMemory->CaptureWindow(), WindowHandle::kNone);

  mSystem->SetFocus(first);
  EXPECT_EQ(mSystem->SetFocus(second), first);
  EXPECT_EQ(a.received.back().id, MessageId::kKillFocus);
  EXPECT_EQ(b.received.back().id, MessageId::kSetFocus);
  // The window gaining focus learns from wParam which one lost it.
  EXPECT_EQ(b.received.back().wParam, static_cast<std::uintptr_t>(first));

  EXPECT_TRUE(mSystem->SetForegroundWindow(first));
  EXPECT_EQ(mSystem->GetForegroundWindow(), first);
  EXPECT_EQ(mSystem->GetActiveWindow(), first);
  EXPECT_EQ(mMemory->State(first)->raised, 1);
  mSystem->SetActiveWindow(second);
  // These checks look at the last message received, so an extra message sent after the activation
  // change would fail them.
  EXPECT_EQ(a.received.back().id, MessageId::kActivate);
  EXPECT_EQ(a.received.back().wParam, static_cast<std::uintptr_t>(ActivateKind::kInactive));
  EXPECT_EQ(b.received.back().wParam, static_cast<std::uintptr_t>(ActivateKind::kActive));
}

}  // namespace
}  // namespace host::window
