/*
 * Checks the functions that Lua scripts call to work with windows: labels, hot key tags, settings,
 * modal windows, window descriptions, buttons, fills and movies. Most tests run a piece of Lua
 * that leaves its results in globals, read them back as text with Global, and compare the C++
 * windows or the fake host with what the script asked for. Functions that take a window name work
 * on the dialog pushed beforehand, so the push has to come before the script runs.
 */
#include "core/windows/hotkey_labels.h"
#include "window_test_support.h"

namespace {

// A text window, as the widgets will provide one.
class FakeText : public TWindow, public IWindowText {
 public:
  using TWindow::TWindow;
  // SetLabel and GetLabel reach the label through this interface. A plain TWindow in the same
  // dialog is refused.
  IWindowText* AsText() override { return this; }
  TString GetLabel() override { return mLabel; }
  void SetLabel(const TString& text) override { mLabel = text; }
  TString mLabel;
};

// The screen made here is already a modal window, which is why the window depth starts at 1.
class ScriptFunctionTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    MakeScript();
    MakeScreen();
  }
};

TEST_F(ScriptFunctionTest, LabelsOfTextWindowsAndButtons) {
  // Removes the fixture's screen, so that GetLabel runs with no modal window at all.
  mManager->DoPopModal("_screen_");
  Run("noTop = GetLabel('x')");
  EXPECT_EQ(Global("noTop"), "");
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  Add(dialog, std::make_unique<FakeText>(*mManager), "title");
  Add(dialog, std::make_unique<FakeButton>(*mManager), "ok");
  Add(dialog, std::make_unique<TWindow>(*mManager), "plain");
  // Setting the label of a plain or missing window must not raise an error, since that would end
  // the chunk before the labels are read. GetLabel reports such a window in the text it returns,
  // built from the name asked for.
  Run("SetLabel('title', 'Hello') SetLabel('ok', 'Fine') SetLabel('plain', 'x') SetLabel('none', 'x') "
      "title = GetLabel('title') ok = GetLabel('ok') plain = GetLabel('plain') none = GetLabel('none')");
  EXPECT_EQ(Global("title"), "Hello");
  EXPECT_EQ(Global("ok"), "Fine");
  EXPECT_EQ(Global("plain"), "plain_is_not_a_TText_window_or_TButton");
  EXPECT_EQ(Global("none"), "none_is_not_found");
}

