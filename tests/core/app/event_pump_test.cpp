/*
 * Feeds simulated window messages to the platform's event pump and checks the engine events that
 * come out. Injected messages wait in the queue until the pump is asked for events, while
 * SendMessage reaches the window at once and changes state that a later call reports. Time is the
 * backend's simulated clock, so delays are stepped over, not waited for. Shift, activation and the
 * click guard are remembered between messages, so the order of the steps within a test matters.
 */
#include <memory>
#include <gtest/gtest.h>

#include "core/platform/events/engine_keys.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/task.h"
#include "pump_fixture.h"

namespace {

using host::window::KeyMessage;
using host::window::KeyParam;
using host::window::Message;
using host::window::MessageId;
using host::window::MouseKeyFlag;
using host::window::VirtualKey;
using T = PlatformEventType;

// Events carry the code unsigned, so a negative engine code wraps: -128 becomes 0xFFFFFF80.
std::uint32_t Code(std::int32_t engineCode) { return static_cast<std::uint32_t>(engineCode); }

TEST(EngineKeys, TranslationTable) {
  struct Case {
    VirtualKey key;
    std::int32_t code;
  } cases[] = {
      {VirtualKey::kUp, -128},     {VirtualKey::kNext, -122},   {VirtualKey::kDelete, -1},
      {VirtualKey::kNumpad7, '7'}, {VirtualKey::kSeparator, 10}, {VirtualKey::kOem7, '\''},
      {VirtualKey::kHome, 36},     {VirtualKey::kEnd, 35},       {VirtualKey::kReturn, 13},
      {VirtualKey::kA, 'A'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateVirtualKey(static_cast<std::uint32_t>(c.key)), c.code)
        << host::window::VirtualKeyName(c.key);
  // Shift is bit 1 and Control bit 2, so both together give 3.
  EXPECT_EQ(GetMouseModifiers(MouseKeyFlag::kShift | MouseKeyFlag::kControl), 3u);
}

// The last number of an expected event holds the modifier bits: 1 for Shift, 4 for Alt, 8 for an
// extended key. Numbers left out are expected to be zero.
TEST_F(PumpTest, Keys) {
  KeyParam extended;
  extended.extended = 1;
  KeyParam alt;
  alt.altDown = 1;
  KeyParam altRepeat = alt;
  // A key that was already down marks an automatic repeat, which is how a held Alt+Enter is kept
  // from switching back and forth.
  altRepeat.previousDown = 1;
  struct Case {
    const char* label;
    std::vector<Message> input;
    std::vector<ExpectedEvent> expected;
  } cases[] = {
      {"arrow, extended", {KeyMessage(mWindow, VirtualKey::kLeft, true, extended)},
       {{T::kKeyDown, Code(-126), 0, 0, 8}}},
      {"key up", {KeyMessage(mWindow, VirtualKey::kUp, false, {})}, {{T::kKeyUp, Code(-128)}}},
      {"insert alone reports nothing", {KeyMessage(mWindow, VirtualKey::kInsert, true, {})}, {}},
      {"shift+insert is paste",
       {KeyMessage(mWindow, VirtualKey::kShift, true, {}),
        KeyMessage(mWindow, VirtualKey::kInsert, true, {}),
        KeyMessage(mWindow, VirtualKey::kShift, false, {})},
       {{T::kKeyDown, 16, 0, 0, 1}, {T::kKeyDown, Code(-124), 0, 0, 1}, {T::kKeyUp, 16}}},
      {"alt+key keeps the virtual key", {KeyMessage(mWindow, VirtualKey::kUp, true, alt)},
       {{T::kKeyDown, 0x26, 0, 0, 4}}},
      {"alt+enter without a display reports windowed",
       {KeyMessage(mWindow, VirtualKey::kReturn, true, alt)},
       {{T::kFullScreenToggle, 0}}},
      {"a held alt+enter switches once",
       {KeyMessage(mWindow, VirtualKey::kReturn, true, alt),
        KeyMessage(mWindow, VirtualKey::kReturn, true, altRepeat),
        KeyMessage(mWindow, VirtualKey::kReturn, true, altRepeat)},
       {{T::kFullScreenToggle, 0}}},
      {"alt+F1 reports nothing", {KeyMessage(mWindow, VirtualKey::kF1, true, alt)}, {}},
  };
  // The cases run in turn on the same pump, so a key left down would colour the next ones. That is
  // why the paste case ends by releasing Shift: the Alt case after it expects 4, not 5.
  for (const Case& c : cases) {
    Inject(c.input);
    ExpectEvents(Drain(), c.expected, c.label);
  }
}

// "utf8mode" decides the event: Unicode characters (14) with code points,
// else single-byte characters (13) with the Shift and Control bits, where a
// character beyond Latin-1 arrives as "?".
TEST_F(PumpTest, CharactersFollowTheUtf8Mode) {
  TSettingsStore& settings = TSettingsStore::Global();
  // The store is global, so the former value is kept and put back for the tests that follow.
  const TString former = settings.GetConfig(kSettingUtf8Mode);
  settings.SetConfig(kSettingUtf8Mode, "1");
  Make({});
  // Restoring before any character is injected is fine because the mode is taken when the pump is
  // made; the events below still come out as Unicode.
  settings.SetConfig(kSettingUtf8Mode, former);
  Inject(host::window::CharacterMessages(mWindow, "a\xF0\x9F\x98\x80"));
  // The expected list has no entry for this one: an unpaired half is dropped without an event.
  Inject(Message{mWindow, MessageId::kChar, 0xDC00, 0});  // a low half alone
  ExpectEvents(Drain(), {{T::kUnicodeChar, 'a'}, {T::kUnicodeChar, 0x1F600}}, "UTF-8 mode");

  Make({});
  Inject(KeyMessage(mWindow, VirtualKey::kShift, true, {}));
  // U+00E9 fits in one byte and passes. U+0142 does not and becomes "?", and so does U+1F600,
  // which gives a single "?" even though it takes two UTF-16 units.
  Inject(host::window::CharacterMessages(mWindow, "A\xC3\xA9\xC5\x82\xF0\x9F\x98\x80"));
  Inject(KeyMessage(mWindow, VirtualKey::kShift, false, {}));
  ExpectEvents(Drain(),
               {{T::kKeyDown, 16, 0, 0, 1},
                {T::kCharacter, 'A', 0, 0, 1},
                {T::kCharacter, 0xE9, 0, 0, 1},
                {T::kCharacter, '?', 0, 0, 1},
                {T::kCharacter, '?', 0, 0, 1},
                {T::kKeyUp, 16}},
               "single-byte mode");
}

TEST_F(PumpTest, MouseButtonsWheelAndMoves) {
  using host::window::MouseMessage;
  const auto shift = static_cast<std::uint32_t>(MouseKeyFlag::kShift);
  // For the other buttons the code tells button and direction: 1 and 0 for right down and up, 3
  // and 2 for middle, 7 for this wheel step, 5 for the second extra button pressed. The wheel
  // event is expected at 13, 23, where the middle button was last, though its message is made with
  // 12, 22. The middle release carries no modifier even with Shift in its message.
  Inject({MouseMessage(mWindow, MessageId::kMouseMove, 5, 6, 0),
          MouseMessage(mWindow, MessageId::kLeftButtonDown, 10, 20, shift),
          MouseMessage(mWindow, MessageId::kLeftButtonUp, 11, 21, 0),
          MouseMessage(mWindow, MessageId::kRightButtonDown, 12, 22, 0),
          MouseMessage(mWindow, MessageId::kRightButtonUp, 12, 22, 0),
          MouseMessage(mWindow, MessageId::kMiddleButtonDown, 13, 23, shift),
          MouseMessage(mWindow, MessageId::kMiddleButtonUp, 13, 23, shift),
          host::window::WheelMessage(mWindow, -1, 12, 22, 0),
          host::window::ExtraButtonMessage(mWindow, 2, true, 1, 2, 0)});
  ExpectEvents(Drain(),
               {{T::kMouseMove, 0, 5, 6},
                {T::kLeftButtonDown, 0, 10, 20, 1},
                {T::kLeftButtonUp, 0, 11, 21},
                {T::kOtherButton, 1, 12, 22},
                {T::kOtherButton, 0, 12, 22},
                {T::kOtherButton, 3, 13, 23, 1},
                {T::kOtherButton, 2, 13, 23, 0},
                {T::kOtherButton, 7, 13, 23},
                {T::kOtherButton, 5, 1, 2}},
               "mouse");
}

TEST_F(PumpTest, ClickGuardDropsClicksRightAfterMouseActivation) {
  using host::window::MouseMessage;
  // Activation by mouse arms the guard, so the click that merely brought the window forward does
  // not also act in the game.
  mPlatform->Windows().SendMessage(mWindow, MessageId::kMouseActivate, 0, 0);
  Inject(MouseMessage(mWindow, MessageId::kLeftButtonDown, 1, 1, 0));
  ExpectEvents(Drain(), {}, "within 400 ms");
  // One millisecond past the limit of 400; the guard has not been cleared by a release, so it is
  // the elapsed time that lets this click through.
  mBackend->AdvanceTime(401);
  Inject(MouseMessage(mWindow, MessageId::kLeftButtonDown, 2, 2, 0));
  ExpectEvents(Drain(), {{T::kLeftButtonDown, 0, 2, 2}}, "after 400 ms, guard still set");
  // Armed again with no time passing afterwards, so the press at 4, 4 can get through only because
  // the release before it cleared the guard.
  mPlatform->Windows().SendMessage(mWindow, MessageId::kMouseActivate, 0, 0);
  Inject({MouseMessage(mWindow, MessageId::kLeftButtonUp, 3, 3, 0),
          MouseMessage(mWindow, MessageId::kLeftButtonDown, 4, 4, 0)});
  ExpectEvents(Drain(), {{T::kLeftButtonDown, 0, 4, 4}}, "a release clears the guard and is dropped");
}

TEST_F(PumpTest, CloseRequestKeepsTheWindowAndQuitEndsTheLoop) {
  // Closing is a request: the pump reports it and leaves the window alone, and the loop ends later
  // through Exit.
  Inject(Message{mWindow, MessageId::kClose, 0, 0});
  ExpectEvents(Drain(), {{T::kCloseRequest}}, "close");
  EXPECT_TRUE(mPlatform->Windows().IsWindow(mWindow));
  mPlatform->Exit(3);
  ExpectEvents(Drain(), {{T::kQuit}}, "quit");
}

TEST_F(PumpTest, MinimiseAndRestoreGiveActivationNotes) {
  Inject(host::window::MinimizeMessages(mWindow));
  // The window's note, then the application's (a minimised window is hidden).
  ExpectEvents(Drain(), {{T::kActivation, 0}, {T::kActivation, 0}}, "minimised");
  // The suspended state follows the same messages as the notes, so it is checked between the two
  // halves.
  EXPECT_TRUE(mPlatform->IsSuspended());
  Inject(host::window::RestoreMessages(mWindow, {0, 0, 480, 360}, 480, 360));
  ExpectEvents(Drain(), {{T::kActivation, 1}, {T::kActivation, 1}}, "restored");
  EXPECT_FALSE(mPlatform->IsSuspended());
}

TEST_F(PumpTest, TwoActivationChangesBetweenCallsCancel) {
  using host::window::SizeKind;
  auto& windows = mPlatform->Windows();
  // Both changes arrive before the pump is asked for an event. It compares where activation ends
  // with where it began, finds no difference and reports nothing.
  windows.SendMessage(mWindow, MessageId::kSize, static_cast<std::uintptr_t>(SizeKind::kMinimized), 0);
  windows.SendMessage(mWindow, MessageId::kSize, static_cast<std::uintptr_t>(SizeKind::kRestored), 0);
  ExpectEvents(Drain(), {}, "no note");
}

// A task that counts its runs.
class CountingTask : public TTask {
 public:
  explicit CountingTask(int& runs) : mRuns(runs) {}
  bool Run() override {
    ++mRuns;
    return false;
  }

 private:
  // A reference to the test's own counter, because the task itself is handed over to the platform
  // and the test keeps no pointer to it.
  int& mRuns;
};

TEST_F(PumpTest, TheTickComesAfterTheTasksRanAndOnlyOnAnEmptyQueue) {
  int runs = 0;
  mPlatform->Tasks().Add(std::make_unique<CountingTask>(runs));
  Inject(KeyMessage(mWindow, VirtualKey::kA, true, {}));
  TPlatformEvent event;
  // The waiting key is returned first, and the tasks have not run by then. The second call finds
  // the queue empty, runs them and then returns the tick.
  mPlatform->GetEvent(event);
  EXPECT_EQ(event.Type(), T::kKeyDown);
  EXPECT_EQ(runs, 0);
  mPlatform->GetEvent(event);
  EXPECT_EQ(event.Type(), T::kTick);
  EXPECT_EQ(runs, 1);
}

TEST_F(PumpTest, HostMessagesBecomeTheWindowMessageState) {
  // The number sent with the message is stored as text, and it can be read at once because
  // SendMessage does not go through the queue.
  mPlatform->Windows().SendMessage(mWindow, host::window::UserMessage(0), 7, 0);
  EXPECT_STREQ(mPlatform->GameState()->GetState("windowmessage").CStr(), "7");
}

TEST_F(PumpTest, APausingHostHoldsTheTicksAndALostHostQuits) {
  TPlatformImpl::Options options;
  options.embedded = true;
  // The pump is made anew as an embedded one, and its window becomes the child of the host's
  // window.
  Make(options, true);
  EXPECT_EQ(mHost->Child(), mWindow);
  mPlatform->SelectPortal(WebPortal::kMorva);
  mPlatform->Windows().SendMessage(mWindow, host::window::UserMessage(0), 4, 0);  // host pause
  // The clock moves while the game is paused, so this second must show up in the paused time read
  // below.
  mBackend->AdvanceTime(1000);
  EXPECT_TRUE(mPlatform->GameState()->QueryPaused());
  // Paused: the pump only pumps; the resume message arrives through the queue.
  mBackend->PostFromHost(mHost->NativeId(), host::window::UserMessage(0), 5, 0);
  TPlatformEvent event;
  mPlatform->GetEvent(event);
  EXPECT_FALSE(mPlatform->GameState()->QueryPaused());
  EXPECT_GE(mPlatform->Bridge()->PausedTime(), 1000u);
  // Nobody calls Exit here: the loss of the host alone makes the next call return the quit event.
  mHost->Close();
  mPlatform->GetEvent(event);
  EXPECT_EQ(event.Type(), T::kQuit);
}

}  // namespace

namespace {

// A display that is always ready, windowed or full screen, and counts the
// pump's presents.
class StubDisplay : public IPlatformDisplay {
 public:
  // Windowed unless asked otherwise; the full-screen test below passes true, since the pump raises
  // the window in that mode.
  explicit StubDisplay(bool fullScreen = false) : mFullScreen(fullScreen) {}
  bool IsDeviceReady() override { return true; }
  void Restore() override {}
  bool IsFullScreen() override { return mFullScreen; }
  bool SetFullScreen(bool) override { return false; }
  void TrackMousePosition(int&, int&) override {}
  void ClearPendingCount() override {}
  void ToggleDebugOverlay() override {}
  void PresentPending() override { ++presents; }
  int presents = 0;

