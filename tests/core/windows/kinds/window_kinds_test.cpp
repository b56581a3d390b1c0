// The concrete windows over the fake host without a display: layers, the
// button's states, messages and radio groups, text-entry editing, the
// slider's messages, the cross-promotion links and the input routing.
#include <gtest/gtest.h>

#include "../window_test_support.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/script/window_style.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/platform/events/engine_keys.h"
#include "core/windows/kinds/engine_windows.h"
#include "core/windows/kinds/button.h"
#include "core/windows/kinds/image.h"
#include "core/windows/kinds/layered_window.h"
#include "core/windows/kinds/slider.h"
#include "core/windows/kinds/text.h"
#include "core/windows/kinds/text_edit.h"
#include "core/windows/kinds/xsell_window.h"
#include "core/windows/kinds/window_input.h"
#include "core/windows/kinds/window_kind_services.h"

namespace {

// Each test gets a manager whose kinds reach the fake host and a real font cache through one
// services object. That object must exist before a test creates a window that draws or measures
// text, so SetUp installs it right after the base set-up.
class WindowKindsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Of the five collaborators just the host and the fonts are given. The tests of this fixture
    // must therefore not depend on what the three null arguments would provide.
    mServices = std::make_unique<TWindowKindServices>(mHost, nullptr, nullptr, mFonts, nullptr);
    mManager->SetServices(mServices.get());
  }
  // The windows go with the manager, while their services still stand.
  void TearDown() override {
    WindowTest::TearDown();
    mServices.reset();
  }
  // The types of the queued messages, in order, with their names.
  std::vector<std::pair<uint32_t, std::string>> Queue() const {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const auto& message : mManager->GetQueue()) out.emplace_back(message->GetType(), message->GetName().CStr());
    return out;
  }
  // This reads the window's own flag bit and says nothing about its parents. The layered window
  // shows and hides its children through the same bit, so the layer tests can use it to see which
  // layer is up.
  bool Enabled(const TWindow& window) const { return (window.GetFlags() & kWindowEnabled) != 0; }

  // The services are built with this cache, so it is declared before them: members are destroyed
  // in reverse order, and the cache outlives the services even if TearDown does not get to reset
  // them.
  TFontCache mFonts{DefaultFontImage()};
  std::unique_ptr<TWindowKindServices> mServices;
};

// A child joins the layer that is current when it is added. With three layers, "first" lands in
// layer 0, "second" in layer 1, and "common" in all three, and the selected layer decides whose
// enabled flag is set.
TEST_F(WindowKindsTest, LayersShowOneLayerAndChildrenOfAllLayersStayShown) {
  TLayeredWindow layered(*mManager, 3);
  auto& first = Add(layered, std::make_unique<TWindow>(*mManager), "first");
  layered.SelectLayer(1);
  auto& second = Add(layered, std::make_unique<TWindow>(*mManager), "second");
  // While all layers are selected, a new child is entered in the list of each layer. That is why
  // "common" stays enabled when layer 1 is selected next, while "first" is switched off.
  layered.SelectLayer(TLayeredWindow::kAllLayers);
  auto& common = Add(layered, std::make_unique<TWindow>(*mManager), "common");
  layered.SelectLayer(1);
  EXPECT_FALSE(Enabled(first));
  EXPECT_TRUE(Enabled(second));
  EXPECT_TRUE(Enabled(common));
  // A layer outside the window is refused and changes nothing.
  layered.SelectLayer(7);
  EXPECT_EQ(layered.GetCurrentLayer(), 1);
  EXPECT_TRUE(Enabled(second));
  // Selecting the current layer again re-enables nothing.
  second.SetFlags(second.GetFlags() & ~static_cast<uint32_t>(kWindowEnabled));
  layered.SelectLayer(1);
  EXPECT_FALSE(Enabled(second));
  // A removed child leaves every layer that held it.
  std::unique_ptr<TWindow> removed = layered.RemoveChild(&common);
  // Layer 0 still holds "first" and layer 1 still holds "second", one child each. Layer 2 held
  // nothing but "common", so it must now be empty.
  for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(layered.GetLayer(layer).size(), layer == 2 ? 0u : 1u);
  // RemoveChild gives ownership back to the caller, and the test passes it on to the manager,
  // which deletes the window later instead of in the middle of the test.
  mManager->DeferDelete(std::move(removed));
}

