/*
 * Exercises the window manager's stack of modal windows and what depends on it: focus, paused
 * clocks, close messages, hot keys, covering, screen fills and deferred deletion. Apart from the
 * label parsing case, the tests first make a screen, which becomes the bottom of the stack, and
 * most then push dialogs above it. Input and messages are handed straight to the dialog, and the
 * results are read from the manager, from counters in the fake windows and from the host's canvas.
 * Popping and deleting are separate steps, so a popped window lives on until the deferred windows
 * are deleted.
 */
#include "core/platform/events/engine_keys.h"
#include "core/windows/message_dispatch.h"
#include "window_test_support.h"

namespace {

TEST_F(WindowTest, TheScreenIsTheDisplaysSizeAndModalWindowsFillTheirParent) {
  TScreen& screen = MakeScreen();
  EXPECT_EQ(screen.GetRect(), TRect(0, 0, 640, 480));
  EXPECT_EQ(mManager->TopModal(), &screen);
  EXPECT_TRUE((screen.GetFlags() & kWindowCovers) != 0);

  // Without a size of its own, the pushed window takes its parent's rectangle. The push also moves
  // the focus to it and pauses the clock of the window below.
  TModalWindow& filling = PushModal("filling");
  EXPECT_EQ(filling.GetRect(), TRect(0, 0, 640, 480));
  EXPECT_EQ(filling.GetParent(), &screen);
  EXPECT_EQ(mManager->GetFocus(), &filling);
  EXPECT_TRUE(screen.GetClock().IsPaused());

  auto sized = std::make_unique<TModalWindow>(*mManager);
  // The size has to be set before the push, which then leaves it alone. TRect holds edges, so a
  // width of 200 and a height of 100 at the origin give (0, 0, 200, 100).
  sized->SetSize(200, 100);
  EXPECT_EQ(mManager->PushModal(std::move(sized))->GetRect(), TRect(0, 0, 200, 100));
}

TEST_F(WindowTest, PushingAModalWindowTakesTheMouseFromEngagedWindows) {
  TScreen& screen = MakeScreen();
  FakeButton& button = Add(screen, std::make_unique<FakeButton>(*mManager), "b");
  mManager->AddEngaged(&button);
  // Adding the same window twice keeps one entry, so the push below reports a single mouse leave.
  mManager->AddEngaged(&button);
  EXPECT_EQ(mManager->GetEngaged().size(), 1u);
  PushModal("dialog");
  EXPECT_EQ(button.mMouseLeaves, 1);
  EXPECT_TRUE(mManager->GetEngaged().empty());
}

TEST_F(WindowTest, DoPopModalPopsDownToTheWindowNamed) {
  MakeScreen();
  PushModal("first");
  TModalWindow& second = PushModal("second");
  PushModal("third");
  // The screen counts as a modal window too: screen, first, second and third make four.
  EXPECT_EQ(mManager->GetModalDepth(), 4u);

  // A name that matches nothing must leave the stack alone instead of emptying it in the search.
  mManager->DoPopModal("no such window");
  EXPECT_EQ(mManager->GetModalDepth(), 4u);

  mManager->DoPopModal(second.GetIdString());  // the third and the second go
  EXPECT_EQ(mManager->GetModalDepth(), 2u);
  EXPECT_EQ(mManager->TopModal()->GetName(), TString("first"));
  EXPECT_EQ(mManager->GetFocus(), mManager->TopModal());
  // Being on top again restarts the window's clock, which was paused when the second window was
  // pushed.
  EXPECT_FALSE(mManager->TopModal()->GetClock().IsPaused());

  // The screen can be popped like the others. The stack is then empty and TopModal returns null,
  // which callers have to expect.
  mManager->DoPopModal("_screen_");
  EXPECT_EQ(mManager->GetModalDepth(), 0u);
  EXPECT_EQ(mManager->TopModal(), nullptr);
}

TEST_F(WindowTest, PoppedModalWindowsReportTheirClosingOnceDeleted) {
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  // Kept in a local because the dialog is already deleted when the closing message is compared
  // with it.
  const TString id = dialog.GetIdString();
  mManager->PopModal();
  // The pop only parks the window for deletion. Its closing message is queued by the deletion
  // itself, so a listener that hears of it knows the window is gone.
  EXPECT_EQ(mManager->GetDeferredCount(), 1u);
  EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
  mManager->DeleteDeferredWindows();
  ASSERT_EQ(mManager->GetQueuedMessageCount(), 1u);
  const TWindowMessage& closed = *mManager->GetQueue().front();
  EXPECT_EQ(closed.GetType(), kModalClosed);
  EXPECT_EQ(closed.GetName(), id);
}

TEST_F(WindowTest, ACloseMessageClosesTheModalWindowItNames) {
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TWindowMessage unnamed(kCloseWindow, "", nullptr);
  EXPECT_TRUE(dialog.HandleMessage(&unnamed));  // consumed, nothing closes
  EXPECT_EQ(mManager->TopModal(), &dialog);
  // The message type decides, not the name: a button press is left unhandled so that it can travel
  // on.
  TWindowMessage other(kButtonPress, "dialog", nullptr);
  EXPECT_FALSE(dialog.HandleMessage(&other));
  TWindowMessage named(kCloseWindow, dialog.GetIdString(), nullptr);
  EXPECT_TRUE(dialog.HandleMessage(&named));
  // Only the address of the dialog is used from here on, since the close message has taken it off
  // the stack.
  EXPECT_NE(mManager->TopModal(), &dialog);
}

TEST_F(WindowTest, HotKeysPressTheirButtons) {
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  FakeButton& quit = Add(dialog, std::make_unique<FakeButton>(*mManager), "quit");
  FakeButton& exit = Add(dialog, std::make_unique<FakeButton>(*mManager), "exit");

  dialog.RegisterHotkey("ctrl-q", "quit");
  // The modifiers must match as well: Q alone is not ctrl-q and stays unhandled.
  EXPECT_FALSE(dialog.OnKeyDown('Q', 0));
  EXPECT_TRUE(dialog.OnKeyDown('Q', kModifierCtrl));
  EXPECT_EQ(quit.mClicks, 1);

  dialog.RegisterHotkey("Ctrl-Shift-s", "quit");  // normalised to shift-ctrl-S
  EXPECT_TRUE(dialog.OnKeyDown('s', kModifierShift | kModifierCtrl));
  EXPECT_EQ(quit.mClicks, 2);

  dialog.RegisterHotkey("@x", "exit");  // a bare key: looked up as pressed
  EXPECT_TRUE(dialog.OnKeyDown('X', 0));
  EXPECT_EQ(exit.mClicks, 1);

  // Registering the same keys again replaces the earlier binding, so ctrl-q no longer reaches the
  // quit button.
  dialog.RegisterHotkey("ctrl-q", "");
  EXPECT_FALSE(dialog.OnKeyDown('Q', kModifierCtrl));

  dialog.RegisterHotkey("alt-m", "missing");
  // A key bound to a button that does not exist still counts as handled; the miss shows up only in
  // the log.
  EXPECT_TRUE(dialog.OnKeyDown('M', kModifierAlt));
  EXPECT_NE(LogText().find("ERROR: Hot key button not found. Button:'missing'"), std::string::npos);
}

TEST_F(WindowTest, HotKeyLabelsAreNormalised) {
  // Modifiers come out in the fixed order shift, ctrl, alt, "control" becomes "ctrl" and the key
  // is upper-cased, so different spellings of one combination compare equal. For example,
  // "alt-ctrl-x" becomes "ctrl-alt-X".
  const struct {
    const char* label;
    const char* expected;
  } cases[] = {
      {"Ctrl-Shift-s", "shift-ctrl-S"}, {"shift-control-S", "shift-ctrl-S"}, {"alt-ctrl-x", "ctrl-alt-X"},
      {"q", "Q"},                       {"@e", "@E"},                       {"@", "@"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(TModalWindow::ParseHotKey(c.label).CStr(), c.expected) << c.label;
  }
}

TEST_F(WindowTest, ReturnAndEscapeFireTheDefaultAndCancelButtons) {
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  // The ok button sits one level down, so the search for the default button has to go deeper than
  // the dialog's direct children.
  TWindow& group = Add(dialog, std::make_unique<TWindow>(*mManager), "group");
  FakeButton& ok = Add(group, std::make_unique<FakeButton>(*mManager), "ok");
  ok.mDefault = true;
  FakeButton& cancel = Add(dialog, std::make_unique<FakeButton>(*mManager), "cancel");
  cancel.mCancel = true;

  EXPECT_TRUE(dialog.OnChar(kEnter));
  EXPECT_EQ(ok.mFires, 1);
  EXPECT_TRUE(dialog.OnChar(kEscape));
  EXPECT_EQ(cancel.mFires, 1);
  EXPECT_FALSE(dialog.OnChar('a'));

  cancel.SetFlags(0);  // a disabled button does not count
  RecordingWindow& focus = Add(dialog, std::make_unique<RecordingWindow>(*mManager, kDefaultAction), "focus");
  mManager->SetFocus(&focus);
  // With no usable cancel button, Escape becomes a kDefaultAction message to the focused window,
  // and the cancel count stays at 1.
  EXPECT_TRUE(dialog.OnChar(kEscape));
  EXPECT_EQ(cancel.mFires, 1);
  ASSERT_EQ(focus.mSeen.size(), 1u);
  EXPECT_EQ(focus.mSeen[0], kDefaultAction);
}

TEST_F(WindowTest, CoveringChildrenMakeTheirModalWindowCover) {
  TScreen& screen = MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  EXPECT_FALSE((dialog.GetFlags() & kWindowCovers) != 0);
  TWindow& backdrop = Add(dialog, std::make_unique<TWindow>(*mManager));
  // SetFlags replaces the whole set, so kWindowEnabled has to be given again along with the
  // covering flag.
  backdrop.SetFlags(kWindowEnabled | kWindowCovers);
  backdrop.SetSize(640, 480);
  EXPECT_TRUE(dialog.HasCoveringChildren());
  EXPECT_TRUE((dialog.GetFlags() & kWindowCovers) != 0);
  EXPECT_TRUE(screen.HasCoveringChildren());  // the dialog covers the screen in turn
  // The flag alone is not enough: a covering child counts only while it fills its parent. At 100
  // by 100 it leaves part of the 640 by 480 dialog open, and the dialog stops covering.
  backdrop.SetSize(100, 100);
  EXPECT_FALSE((dialog.GetFlags() & kWindowCovers) != 0);
}

TEST_F(WindowTest, RememberedFocusFollowsTheModalWindow) {
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  RecordingWindow& field = Add(dialog, std::make_unique<RecordingWindow>(*mManager), "field");
  // On the top window this also moves the focus at once, which is the first of the two focus gains
  // counted below.
  dialog.SetRememberedFocus(&field);
  EXPECT_EQ(mManager->GetFocus(), &field);
  PushModal("above");
  mManager->PopModal();
  EXPECT_EQ(mManager->GetFocus(), &field);  // the popped window's parent passes it on
  EXPECT_EQ(field.mFocused, 2);
  // RemoveChild hands over ownership, which DeferDelete takes on. Once the field is deleted, both
  // the dialog and the manager must have dropped their pointers to it.
  mManager->DeferDelete(dialog.RemoveChild(&field));
  mManager->DeleteDeferredWindows();
  EXPECT_EQ(dialog.GetRememberedFocus(), nullptr);
  EXPECT_EQ(mManager->GetFocus(), nullptr);
}

TEST_F(WindowTest, TheScreenFillsOnlyWhenItIsOnTop) {
  TScreen& screen = MakeScreen();
  screen.SetFillColor(TColorF(1, 0, 0, 1));
  screen.Draw();
  ASSERT_EQ(mHost.mCanvas.mFills.size(), 1u);
  EXPECT_EQ(mHost.mCanvas.mFills[0].rect, TRect(0, 0, 640, 480));
  PushModal("dialog");
  screen.Draw();
  // The canvas keeps its fills across draws, so an unchanged count means that this draw added
  // none.
  EXPECT_EQ(mHost.mCanvas.mFills.size(), 1u);
  screen.SetAlwaysFill(true);
  screen.Draw();
  EXPECT_EQ(mHost.mCanvas.mFills.size(), 2u);
  // Always filling is still switched on here, so this shows that never filling wins.
  screen.SetNeverFill(true);
  screen.Draw();
  EXPECT_EQ(mHost.mCanvas.mFills.size(), 2u);
}

TEST_F(WindowTest, DeferredWindowsLoseTheirQueuedMessages) {
  TScreen& screen = MakeScreen();
  TWindow& panel = Add(screen, std::make_unique<TWindow>(*mManager), "panel");
  TWindow& inner = Add(panel, std::make_unique<TWindow>(*mManager), "inner");
  mManager->PostMessage(std::make_unique<TWindowMessage>(kGeneric, "a", &inner));
  mManager->PostMessage(std::make_unique<TWindowMessage>(kGeneric, "b", &screen));
  // The first message targets a grandchild of the screen, so clearing has to reach the whole
  // removed subtree. The message stays at the front of the queue without a target, and the one for
  // the screen is untouched.
  mManager->DeferDelete(screen.RemoveChild(&panel));
  EXPECT_EQ(mManager->GetQueue().front()->GetTarget(), nullptr);
  EXPECT_EQ(mManager->GetQueue().back()->GetTarget(), &screen);
}

}  // namespace