TEST_F(ScriptFunctionTest, HotKeyLabelHelpers) {
  // The mark is removed in each case, but a key comes out only when a single-byte letter follows
  // it: "E&xit" gives "@x", in lower case. A mark at the end or before a longer character gives
  // none.
  const struct {
    const char* label;
    const char* stripped;
    const char* key;
  } strips[] = {
      {"E&xit", "Exit", "@x"}, {"Exit", "Exit", ""}, {"End&", "End", ""}, {"&\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ""},
  };
  for (const auto& c : strips) {
    const TStrippedLabel result = StripKeyFromLabel(c.label);
    EXPECT_STREQ(result.label.CStr(), c.stripped) << c.label;
    EXPECT_STREQ(result.key.CStr(), c.key) << c.label;
  }
  // The part after the dash is looked for in the text without regard to case, and the text keeps
  // its own: "alt-E" tags the small e of "exit". A key that does not occur leaves the text as it
  // was.
  const struct {
    const char* label;
    const char* text;
    const char* tagged;
  } tags[] = {
      {"alt-x", "Exit", "E<u>x</u>it"},
      {"alt-E", "exit", "<u>e</u>xit"},
      {"", "Exit", "Exit"},
      {"alt-q", "Exit", "Exit"},
      {"\xC3\xA9-t", "at", "a<u>t</u>"},  // a long first character never reads past the text
  };
  for (const auto& c : tags) {
    EXPECT_STREQ(TagHotKey(c.label, c.text).CStr(), c.tagged) << c.label << " " << c.text;
  }
  // In Lua the stripped label and its key come back as two results.
  Run("a, b = StripKeyFromLabel('E&xit') c = TagHotKey('alt-x', 'Exit', '')");
  EXPECT_EQ(Global("a"), "Exit");
  EXPECT_EQ(Global("b"), "@x");
  EXPECT_EQ(Global("c"), "E<u>x</u>it");
}

TEST_F(ScriptFunctionTest, StringsSettingsTimeAndClipboard) {
  // A leading # marks literal text, which is returned without the sign. Other names are looked up
  // through the host, whose test version answers with the name and argument in brackets.
  Run("literal = _GetString('#Hello', '', '', '', '', '') looked = GetString('greeting', 'Ann') "
      "answer = GetConfig('answer', '') on = IsEnabled('answer') off = IsEnabled('missing') t = GetTimer() "
      "copied = StringToClipboard('copy me')");
  EXPECT_EQ(Global("literal"), "Hello");
  EXPECT_EQ(Global("looked"), "[greeting:Ann]");
  EXPECT_EQ(Global("answer"), "42");
  EXPECT_EQ(Global("on"), "true");
  EXPECT_EQ(Global("off"), "false");
  EXPECT_EQ(Global("t"), "1000");
  EXPECT_EQ(Global("copied"), "true");
  EXPECT_EQ(mHost.mClipboard, "copy me");
}

TEST_F(ScriptFunctionTest, TheWindowStackAndDepth) {
  Run("depth = GetWindowDepth()");
  EXPECT_EQ(Global("depth"), "1");
  // PushModal returns the new window's id, which DoPopModal needs further down.
  Run("id = PushModal('dialog') depth = GetWindowDepth()");
  EXPECT_EQ(Global("depth"), "2");
  EXPECT_EQ(Global("id"), std::string(mManager->TopModal()->GetIdString().CStr()));
  // The script's window stack is separate from the modal stack: two modal windows are open, yet it
  // has one entry.
  ASSERT_EQ(mScript->GetWindowStack().size(), 1u);
  Run("PopWindow()");
  EXPECT_EQ(mScript->GetWindowStack().size(), 1u);  // the only entry stays
  Run("DoPopModal(id) depth = GetWindowDepth()");
  EXPECT_EQ(Global("depth"), "1");
}

TEST_F(ScriptFunctionTest, DescriptionsBuildWindowsUnderTheCurrentWindow) {
  TModalWindow& dialog = PushModal("dialog");
  dialog.SetSize(400, 300);
  Run("MakeDialog{ Window{ name = 'panel', x = kCenter, y = 10, w = 100, h = 50, "
      "  Window{ name = 'inner', x = 5, y = 5, w = 10, h = 10 } } } "
      "width = gDialogWidth");
  TWindow* panel = dialog.FindChild("panel", 1);
  ASSERT_NE(panel, nullptr);
  // Centred in the 400 wide dialog, x is (400 - 100) / 2 = 150, and y runs from 10 to 60. The
  // inner window's position is relative to the panel, not to the dialog.
  EXPECT_EQ(panel->GetRect(), TRect(150, 10, 250, 60));
  TWindow* inner = panel->FindChild("inner", 1);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetRect(), TRect(5, 5, 15, 15));
  // The value is the width of the window created last, the inner one, and not the dialog's 400.
  EXPECT_EQ(Global("width"), "10");
  // Building nested windows makes each one current in turn, so the stack has to be back at the
  // dialog alone afterwards.
  EXPECT_EQ(mScript->GetWindowStack().size(), 1u);

  // An unknown type must neither add a child nor upset the window stack.
  Run("GenericCreate{ typename = 'NoSuchType' }");
  EXPECT_EQ(mScript->GetWindowStack().size(), 1u);
  EXPECT_EQ(dialog.GetChildren().size(), 1u);

  Run("SetPosition('panel', -110, kCenter)");
  // A negative position counts from the far edge: 400 - 110 = 290. Centring gives (300 - 50) / 2 =
  // 125, and the size stays 100 by 50.
  EXPECT_EQ(panel->GetRect(), TRect(290, 125, 390, 175));
  Run("DestroyWindow('panel')");
  EXPECT_EQ(dialog.FindChild("panel", -1), nullptr);
}