// A button as the window library builds it from a description.
class ButtonTest : public WindowKindsTest {
 protected:
  // The fields are pasted into a Lua table constructor, so they must be valid Lua. Each call
  // overwrites the global gButton, which is harmless here because the style is read before the
  // function returns. The button joins its parent first, then Init reads the description and
  // InitFit follows it.
  TButton& MakeButton(TWindow& parent, const std::string& fields) {
    Run("gButton = {" + fields + "}");
    lua_State* state = mScript->GetState();
    lua_getglobal(state, "gButton");
    TLuaTable table(state);
    TWindowStyle style(&table);
    auto& button = Add(parent, std::make_unique<TButton>(*mManager));
    button.Init(style);
    button.InitFit(style);
    return button;
  }
};

// The press alone changes the look and posts nothing that is checked; the release inside the 40 by
// 20 button is what fires it. Firing leaves two messages in the queue and the button's name in
// gReturnValue.
TEST_F(ButtonTest, AClosingButtonPostsCloseBeforeItsPressAndAnswersItsName) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TButton& button = MakeButton(dialog, "name = 'ok', w = 40, h = 20, close = true");
  EXPECT_TRUE(button.OnMouseDown({5, 5}));
  EXPECT_EQ(button.GetVisualState(), TButton::State::kPressed);
  EXPECT_TRUE(button.OnMouseUp({5, 5}));
  const auto queue = Queue();
  // An assertion instead of an expectation, because the next lines index the vector and would read
  // past its end if a message were absent.
  ASSERT_EQ(queue.size(), 2u);
  // The close message carries the id string of the dialog, so it names the window to close,
  // whereas the press message carries the name of the button.
  EXPECT_EQ(queue[0], std::make_pair(static_cast<uint32_t>(kCloseWindow), std::string(dialog.GetIdString().CStr())));
  EXPECT_EQ(queue[1], std::make_pair(static_cast<uint32_t>(kButtonPress), std::string("ok")));
  // The answer is already set before any message is delivered. Whoever waits for the dialog can
  // therefore read it as soon as the close message has done its work.
  EXPECT_EQ(Global("gReturnValue"), "ok");
  // The messages close the dialog once delivered.
  Frame();
  // The screen is itself a modal window at the bottom of the stack, so closing the last dialog
  // leaves the screen on top and not a null pointer.
  EXPECT_EQ(mManager->TopModal(), mManager->GetScreen());
}

// A push button uses layer 0 at rest, 1 when pressed and 2 under the mouse. A toggle that is on
// rests on layer 1 and uses 3 under the mouse, and a press shows it the layer of the opposite
// state, here 0.
TEST_F(ButtonTest, PushAndToggleButtonsShowTheLayerOfTheirState) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TButton& push = MakeButton(dialog, "name = 'push', w = 40, h = 20");
  EXPECT_EQ(push.GetCurrentLayer(), 0);
  push.OnMouseMove({1, 1});
  EXPECT_EQ(push.GetCurrentLayer(), 2);
  push.OnMouseDown({1, 1});
  EXPECT_EQ(push.GetCurrentLayer(), 1);
  // A press that misses the button is cancelled at once.
  push.OnMouseDown({60, 1});
  EXPECT_EQ(push.GetVisualState(), TButton::State::kNormal);
  TButton& toggle = MakeButton(dialog, "name = 'toggle', w = 40, h = 20, type = kToggle, on = true");
  EXPECT_EQ(toggle.GetCurrentLayer(), 1);
  toggle.OnMouseDown({1, 1});
  EXPECT_EQ(toggle.GetCurrentLayer(), 0);
  // Layer 3 is the hover look of a toggle that is on. It also shows that the mouse press above
  // changed the picture but not the toggle state, since an off toggle would not use this layer.
  toggle.SetVisualState(TButton::State::kHover);
  EXPECT_EQ(toggle.GetCurrentLayer(), 3);
  toggle.OnMouseLeave();
  // Click performs the whole press, and this is what flips the toggle. It was described with on =
  // true and no release has been sent before, so a single click leaves it off.
  toggle.Click();
  EXPECT_FALSE(toggle.GetToggleState());
}