 private:
  bool mFullScreen;
};

}  // namespace

// What the cursor thread drew between frames is shown by the pump's frame.
TEST_F(PumpTest, EveryFramePresentsWhatTheCursorThreadDrew) {
  StubDisplay display;
  mPlatform->SetDisplay(&display);
  Drain();
  Drain();
  // Each Drain makes one frame, and each frame presents once, even with no message waiting.
  EXPECT_EQ(display.presents, 2);
  // The display is a local of this test, so the platform must let go of it before it is destroyed.
  mPlatform->SetDisplay(static_cast<IPlatformDisplay*>(nullptr));
}

// Full screen, the frame brings the game's window to the front when another
// window is in front, and leaves it be when it is in front already: raised
// again at each frame, the window would take the front back from a window
// that has just come (a message of another program) before the game hears
// that it lost the focus.
TEST_F(PumpTest, FullScreenTheFrameBringsTheWindowToTheFrontOnlyWhenItIsNotThere) {
  StubDisplay display(true);
  mPlatform->SetDisplay(&display);
  auto& windows = mPlatform->Windows();
  windows.SetForegroundWindow(mWindow);
  // The count is taken after the window was put in front, so a raise caused by that call is not
  // blamed on the frames.
  const int before = mBackend->State(mWindow)->raised;
  Drain();
  Drain();
  Drain();
  EXPECT_EQ(mBackend->State(mWindow)->raised, before) << "in front already";

  const host::window::WindowHandle other = windows.CreateWindow({});
  ASSERT_NE(other, host::window::WindowHandle::kNone);
  windows.SetForegroundWindow(other);
  Drain();
  // A single frame is enough to take the front back from the other window, at the cost of exactly
  // one raise.
  EXPECT_EQ(windows.GetForegroundWindow(), mWindow);
  EXPECT_EQ(mBackend->State(mWindow)->raised, before + 1);
  // With the window in front again, a further frame must leave the count alone.
  Drain();
  EXPECT_EQ(mBackend->State(mWindow)->raised, before + 1);
  windows.DestroyWindow(other);
  mPlatform->SetDisplay(static_cast<IPlatformDisplay*>(nullptr));
}