TEST_F(ScriptFunctionTest, AWindowTypeNameMustBeALuaName) {
  // A type name becomes the name of a global Lua function, as Custom does below, so text that is
  // no identifier is refused and logged.
  mScript->RegisterWindowType("Bad(); os = nil --", &TWindow::Create);
  EXPECT_EQ(mScript->FindWindowType("Bad(); os = nil --"), nullptr);
  EXPECT_NE(LogText().find("refused the type name"), std::string::npos);
  mScript->RegisterWindowType("Custom", &TWindow::Create);
  Run("kind = type(Custom)");
  EXPECT_EQ(Global("kind"), "function");
}

TEST_F(ScriptFunctionTest, ButtonsAreEnabledToggledFocusedAndGivenCommands) {
  TModalWindow& dialog = PushModal("dialog");
  FakeButton& button = Add(dialog, std::make_unique<FakeButton>(*mManager), "b");
  Run("found = EnableWindow('b', false) missing = EnableWindow('none', true)");
  EXPECT_EQ(Global("found"), "true");
  EXPECT_EQ(Global("missing"), "false");
  EXPECT_EQ(button.GetFlags() & kWindowEnabled, 0u);
  // A disabled button is told that the mouse has left, so it does not stay highlighted.
  EXPECT_EQ(button.mMouseLeaves, 1);
  Run("EnableWindow('b', true) SetButtonToggleState('b', true) on = GetButtonToggleState('b')");
  EXPECT_NE(button.GetFlags() & kWindowEnabled, 0u);
  EXPECT_EQ(Global("on"), "true");
  Run("SetCommand('b', function() clicked = true end) RealSetFocus('b')");
  ASSERT_NE(button.mCommand, nullptr);
  EXPECT_EQ(mManager->GetFocus(), &button);
  // An unknown name clears the focus instead of leaving it on the button.
  Run("RealSetFocus('nothing')");
  EXPECT_EQ(mManager->GetFocus(), nullptr);
}

TEST_F(ScriptFunctionTest, FillRectFillsOnlyThePartOnTheScreen) {
  // The rectangles are given as edges. The first is cut to the 640 by 480 screen: -10 becomes 0,
  // 600 becomes 480, and 100.7 loses its fraction. The second starts at 700, beyond the right
  // edge, and draws nothing.
  Run("FillRect({-10, 400, 100.7, 600}, {1, 0.5, 0}) FillRect({700, 0, 800, 10}, {1, 1, 1, 1})");
  ASSERT_EQ(mHost.mCanvas.mFills.size(), 1u);
  EXPECT_EQ(mHost.mCanvas.mFills[0].rect, TRect(0, 400, 100, 480));
  EXPECT_EQ(mHost.mCanvas.mFills[0].viewport, TRect(0, 400, 100, 480));
  // A colour given with three parts gets an alpha of 0, not 1.
  EXPECT_EQ(mHost.mCanvas.mFills[0].color, TColorF(1, 0.5f, 0, 0));
  // The viewport set for the fill has been taken off again.
  EXPECT_TRUE(mHost.mCanvas.mViewports.empty());
}

TEST_F(ScriptFunctionTest, MoviesNeverStartSoTheFallBacksRun) {
  // StartMovie reports failure even for a named file, and stopping with nothing playing is
  // allowed, so scripts can go straight on to their fallback.
  Run("started = StartMovie('intro.swf', true, true) playing = IsMoviePlaying() StopMovie() "
      "empty = StartMovie('', false, false)");
  EXPECT_EQ(Global("started"), "false");
  EXPECT_EQ(Global("playing"), "false");
  EXPECT_EQ(Global("empty"), "false");
  EXPECT_FALSE(mManager->IsMovieShown());
  EXPECT_FALSE(mManager->DoesMovieBlockInput());
}

}  // namespace