// A radio button described with beginGroup starts a new group, and those made after it join that
// group. Here a and b form one group, c and d the next.
TEST_F(ButtonTest, ARadioButtonTurnsOffTheOthersOfItsGroupOnly) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TButton& a = MakeButton(dialog, "name = 'a', w = 9, h = 9, type = kRadio, beginGroup = true");
  TButton& b = MakeButton(dialog, "name = 'b', w = 9, h = 9, type = kRadio");
  TButton& c = MakeButton(dialog, "name = 'c', w = 9, h = 9, type = kRadio, beginGroup = true");
  TButton& d = MakeButton(dialog, "name = 'd', w = 9, h = 9, type = kRadio");
  // Both can be on together because they belong to different groups. This gives each group a
  // button that the later calls have to turn off.
  for (TButton* button : {&a, &c}) button->SetToggleState(true);
  b.SetToggleState(true);
  EXPECT_FALSE(a.GetToggleState());
  EXPECT_TRUE(b.GetToggleState());
  // Turning b on has switched a off, yet c is untouched. Without the group check, every other
  // radio button in the dialog would have gone off.
  EXPECT_TRUE(c.GetToggleState());
  d.SetToggleState(true);
  EXPECT_FALSE(c.GetToggleState());
  EXPECT_TRUE(b.GetToggleState());
}

// The key reaches a button through the input router, without the mouse and without the focus. The
// cancel and default fields of a description mark the button that answers for the dialog.
TEST_F(ButtonTest, ReturnAndEscapeFireTheDefaultAndCancelButtons) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  MakeButton(dialog, "name = 'yes', w = 9, h = 9, close = true, default = true");
  MakeButton(dialog, "name = 'no', w = 9, h = 9, close = true, cancel = true");
  TWindowInput input(*mManager);
  TPlatformEvent escape;
  FillPlatformEvent(escape, PlatformEventType::kKeyDown, 0, 0, kEscape, 0);
  EXPECT_TRUE(input.HandleEvent(escape));
  // The answer is stored while the key event is handled, but the dialog itself stays until the
  // queue is delivered, which is why a Frame comes before the check of the top window.
  EXPECT_EQ(Global("gReturnValue"), "no");
  Frame();
  EXPECT_EQ(mManager->TopModal(), mManager->GetScreen());
  // With no dialog open, Escape is the game's.
  EXPECT_FALSE(input.HandleEvent(escape));
}

// The command of a button is queued, not run on the spot, and GetButtonName must still give the
// right name when it runs. The name reaches Lua as a string value, so its content has no influence
// on the code.
TEST_F(ButtonTest, AButtonCommandRunsWithTheButtonsNameAsAValue) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  // A name that would end a long string and run code stays a name.
  MakeButton(dialog, "name = 'x]] gHacked = 1 --', w = 9, h = 9, command = function() gRan = GetButtonName() end");
  // The lookup uses the complete odd name, so finding the button also proves that the description
  // kept the text unchanged.
  auto* button = static_cast<TButton*>(dialog.FindChild("x]] gHacked = 1 --", -1));
  ASSERT_NE(button, nullptr);
  button->Fire();
  // No script is waiting that would take commands from the queue, so the test runs them itself.
  // Firing has only appended the function to gCommandQueue.
  Run("for _, command in ipairs(gCommandQueue) do command() end");
  EXPECT_EQ(Global("gRan"), "x]] gHacked = 1 --");
  // Global gives the value as text, with "nil" for a name that is not set. Had the name been
  // spliced into a [[...]] string, its ]] would have ended the string and the assignment after it
  // would have run.
  EXPECT_EQ(Global("gHacked"), "nil");
}

