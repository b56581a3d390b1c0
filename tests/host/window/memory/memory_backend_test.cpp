/*
 * Drives the in-memory window backend as a game would and checks what comes out. Each backend test
 * injects input or calls the system, then takes the queued messages with Drain, or has them
 * dispatched with Pump, and compares them with hand-worked values. Two kinds of state are told
 * apart: key state changes when a message is taken from the queue, while the foreground window
 * changes as soon as activation is injected. The fixture's window is shared by all steps of one
 * test, so later steps build on earlier ones. The factory test at the end checks how environment
 * variables pick the backend.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "../window_test_support.h"
#include "host/window/input_messages.h"
#include "host/window/key_param.h"
#include "host/window/factory/window_system_factory.h"
#include "support/scoped_env.h"

namespace host::window {
namespace {

using Ids = std::vector<MessageId>;

class MemoryBackendTest : public MemoryWindowTest {
 protected:
  // The window is made in the constructor's body, when mProcedure has already been constructed and
  // can be handed over as its procedure.
  MemoryBackendTest() { mWindow = MakeWindow(mProcedure); }
  RecordingProcedure mProcedure;
  WindowHandle mWindow = WindowHandle::kNone;
};

// The expected lParam values are built from bit fields: the repeat count in the low 16 bits, the
// scan code from bit 16, Alt in bit 29, "was down" in bit 30 and "released" in bit 31. So
// 0x402A0001 is count 1, scan code 0x2A, already down.
TEST_F(MemoryBackendTest, KeysArriveWithTheirBitsAndSetTheKeyState) {
  KeyParam plain;
  plain.scanCode = 0x2A;
  KeyParam alt;
  alt.altDown = 1;
  alt.scanCode = 0x1C;
  KeyParam repeat;
  repeat.previousDown = 1;
  repeat.scanCode = 0x2A;

  // The release case passes the same alt bits as its press, yet expects 0xE01C0001: KeyMessage
  // itself adds bits 30 and 31 for a key going up. The F10 case passes a default KeyParam, whose
  // repeat count is already 1.
  struct Case {
    const char* label;
    Message input;
    MessageId id;
    std::uint32_t lParam;
  } cases[] = {
      {"Shift down", KeyMessage(mWindow, VirtualKey::kShift, true, plain), MessageId::kKeyDown,
       0x002A0001},
      {"Shift held", KeyMessage(mWindow, VirtualKey::kShift, true, repeat), MessageId::kKeyDown,
       0x402A0001},
      {"Alt+Enter", KeyMessage(mWindow, VirtualKey::kReturn, true, alt), MessageId::kSysKeyDown,
       0x201C0001},
      {"Alt+Enter released", KeyMessage(mWindow, VirtualKey::kReturn, false, alt),
       MessageId::kSysKeyUp, 0xE01C0001},
      {"F10 alone is a system key", KeyMessage(mWindow, VirtualKey::kF10, true, {}),
       MessageId::kSysKeyDown, 0x00000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mMemory->Inject(c.input);
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, c.id);
    // The cast keeps the low 32 bits, so a value with bit 31 set, such as 0xE01C0001, compares
    // equal whether or not it was sign-extended in the wider lParam.
    EXPECT_EQ(static_cast<std::uint32_t>(messages[0].lParam), c.lParam);
    EXPECT_EQ(messages[0].wParam, c.input.wParam);
  }
  // Shift was pressed twice above and not released, while Enter was both pressed and released.
  EXPECT_TRUE(mSystem->IsKeyDown(VirtualKey::kShift));
  EXPECT_FALSE(mSystem->IsKeyDown(VirtualKey::kReturn));

  // The state follows the queue: a key still waiting does not count yet.
  mMemory->Inject(KeyMessage(mWindow, VirtualKey::kShift, false, plain));
  EXPECT_TRUE(mSystem->IsKeyDown(VirtualKey::kShift));
  Drain();
  EXPECT_FALSE(mSystem->IsKeyDown(VirtualKey::kShift));

  // The right-hand keys move the generic key too; presses toggle.
  mMemory->Inject(KeyMessage(mWindow, VirtualKey::kRightControl, true, {}));
  mMemory->Inject(KeyMessage(mWindow, VirtualKey::kCapital, true, {}));
  mMemory->Inject(KeyMessage(mWindow, VirtualKey::kCapital, false, {}));
  Drain();
  EXPECT_TRUE(mSystem->IsKeyDown(VirtualKey::kControl));
  // The low bit is the toggle and the high bit means "down". One press and release of Caps Lock
  // leaves the toggle on and the key up, hence exactly 1.
  EXPECT_EQ(mSystem->GetKeyState(VirtualKey::kCapital), 1);
  mMemory->Inject(KeyMessage(mWindow, VirtualKey::kCapital, true, {}));
  Drain();
  // The second press turns the toggle off while the key is held: 0xFF80 is -128 as a signed 16-bit
  // number, negative for "down" and with a clear low bit.
  EXPECT_EQ(mSystem->GetKeyState(VirtualKey::kCapital), static_cast<std::int16_t>(0xFF80));
}

TEST_F(MemoryBackendTest, CharactersComeAsUtf16UnitsWithSurrogatePairsSplit) {
  // The UTF-8 text holds four characters of one, two, four and four bytes. The last two lie above
  // U+FFFF and need two units each: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give
  // 0xD83D and whose lower ten bits 0x200 give 0xDE00. U+10348 likewise gives 0xD800 and 0xDF48,
  // the first high surrogate.
  mMemory->Inject(CharacterMessages(mWindow, "a\xC3\xA9\xF0\x9F\x98\x80\xF0\x90\x8D\x88"));
  std::vector<std::uintptr_t> units;
  for (const Message& m : Drain()) {
    EXPECT_EQ(m.id, MessageId::kChar);
    units.push_back(m.wParam);
  }
  EXPECT_EQ(units, (std::vector<std::uintptr_t>{0x61, 0xE9, 0xD83D, 0xDE00, 0xD800, 0xDF48}));
}

TEST_F(MemoryBackendTest, MouseMessagesCarryPositionKeysAndWheelDelta) {
  const std::uint32_t shiftLeft = MouseKeyFlag::kLeftButton | MouseKeyFlag::kShift;
  // A negative x must survive packing into 16 bits: LowHalf has to read it back as -5, not 65531.
  // Such positions occur when the pointer is left of the window.
  mMemory->Inject(MouseMessage(mWindow, MessageId::kMouseMove, -5, 700, 0));
  mMemory->Inject(MouseMessage(mWindow, MessageId::kLeftButtonDown, 10, 20, shiftLeft));
  mMemory->Inject(WheelMessage(mWindow, -2, 10, 20, MouseKeyFlag::kControl | MouseKeyFlag::kShift));
  mMemory->Inject(ExtraButtonMessage(mWindow, 2, true, 1, 2, 0));
  const auto messages = Drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(LowHalf(messages[0].lParam), -5);
  EXPECT_EQ(HighHalf(messages[0].lParam), 700);
  EXPECT_EQ(messages[1].wParam, shiftLeft);
  EXPECT_TRUE(mSystem->IsKeyDown(VirtualKey::kLeftButton));
  EXPECT_EQ(messages[2].id, MessageId::kMouseWheel);
  // Two notches towards the user make -2 * 120 = -240 in the high half of wParam. The low half
  // holds the key flags, Control 0x08 and Shift 0x04, together 0x0C.
  EXPECT_EQ(HighHalf(static_cast<std::intptr_t>(messages[2].wParam)), -240);
  EXPECT_EQ(LowHalf(static_cast<std::intptr_t>(messages[2].wParam)), 0x0C);
  EXPECT_EQ(messages[3].id, MessageId::kExtraButtonDown);
  // The extra buttons share one message id, so the high half of wParam tells which one it was.
  EXPECT_EQ(HighHalf(static_cast<std::intptr_t>(messages[3].wParam)), 2);
  EXPECT_TRUE(mSystem->IsKeyDown(VirtualKey::kExtraButton2));
}

TEST_F(MemoryBackendTest, PointerOverAWindowShowsItsCursorUnlessTheProcedureSetsOne) {
  CursorImage image;
  image.width = 2;
  image.height = 1;
  image.hotX = 1;
  // One ARGB value per pixel, so a 2 by 1 image needs exactly two. Dropping one below makes the
  // size and the data disagree, and creation must be refused.
  image.argb = {0xFFFF0000u, 0x00000000u};
  const CursorHandle hand = mSystem->CreateCursor(image);
  ASSERT_NE(hand, CursorHandle::kNone);
  ASSERT_NE(mMemory->CursorImageOf(hand), nullptr);
  EXPECT_EQ(mMemory->CursorImageOf(hand)->argb, image.argb);
  image.argb.pop_back();
  EXPECT_EQ(mSystem->CreateCursor(image), CursorHandle::kNone);  // pixels missing

  mSystem->SetWindowCursor(mWindow, hand);
  mMemory->Inject(MouseMessage(mWindow, MessageId::kMouseMove, 1, 1, 0));
  Drain();
  EXPECT_EQ(mMemory->CurrentCursor(), hand);
  // The question about the cursor goes to the window procedure while Drain takes the move from the
  // queue. Its low half says which part of the window the pointer is over.
  ASSERT_EQ(mProcedure.received.back().id, MessageId::kSetCursor);
  EXPECT_EQ(LowHalf(mProcedure.received.back().lParam), static_cast<int>(HitTest::kClient));

  // A nonzero answer to kSetCursor says that the procedure has dealt with the cursor, so the
  // window's own cursor must not be applied.
  mProcedure.answer = [](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == MessageId::kSetCursor) return 1;
    return std::nullopt;
  };
  // Clears the cursor left by the first move. Without this, the hand could still be showing from
  // before and the check would tell nothing about the second move.
  mSystem->SetCursor(CursorHandle::kNone);
  mMemory->Inject(MouseMessage(mWindow, MessageId::kMouseMove, 2, 1, 0));
  Drain();
  EXPECT_EQ(mMemory->CurrentCursor(), CursorHandle::kNone);

  mSystem->ShowCursor(false);
  EXPECT_FALSE(mMemory->CursorVisible());
  mSystem->DestroyCursor(hand);
  EXPECT_EQ(mMemory->CursorImageOf(hand), nullptr);
}

TEST_F(MemoryBackendTest, LeaveAndHoverComeOnceAndOnlyWhenTracked) {
  // Not over the window: asking for leave answers at once.
  EXPECT_TRUE(mSystem->TrackMouse(mWindow, static_cast<std::uint32_t>(MouseTracking::kLeave)));
  // The request made with the pointer outside is used up by this answer, which is why the leave
  // injected further down counts as untracked.
  EXPECT_EQ(Drain().back().id, MessageId::kMouseLeave);

  mMemory->Inject(MouseMessage(mWindow, MessageId::kMouseMove, 5, 5, 0));
  Drain();
  mMemory->Inject(Message{mWindow, MessageId::kMouseLeave, 0, 0, 0});  // untracked: dropped
  EXPECT_TRUE(Drain().empty());

  mMemory->Inject(MouseMessage(mWindow, MessageId::kMouseMove, 6, 5, 0));
  Drain();
  mSystem->TrackMouse(mWindow, MouseTracking::kHover | MouseTracking::kLeave);
  // Stops one millisecond short of the hover time, so that the next single millisecond must be the
  // one that brings the message.
  mMemory->AdvanceTime(kHoverTimeMs - 1);
  EXPECT_TRUE(Drain().empty());
  mMemory->AdvanceTime(1);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kMouseHover);
  // The hover reports where the pointer rests, x = 6 from the last move.
  EXPECT_EQ(LowHalf(messages[0].lParam), 6);
  mMemory->AdvanceTime(kHoverTimeMs * 3);
  EXPECT_TRUE(Drain().empty());  // once per request
  // Asked again while the pointer rests: the next hover comes a hover time
  // later, not at once (a loop that re-asks on every hover still idles).
  mSystem->TrackMouse(mWindow, static_cast<std::uint32_t>(MouseTracking::kHover));
  EXPECT_TRUE(Drain().empty());
  mMemory->AdvanceTime(kHoverTimeMs);
  messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kMouseHover);

  // The leave request made together with the first hover still stands: neither the hover nor the
  // later request for hover alone cancelled it. The first of these two leaves uses it up and the
  // second is dropped.
  mMemory->Inject(Message{mWindow, MessageId::kMouseLeave, 0, 0, 0});
  mMemory->Inject(Message{mWindow, MessageId::kMouseLeave, 0, 0, 0});
  messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kMouseLeave);
}

TEST_F(MemoryBackendTest, ActivationMinimiseAndRestoreArriveAsMessages) {
  mMemory->Inject(ActivationMessages(mWindow, true));
  // Read before any Drain: the foreground window follows the injection at once, unlike the key
  // state, which waits for the queue.
  EXPECT_EQ(mSystem->GetForegroundWindow(), mWindow);
  mMemory->Inject(ActivationMessages(mWindow, false));
  EXPECT_EQ(mSystem->GetForegroundWindow(), WindowHandle::kNone);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].id, MessageId::kActivateApp);
  EXPECT_EQ(messages[0].wParam, 1u);
  // Each activation change queues two messages, so index 2 opens the second pair, the one for
  // losing the focus.
  EXPECT_EQ(messages[2].wParam, 0u);

  // The rectangle is left, top, right, bottom: 650 - 10 = 640 wide and 500 - 20 = 480 high. The
  // client area has the same size, so this backend's window has no frame. The Drain after it
  // removes the messages of the move, which would upset the counts below.
  ASSERT_TRUE(mSystem->SetPlacement(mWindow, {10, 20, 650, 500}));
  Drain();
  ASSERT_TRUE(mSystem->Show(mWindow, ShowCommand::kMinimize));
  EXPECT_TRUE(mSystem->IsMinimized(mWindow));
  messages = Drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, MessageId::kSize);
  EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(SizeKind::kMinimized));
  EXPECT_EQ(messages[1].id, MessageId::kWindowPosChanged);
  EXPECT_EQ(messages[1].lParam, 0);  // no size: hidden

  mSystem->Show(mWindow, ShowCommand::kRestore);
  EXPECT_FALSE(mSystem->IsMinimized(mWindow));
  messages = Drain();
  ASSERT_EQ(messages.size(), 3u);
  // The paint request comes after the size and position messages, so a game that handles them in
  // order already knows its size when it draws.
  EXPECT_EQ(messages[2].id, MessageId::kPaint) << "back on the screen";
  EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(SizeKind::kRestored));
  EXPECT_EQ(LowHalf(messages[0].lParam), 640);
  EXPECT_EQ(HighHalf(messages[0].lParam), 480);
  EXPECT_EQ(LowHalf(static_cast<std::intptr_t>(messages[1].wParam)), 10);
  EXPECT_EQ(HighHalf(static_cast<std::intptr_t>(messages[1].wParam)), 20);
  EXPECT_EQ(mSystem->GetClientRect(mWindow), (Rect{0, 0, 640, 480}));
}

// As on a desktop, a window that appears gets the user's input; showing it
// again, or a minimised one, does not activate it again.
TEST_F(MemoryBackendTest, AWindowThatAppearsBecomesTheForegroundWindow) {
  EXPECT_EQ(mSystem->GetForegroundWindow(), WindowHandle::kNone);
  mSystem->Show(mWindow, ShowCommand::kShowNormal);
  EXPECT_EQ(mSystem->GetForegroundWindow(), mWindow);
  auto messages = Drain();
  // Showing alone brings both the activation pair and a paint. The second Show, on a window
  // already visible, must queue nothing.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].id, MessageId::kActivateApp);
  EXPECT_EQ(messages[1].id, MessageId::kActivate);
  EXPECT_EQ(messages[2].id, MessageId::kPaint);
  mSystem->Show(mWindow, ShowCommand::kShow);
  EXPECT_TRUE(Drain().empty());

  RecordingProcedure other;
  const WindowHandle minimised = MakeWindow(other);
  mSystem->Show(minimised, ShowCommand::kMinimize);
  EXPECT_EQ(mSystem->GetForegroundWindow(), mWindow);
}

TEST_F(MemoryBackendTest, TitleClipboardAndMessageBoxesAreRecorded) {
  EXPECT_EQ(mMemory->State(mWindow)->title, "game");
  EXPECT_TRUE(mSystem->SetTitle(mWindow, "Caf\xC3\xA9"));
  EXPECT_EQ(mMemory->State(mWindow)->title, "Caf\xC3\xA9");
  EXPECT_EQ(mSystem->GetTitle(mWindow), "Caf\xC3\xA9");

  EXPECT_FALSE(mSystem->HasClipboardText());
  EXPECT_EQ(mSystem->GetClipboardText(), "");
  EXPECT_TRUE(mSystem->SetClipboardText("\xE2\x82\xAC 5"));
  EXPECT_EQ(mMemory->Clipboard(), std::optional<std::string>("\xE2\x82\xAC 5"));
  mMemory->SetExternalClipboard("from elsewhere");
  EXPECT_EQ(mSystem->GetClipboardText(), "from elsewhere");
  // The lock stops writing only: the failed call leaves the earlier text in place, and it can
  // still be read.
  mMemory->SetClipboardLocked(true);
  EXPECT_FALSE(mSystem->SetClipboardText("x"));
  EXPECT_EQ(mSystem->GetClipboardText(), "from elsewhere");

  // No answer has been queued for this box, so the OK button's result comes back. The next box
  // returns the answer queued for it instead.
  const MessageBoxStyle warning{MessageBoxButtons::kOk, MessageBoxIcon::kExclamation};
  EXPECT_EQ(mSystem->ShowMessageBox(mWindow, "Low memory", "Reconfiguring", warning),
            MessageBoxResult::kOk);
  mMemory->QueueMessageBoxAnswer(MessageBoxResult::kNo);
  EXPECT_EQ(mSystem->ShowMessageBox(WindowHandle::kNone, "Again?", "Error",
                                    {MessageBoxButtons::kYesNo, MessageBoxIcon::kError}),
            MessageBoxResult::kNo);
  ASSERT_EQ(mMemory->MessageBoxes().size(), 2u);
  // The text comes before the caption in ShowMessageBox, so the caption is the third argument.
  EXPECT_EQ(mMemory->MessageBoxes()[0].caption, "Reconfiguring");
  EXPECT_EQ(mMemory->MessageBoxes()[0].style.icon, MessageBoxIcon::kExclamation);
  EXPECT_EQ(mMemory->MessageBoxes()[1].owner, WindowHandle::kNone);
}

TEST_F(MemoryBackendTest, HostWindowRecordsWhatTheGameSendsAndPostsToItsChild) {
  MemoryHostWindow& host = mMemory->CreateHostWindow();
  EXPECT_EQ(mSystem->AttachHostWindow(0), WindowHandle::kNone);
  // Zero and an id that belongs to no host window are both refused, while attaching the same id
  // twice gives the same handle.
  EXPECT_EQ(mSystem->AttachHostWindow(host.NativeId() + 1), WindowHandle::kNone);
  const WindowHandle hostHandle = mSystem->AttachHostWindow(host.NativeId());
  ASSERT_NE(hostHandle, WindowHandle::kNone);
  EXPECT_EQ(mSystem->AttachHostWindow(host.NativeId()), hostHandle);
  EXPECT_TRUE(mSystem->IsHostWindow(hostHandle));
  EXPECT_EQ(mSystem->GetClientRect(hostHandle), (Rect{0, 0, 800, 600}));
  host.SetClientSize(960, 720);
  EXPECT_EQ(mSystem->GetClientRect(hostHandle), (Rect{0, 0, 960, 720}));

  RecordingProcedure game;
  const WindowHandle child = MakeWindow(game, hostHandle);
  ASSERT_NE(child, WindowHandle::kNone);
  EXPECT_EQ(host.Child(), child);
  EXPECT_EQ(mSystem->GetParent(child), hostHandle);
  EXPECT_EQ(mMemory->State(child)->hostParent, host.NativeId());

  EXPECT_TRUE(mSystem->PostMessage(hostHandle, UserMessage(0), 0x65726F63, 0x00000001));
  EXPECT_EQ(mSystem->SendMessage(hostHandle, UserMessage(2), 7, -1), 0);
  // Posted and sent messages land in one list in the order of the calls, with a negative lParam
  // kept as it was.
  const std::vector<MemoryHostWindow::Received> expected{
      {UserMessage(0), 0x65726F63, 0x00000001}, {UserMessage(2), 7, -1}};
  EXPECT_EQ(host.Messages(), expected);
  EXPECT_TRUE(Drain().empty());  // nothing of it stays in the game's queue

  // The way back goes through the queue, so the child's procedure sees the message only once Pump
  // dispatches it.
  EXPECT_TRUE(mMemory->PostFromHost(host.NativeId(), UserMessage(0), 4, 0));
  Pump();
  ASSERT_EQ(game.received.back().id, UserMessage(0));
  EXPECT_EQ(game.received.back().wParam, 4u);

  host.Close();
  // Closing ends the host's handle, but the MemoryHostWindow object can still be asked. The child
  // is not destroyed with its host: it needs its own DestroyWindow, which then clears
  // host.Child().
  EXPECT_FALSE(mSystem->IsWindow(hostHandle));
  EXPECT_EQ(mSystem->GetClientRect(hostHandle), Rect{});
  EXPECT_FALSE(mMemory->PostFromHost(host.NativeId(), UserMessage(0), 4, 0));
  EXPECT_TRUE(mSystem->DestroyWindow(child));
  EXPECT_EQ(host.Child(), WindowHandle::kNone);
}

using test_support::ScopedEnv;

// Each block sets up its own environment, with nullptr for a variable that must not be set. The
// first has to clear both display variables, since either could point to a desktop; the others
// name the backend outright.
TEST(WindowSystemFactoryTest, MemoryWithoutADisplayOrWhenForced) {
  {
    ScopedEnv backend(kBackendVariable, nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(ChooseBackend(), BackendKind::kMemory);
  }
  {
    ScopedEnv backend(kBackendVariable, "memory");
    ScopedEnv display("DISPLAY", ":0");
    EXPECT_EQ(ChooseBackend(), BackendKind::kMemory);
    auto system = CreateWindowSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_STREQ(system->BackendName(), "memory");
  }
  {
    ScopedEnv backend(kBackendVariable, "sdl");
    ScopedEnv display("DISPLAY", nullptr);
    // Only the choice is checked here: creating the SDL system could fail on a machine without a
    // display.
    EXPECT_EQ(ChooseBackend(), BackendKind::kSdl);
  }
}

}  // namespace
}  // namespace host::window