// A text entry in a modal window, as the library makes one.
class TextEditTest : public WindowKindsTest {
 protected:
  // As with the button, the entry is put into its parent before Init reads the style. The global
  // gEntry is reused by each call, so an entry must not be expected to look at it later.
  TTextEdit& MakeEntry(TWindow& parent, const std::string& fields) {
    Run("gEntry = {" + fields + "}");
    lua_State* state = mScript->GetState();
    lua_getglobal(state, "gEntry");
    TLuaTable table(state);
    TWindowStyle style(&table);
    auto& entry = Add(parent, std::make_unique<TTextEdit>(*mManager));
    entry.Init(style);
    return entry;
  }
  // The entry receives one OnText call per character, the way typing delivers them, so the length
  // limit and the change messages are exercised for each one and not once for the whole string.
  void Type(TTextEdit& entry, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      // The lead byte of a UTF-8 character tells its length: from 240 four bytes, from 224 three,
      // from 192 two, below that one. For example, 0xC3 is 195, so two bytes are sent together. If
      // the text ends early, substr returns what is left and the loop ends.
      const std::size_t length = lead >= 240 ? 4 : lead >= 224 ? 3 : lead >= 192 ? 2 : 1;
      entry.OnText(TString(text.substr(at, length).c_str()));
      at += length;
    }
  }
};

TEST_F(TextEditTest, TypingStopsAtTheLengthAndBackspaceRemovesWholeCharacters) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TTextEdit& plain = MakeEntry(dialog, "name = 'plain', w = 200, h = 30");
  Type(plain, "abcdefghij");
  // Without a length in the description the limit stops the text after nine characters, so the
  // tenth letter, j, is dropped.
  EXPECT_STREQ(plain.GetLabel().CStr(), "abcdefghi");
  TTextEdit& wide = MakeEntry(dialog, "name = 'wide', w = 200, h = 30, utf8 = true, length = 3");
  Type(wide, "\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB");
  // The length counts characters when utf8 is on. Four accented letters of two bytes each are
  // typed and three are kept, which makes six bytes; a limit in bytes would have cut the second
  // letter in half.
  EXPECT_STREQ(wide.GetLabel().CStr(), "\xC3\xA9\xC3\xA8\xC3\xAA");
  EXPECT_TRUE(wide.OnChar(kBackspace));
  EXPECT_STREQ(wide.GetLabel().CStr(), "\xC3\xA9\xC3\xA8");
  // A lone byte of a longer character is never typed in.
  EXPECT_FALSE(wide.OnChar(0xC3));
  EXPECT_STREQ(wide.GetLabel().CStr(), "\xC3\xA9\xC3\xA8");
  // The cursor is a byte offset that moves by whole characters. Two letters are left, so it stands
  // at 4, and one step to the left puts it at 2, not at 3 and not at character 1.
  wide.OnKeyDown(kLeft, 0);
  EXPECT_EQ(wide.GetCursor(), 2u);
  TTextEdit& empty = MakeEntry(dialog, "name = 'empty', w = 200, h = 30");
  // Typing in the other entries has already queued messages, so the test compares with the count
  // before the key and not with zero.
  const std::size_t queued = mManager->GetQueuedMessageCount();
  EXPECT_FALSE(empty.OnChar(kBackspace));
  EXPECT_EQ(mManager->GetQueuedMessageCount(), queued) << "nothing changed, nothing posted";
}

// The label holds the real text and the layout holds what is drawn, so a password shows one star
// per character while the label stays readable to the game.
TEST_F(TextEditTest, PasswordsIgnoredCharactersAndPaste) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TTextEdit& secret = MakeEntry(dialog, "name = 'secret', w = 200, h = 30, password = true, ignore = '-'");
  Type(secret, "a-b");
  EXPECT_STREQ(secret.GetLabel().CStr(), "ab");
  EXPECT_STREQ(secret.GetLayout()->GetText().CStr(), "**");
  int changes = 0;
  // The comparison yields 0 or 1 and is added as a number. The name is checked too, because
  // messages of other windows could be in the same queue.
  for (const auto& [type, name] : Queue()) changes += type == kTextEditChanged && name == "secret";
  EXPECT_EQ(changes, 3) << "the ignored character counts as an edit";
  mHost.mClipboard = "x\ty";
  EXPECT_TRUE(secret.OnKeyDown('V', kModifierCtrl));
  // Pasting replaces the content: the earlier "ab" is gone instead of becoming "abxy". The tab in
  // the clipboard is dropped, leaving the two letters around it.
  EXPECT_STREQ(secret.GetLabel().CStr(), "xy");
  // The label of a description is the first content, as written.
  TTextEdit& named = MakeEntry(dialog, "name = 'named', w = 200, h = 30, label = 'hello'");
  EXPECT_STREQ(named.GetLabel().CStr(), "hello");
  // The cursor starts behind the five letters of the label, so typing goes on at the end of the
  // given text.
  EXPECT_EQ(named.GetCursor(), 5u);
}

// The key that opens a dialog (here the game's answer to it) is followed by
// the character it types: that belongs to the game, not to the dialog's
// entry. The next key types as usual.
TEST_F(TextEditTest, TheCharacterOfTheKeyThatOpenedTheDialogIsNotTyped) {
  MakeScript();
  MakeScreen();
  TWindowInput input(*mManager);
  auto event = [](PlatformEventType type, uint32_t code) {
    TPlatformEvent e;
    FillPlatformEvent(e, type, 0, 0, code, 0);
    return e;
  };
  EXPECT_FALSE(input.HandleEvent(event(PlatformEventType::kKeyDown, 'N')));
  TModalWindow& dialog = PushModal("dialog");
  TTextEdit& entry = MakeEntry(dialog, "name = 'player', w = 200, h = 30");
  // The entry must have the focus before the character comes. Otherwise the character would miss
  // it for lack of a target, and the empty label would prove nothing.
  mManager->SetFocus(&entry);
  // The router reports the character as handled although no window took it. It is swallowed
  // because its key went down before the dialog was there.
  EXPECT_TRUE(input.HandleEvent(event(PlatformEventType::kCharacter, 'n')));
  EXPECT_TRUE(input.HandleEvent(event(PlatformEventType::kKeyUp, 'N')));
  EXPECT_STREQ(entry.GetLabel().CStr(), "");
  // Each of these keys goes down while the dialog is open, so its character is typed. The first
  // pair also shows that the swallowing ends with the key that opened the dialog.
  for (const auto& [key, character] : {std::pair{'A', 'a'}, std::pair{'B', 'b'}}) {
    EXPECT_TRUE(input.HandleEvent(event(PlatformEventType::kKeyDown, key)));
    EXPECT_TRUE(input.HandleEvent(event(PlatformEventType::kUnicodeChar, character)));
  }
  EXPECT_STREQ(entry.GetLabel().CStr(), "ab");
}

// Tab goes to the next enabled entry in the order they were made and wraps from the last to the
// first. The calls go straight to OnChar, so the entry that gets the key decides where the search
// starts, whoever has the focus.
TEST_F(TextEditTest, TabMovesTheFocusAroundTheEnabledEntries) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  TTextEdit& first = MakeEntry(dialog, "name = 'first', w = 200, h = 30");
  TTextEdit& second = MakeEntry(dialog, "name = 'second', w = 200, h = 30");
  TTextEdit& third = MakeEntry(dialog, "name = 'third', w = 200, h = 30");
  ASSERT_EQ(first.GetGroup(), third.GetGroup());
  third.OnChar(kTab);
  EXPECT_EQ(mManager->GetFocus(), &first);
  first.OnChar(kTab);
  EXPECT_EQ(mManager->GetFocus(), &second);
  first.SetFlags(first.GetFlags() & ~static_cast<uint32_t>(kWindowEnabled));
  third.SetFlags(third.GetFlags() & ~static_cast<uint32_t>(kWindowEnabled));
  // With both neighbours disabled, the search passes third and first and comes back to where it
  // began. It must end there and keep the focus, not go round for good or land on a disabled
  // entry.
  second.OnChar(kTab);
  EXPECT_EQ(mManager->GetFocus(), &second);
}

// The window is taller than wide, which makes the slider vertical. The parent hears of each action
// directly, without a Frame in between, and the recorded order is part of what is checked.
TEST_F(WindowKindsTest, TheSliderClampsItsValueAndTellsItsParent) {
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  auto& parent = Add(dialog, std::make_unique<RecordingWindow>(*mManager), "parent");
  parent.SetSize(300, 300);
  Run("gSlider = { name = 's', w = 20, h = 200, value = 1.5 }");
  lua_State* state = mScript->GetState();
  lua_getglobal(state, "gSlider");
  TLuaTable table(state);
  TWindowStyle style(&table);
  auto& slider = Add(parent, std::make_unique<TSlider>(*mManager));
  slider.Init(style);
  EXPECT_FALSE(slider.IsHorizontal());
  // The description asks for 1.5, and Init limits it to the top of the range from 0 to 1.
  EXPECT_EQ(slider.GetValue(), 1.0f);
  slider.GetThumb()->SetSize(20, 20);
  slider.SetValue(0.5f, true);
  // The thumb is 20 high in a track of 200, so its top can travel 180 pixels. Half of that is 90,
  // and the thumb covers 90 to 110.
  EXPECT_EQ(slider.GetThumb()->GetRect().top, 90);
  // A press above the thumb (y = 10) asks for a page up and one below it (y = 150) for a page
  // down. The slider just reports the step; moving the value is left to the parent.
  slider.OnMouseDown({5, 10});
  slider.OnMouseDown({5, 150});
  EXPECT_EQ(slider.GetValue(), 0.5f) << "a page step leaves the value";
  // y = 95 is inside the thumb, 5 below its top, and the drag keeps this offset. Moving to y = 50
  // puts the top at 45, and 45 / 180 gives 0.25.
  slider.OnMouseDown({5, 95});
  EXPECT_TRUE(slider.IsDragging());
  slider.OnMouseMove({5, 50});
  slider.OnMouseUp({5, 50});
  EXPECT_FLOAT_EQ(slider.GetValue(), 0.25f);
  // There is a single value message, from the drag. Neither the limiting in Init nor
  // SetValue(0.5f, true) has told the parent anything.
  const std::vector<uint32_t> expected = {kSliderPageUp, kSliderPageDown, kSliderValChanged, kSliderMouseUp};
  EXPECT_EQ(parent.mSeen, expected);
}

// What counts is the address of this function: the test looks up the registered type and compares
// pointers, without creating a window.
std::unique_ptr<TWindow> MakeStandInPromotion(TWindowManager& manager) {
  return std::make_unique<TWindow>(manager);
}

TEST_F(WindowKindsTest, TheManagerAloneRegistersTheCrossPromotionKind) {
  // Given to the manager after its script is installed, the creation
  // function reaches that script, and registering the other kinds keeps it.
  TWindowScript& script = MakeScript();
  mManager->SetCrossPromotionCreator(&MakeStandInPromotion);
  RegisterWindowKinds(script);
  EXPECT_EQ(script.FindWindowType("XSellWindow"), &MakeStandInPromotion);
  // This shows that the registration really ran. Without it, the check above would hold even if
  // RegisterWindowKinds had done nothing at all.
  EXPECT_EQ(script.FindWindowType("Button"), &TButton::Create);
}

TEST_F(WindowKindsTest, CrossPromotionOpensOnlyWebAddressesAndDisablesEmptySlots) {
  // The scheme is compared without regard to case, and a query after the path is accepted.
  for (const char* address : {"http://example.org/", "HTTPS://example.org/a?b"}) {
    EXPECT_TRUE(TXSellWindow::IsOpenableLink(address)) << address;
  }
  // A proper scheme at the start is not enough: a leading space, a line break or a delete
  // character makes the address unfit to be handed to the host, just like another scheme or an
  // empty text.
  for (const char* address : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://x",
                              " http://x", "http://x\n--option", "https://a\x7f"}) {
    EXPECT_FALSE(TXSellWindow::IsOpenableLink(address)) << address;
  }
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  auto& window = Add(dialog, std::make_unique<TXSellWindow>(*mManager), "xsell");
  // The script finds these children by their names, which end in the slot number. Renaming them
  // here would leave SetupXSell nothing to disable or to centre.
  auto& fourth = Add(window, std::make_unique<TWindow>(*mManager), "descrip4");
  auto& button = Add(window, std::make_unique<TWindow>(*mManager), "xsellbutton1");
  button.MoveTo(100, 50);
  button.SetSize(40, 20);
  // Without a list every slot is disabled; the placed windows are centred
  // on their positions; an empty site link opens nothing.
  Run("SetupXSell() LaunchGameLink(0) LaunchGameLink(1) LaunchGameLink(9)");
  EXPECT_FALSE(Enabled(fourth));
  // The position in the layout is the centre of the window. Half of 40 taken from 100 gives 80,
  // and half of 20 taken from 50 gives 40.
  EXPECT_EQ(button.GetRect().left, 80);
  EXPECT_EQ(button.GetRect().top, 40);
  EXPECT_TRUE(mHost.mOpened.empty());
}

// A broken list is named once on standard error and in the log with the
// file, line and column of each fault (the damage beside them goes to the
// log); the games that can be read are kept, and a link that will not open
// is refused when pressed.
TEST_F(WindowKindsTest, ABrokenCrossPromotionListIsNamedAndWhatCanBeReadIsKept) {
  Put("assets/xsell/xsell.xml",
      "<?xml version=\"1.0\"?>\n"
      "<xsell>\n"
      "  <gameinfo description=\"One\" link=\"http://one.example/\"/>\n"
      "  <gameinfo description=\"Two\" link=\"ftp://two.example/\"/>\n"
      "  <banner/>\n"
      "  <gameinfo description=\"Three\" link=\"https://three.example/\">\n"
      "</xsell>\n");
  // The index has to be built after the file is written, otherwise the list would not be found and
  // the test would take the path without a list.
  IndexAssetFolder("assets", "");
  MakeScript();
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  auto& window = Add(dialog, std::make_unique<TXSellWindow>(*mManager), "xsell");
  auto& fourth = Add(window, std::make_unique<TWindow>(*mManager), "descrip4");
  // The log keeps growing, so its present text is remembered and cut off below. The counts then
  // cover SetupXSell alone.
  const std::string logBefore = LogText();
  testing::internal::CaptureStderr();
  Run("SetupXSell()");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      said,
      "xsell/xsell.xml:4:3: game 2's link 'ftp://two.example/' is not an http or https address; it "
      "is not "
      "opened\n"
      "xsell/xsell.xml:5:3: <banner> is not part of a cross-promotion list; it is left out\n");
  const std::string log = LogText().substr(logBefore.size());
  for (const char* fault :
       {"xsell/xsell.xml:4:3: game 2's link", "xsell/xsell.xml:5:3: <banner> is not part",
        "xsell/xsell.xml:7:1: warning: </xsell> closes the <gameinfo> inside <xsell>, which "
        "stays open: what follows is read inside it"}) {
    size_t times = 0;
    // The search goes on one character after each hit, so it counts the repeats. A fault that is
    // reported by two routes and logged twice would show up as 2.
    for (size_t at = log.find(fault); at != std::string::npos; at = log.find(fault, at + 1)) ++times;
    EXPECT_EQ(times, 1u) << fault << " in " << log;
  }
  EXPECT_EQ(window.GetGameLink(1), "http://one.example/");
  // Games are numbered from 1 in the order of the list. The second keeps its number in spite of
  // its unusable link, and the <banner> takes none, so the third stays 3.
  EXPECT_EQ(window.GetGameLink(3), "https://three.example/");
  EXPECT_FALSE(Enabled(fourth));
  Run("LaunchGameLink(2) LaunchGameLink(3)");
  // Both calls go through the same function, and the host has been asked to open just the https
  // address. The ftp link of game 2 ended there.
  EXPECT_EQ(mHost.mOpened, (std::vector<std::string>{"https://three.example/"}));
}

// A list is read as the reader reads it: bare values, an end tag of another
// name and Latin-1 text are taken as written, each named once as a warning;
// of <sitelink> and <centertext> the first one counts.
TEST_F(WindowKindsTest, ACrossPromotionListIsReadAsTheReaderReadsIt) {
  // Each case is one file with everything the reader should make of it. The games are joined into
  // one string with a space after each, which explains the space at the end of the expected texts.
  const struct {
    const char* label;
    std::string text;
    const char* games;  // description|link of each
    const char* siteLink;
    const char* centerText;  // text1|text2, or empty for none
    const char* said;
  } cases[] = {
      {"the first of each",
       "<xsell>\n  <sitelink link=\"https://first.example/\"/>\n"
       "  <centertext text1=\"One\" text2=\"Two\"/>\n  <sitelink "
       "link=\"https://second.example/\"/>\n"
       "  <centertext text1=\"Three\" text2=\"Four\"/>\n</xsell>\n",
       "", "https://first.example/", "One|Two",
       "xsell/xsell.xml:4:3: warning: a second <sitelink> is left out: the first one counts\n"},
      {"bare values",
       "<xsell>\n  <gameinfo description=Caves link=https://caves.example/ linktext=Play/>\n"
       "</xsell>\n",
       "Caves|https://caves.example/ ", "", "",
       "xsell/xsell.xml:2:25: warning: the value of the attribute 'description' is not quoted; "
       "it is read as written\n"},
      {"an end tag of another name and Latin-1 text",
       "<xsell>\n  <gameinfo description=\"Caf\xE9\" link=\"https://cafe.example/\"></GameInfo>\n"
       "</xsell>\n",
       "Caf\xE9|https://cafe.example/ ", "", "",
       "xsell/xsell.xml:2:29: warning: a byte that is not UTF-8 text (0xE9); it is read as "
       "written\n"
       "xsell/xsell.xml:2:61: warning: </GameInfo> closes <gameinfo>\n"},
      {"a document type declaration",
       "<!DOCTYPE xsell [ <!ELEMENT xsell ANY> ]>\n<xsell><sitelink link=\"https://a.example/\"/>"
       "</xsell>\n",
       "", "https://a.example/", "", ""},
  };
  // Each case writes the same path again and rebuilds the index, so a list read earlier must not
  // be reused for the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Put("assets/xsell/xsell.xml", c.text);
    IndexAssetFolder("assets", "");
    testing::internal::CaptureStderr();
    const TXSellWindow::List list = TXSellWindow::ReadList("xsell/xsell.xml");
    // Columns count bytes from 1. In the bare-value case the value starts at column 25, and
    // although three values are unquoted, the one warning names the first. In the Latin-1 case the
    // byte 0xE9 counts as one column, number 29.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    std::string games;
    for (const TXSellWindow::Game& game : list.games)
      games += std::string(game.description.CStr()) + "|" + game.link.CStr() + " ";
    EXPECT_EQ(games, c.games);
    EXPECT_EQ(list.siteLink, c.siteLink);
    // The text pair is optional. A missing pair gives an empty string while a present pair gives
    // at least the bar, so the two cannot be confused.
    EXPECT_EQ(list.centerText
                  ? std::string((*list.centerText)[0].CStr()) + "|" + (*list.centerText)[1].CStr()
                  : std::string(),
              c.centerText);
  }
}

// The positions of children are relative to their parent: inner starts at 110, 110 in the dialog
// and ends at 160. The point (120, 120) is inside both windows, (200, 120) just inside outer.
TEST_F(WindowKindsTest, TheMouseGoesToTheDeepestEnabledWindowUnderIt) {
  MakeScreen();
  TModalWindow& dialog = PushModal("dialog");
  auto& outer = Add(dialog, std::make_unique<TWindow>(*mManager), "outer");
  outer.MoveTo(100, 100);
  outer.SetSize(200, 100);
  auto& inner = Add(outer, std::make_unique<TWindow>(*mManager), "inner");
  inner.MoveTo(10, 10);
  inner.SetSize(50, 50);
  EXPECT_EQ(TWindowInput::WindowAt(dialog, 120, 120), &inner);
  EXPECT_EQ(TWindowInput::WindowAt(dialog, 200, 120), &outer);
  inner.SetFlags(inner.GetFlags() & ~static_cast<uint32_t>(kWindowEnabled));
  // A disabled window does not block the mouse. The search passes over it and settles on the
  // parent that lies under the same point.
  EXPECT_EQ(TWindowInput::WindowAt(dialog, 120, 120), &outer);
}

}  // namespace

namespace {

// Ten messages more than the limit are posted without a Frame to drain them. The count stops at
// the limit, so a script that posts without end cannot make the queue grow without end.
TEST_F(WindowKindsTest, TheMessageQueueHasABound) {
  for (std::size_t i = 0; i < TWindowManager::kMaxQueuedMessages + 10; ++i) {
    mManager->PostMessage(std::make_unique<TWindowMessage>(kUserMessageBase, TString(), nullptr));
  }
  EXPECT_EQ(mManager->GetQueuedMessageCount(), TWindowManager::kMaxQueuedMessages);
}

}  // namespace
