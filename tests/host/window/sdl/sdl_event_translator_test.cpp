/*
 * Checks how SDL events turn into the window messages a game expects, without opening an SDL
 * window. Helpers build events by hand, a fake directory supplies window handles and rectangles,
 * and Translate returns the messages for each event. The translator remembers things between
 * calls, such as held buttons, Shift and a recent focus, so the order of events within a test
 * matters. The activation tests make a new translator for each case to keep that memory from
 * leaking across.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/window/key_param.h"
#include "host/window/sdl/sdl_event_translator.h"

namespace host::window {
namespace {

constexpr std::uint32_t kSdlId = 7;
constexpr WindowHandle kWindow = static_cast<WindowHandle>(3);

class FakeDirectory : public SdlWindowDirectory {
 public:
  // Knows a single window. Any other id gives kNone, which lets a test check that events of
  // foreign windows yield no messages.
  WindowHandle HandleOfSdlWindow(std::uint32_t id) override {
    return id == kSdlId ? kWindow : WindowHandle::kNone;
  }
  // The outer rectangle is 640 by 480 at (100, 50), and the client rectangle has the same size at
  // the origin. Messages that report position or size must take it from here, as the events built
  // below carry neither.
  Rect OuterRectOf(WindowHandle) override { return {100, 50, 740, 530}; }
  Rect ClientRectOf(WindowHandle) override { return {0, 0, 640, 480}; }
};

// SDL_Event is a union, so it is zeroed first and then filled through its key member. The physical
// key (scancode) and the layout's key (sym) are given separately, because a test needs them to
// differ.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
  SDL_Event e{};
  e.key.type = type;
  e.key.windowID = kSdlId;
  e.key.repeat = repeat;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Sets no data1 or data2, so size and position events are translated from the directory's
// rectangles alone.
SDL_Event WindowEvent(Uint8 kind, Uint32 timestamp = 0) {
  SDL_Event e{};
  e.window.type = SDL_WINDOWEVENT;
  e.window.windowID = kSdlId;
  e.window.event = kind;
  e.window.timestamp = timestamp;
  return e;
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 timestamp = 0) {
  SDL_Event e{};
  e.button.type = type;
  e.button.windowID = kSdlId;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.timestamp = timestamp;
  return e;
}

// mDirectory is declared before mTranslator because members are constructed in that order and the
// translator is given the directory.
class SdlEventTranslatorTest : public ::testing::Test {
 protected:
  FakeDirectory mDirectory;
  SdlEventTranslator mTranslator{mDirectory};
};

TEST_F(SdlEventTranslatorTest, KeysBecomeVirtualKeysWithTheirParamBits) {
  struct Case {
    const char* label;
    SDL_Event event;
    MessageId id;
    VirtualKey key;
    // The order is repeat count, scan code, extended, Alt, previously down, released. A release
    // therefore ends in 1, 1, since a key going up was down before.
    KeyParam bits;
    // Printable keys expect none, even Space, because their characters arrive as SDL's text input
    // instead; producing them here as well would type them twice. Control characters are made from
    // the key: Ctrl+C gives 0x43 - 0x40 = 3, and Enter 13, Escape 27 and Backspace 8. With Alt
    // held, Enter gives none.
    std::vector<std::uintptr_t> characters;  // the kChar messages that follow
  } cases[] = {
      {"letter from the layout", Key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, 0), MessageId::kKeyDown,
       VirtualKey::kA, {1, 0x10, 0, 0, 0, 0}, {}},
      {"arrow is extended", Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 0), MessageId::kKeyDown,
       VirtualKey::kLeft, {1, 0x4B, 1, 0, 0, 0}, {}},
      {"keypad 8 with Num Lock", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM),
       MessageId::kKeyDown, VirtualKey::kNumpad8, {1, 0x48, 0, 0, 0, 0}, {}},
      {"keypad 8 without Num Lock", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, 0),
       MessageId::kKeyDown, VirtualKey::kUp, {1, 0x48, 0, 0, 0, 0}, {}},
      {"keypad Enter", Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM),
       MessageId::kKeyDown, VirtualKey::kReturn, {1, 0x1C, 1, 0, 0, 0}, {13}},
      {"right Control", Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL),
       MessageId::kKeyDown, VirtualKey::kControl, {1, 0x1D, 1, 0, 0, 0}, {}},
      {"auto-repeat", Key(SDL_KEYDOWN, SDL_SCANCODE_HOME, SDLK_HOME, 0, 1), MessageId::kKeyDown,
       VirtualKey::kHome, {1, 0x47, 1, 0, 1, 0}, {}},
      {"release", Key(SDL_KEYUP, SDL_SCANCODE_END, SDLK_END, 0), MessageId::kKeyUp,
       VirtualKey::kEnd, {1, 0x4F, 1, 0, 1, 1}, {}},
      {"Space", Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE, 0), MessageId::kKeyDown,
       VirtualKey::kSpace, {1, 0x39, 0, 0, 0, 0}, {}},
      {"F2", Key(SDL_KEYDOWN, SDL_SCANCODE_F2, SDLK_F2, 0), MessageId::kKeyDown, VirtualKey::kF2,
       {1, 0x3C, 0, 0, 0, 0}, {}},
      {"Alt+F4", Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), MessageId::kSysKeyDown,
       VirtualKey::kF4, {1, 0x3E, 0, 1, 0, 0}, {}},
      {"Alt+Enter has no character", Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
       MessageId::kSysKeyDown, VirtualKey::kReturn, {1, 0x1C, 0, 1, 0, 0}, {}},
      {"Ctrl+C makes control character 3", Key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
       MessageId::kKeyDown, VirtualKey::kC, {1, 0x2E, 0, 0, 0, 0}, {3}},
      {"Escape", Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0), MessageId::kKeyDown,
       VirtualKey::kEscape, {1, 0x01, 0, 0, 0, 0}, {27}},
      {"Backspace", Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0),
       MessageId::kKeyDown, VirtualKey::kBack, {1, 0x0E, 0, 0, 0, 0}, {8}},
      {"grave accent key", Key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0),
       MessageId::kKeyDown, VirtualKey::kOem3, {1, 0x29, 0, 0, 0, 0}, {}},
      {"Insert", Key(SDL_KEYDOWN, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT),
       MessageId::kKeyDown, VirtualKey::kInsert, {1, 0x52, 1, 0, 0, 0}, {}},
  };
  // The first case shows where the two halves come from: the key at the Q position on a layout
  // that has A there gives virtual key A, but scan code 0x10 of the position. The keypad cases
  // keep one scan code, 0x48, while Num Lock in the event's modifiers chooses between the digit
  // and the arrow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto messages = mTranslator.Translate(c.event);
    // The key message comes first and its characters follow, so the total is one more than the
    // characters.
    ASSERT_EQ(messages.size(), 1 + c.characters.size());
    EXPECT_EQ(messages[0].window, kWindow);
    EXPECT_EQ(messages[0].id, c.id);
    EXPECT_EQ(messages[0].wParam, static_cast<std::uintptr_t>(c.key));
    EXPECT_EQ(KeyParam::Unpack(messages[0].lParam), c.bits);
    for (std::size_t i = 0; i < c.characters.size(); ++i) {
      EXPECT_EQ(messages[1 + i].id, MessageId::kChar);
      EXPECT_EQ(messages[1 + i].wParam, c.characters[i]);
    }
  }
  // The codes the scripts get for them (the script reference's platform.KEYS).
  EXPECT_EQ(static_cast<int>(VirtualKey::kSpace), 32);
  EXPECT_EQ(static_cast<int>(VirtualKey::kF1), 112);
  EXPECT_EQ(static_cast<int>(VirtualKey::kF2), 113);
  // The function keys run on without a gap: 112 + 11 = 123.
  EXPECT_EQ(static_cast<int>(VirtualKey::kF12), 123);
  // A key of another program's window, or one without a virtual key.
  SDL_Event foreign = Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0);
  // The same key would be translated for the known window, so an empty result here comes from the
  // window id alone.
  foreign.key.windowID = kSdlId + 1;
  EXPECT_TRUE(mTranslator.Translate(foreign).empty());
  // This key has a scancode and a keycode in SDL but no virtual key here, and yields no message
  // rather than one with a zero key.
  EXPECT_TRUE(mTranslator.Translate(Key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, 0)).empty());
}

TEST_F(SdlEventTranslatorTest, TextBecomesUtf16CharacterMessages) {
  SDL_Event e{};
  e.text.type = SDL_TEXTINPUT;
  e.text.windowID = kSdlId;
  // Seven bytes of UTF-8 plus the terminator, well within SDL's fixed text buffer. They hold three
  // characters but give four messages, since the last one lies above U+FFFF and is split into a
  // surrogate pair.
  std::strcpy(e.text.text, "8\xC3\xA9\xF0\x9F\x98\x80");
  std::vector<std::uintptr_t> units;
  for (const Message& m : mTranslator.Translate(e)) {
    EXPECT_EQ(m.id, MessageId::kChar);
    units.push_back(m.wParam);
  }
  EXPECT_EQ(units, (std::vector<std::uintptr_t>{'8', 0xE9, 0xD83D, 0xDE00}));
}

TEST_F(SdlEventTranslatorTest, MouseCarriesButtonsAndModifiersAndTheWheelItsDelta) {
  // SDL's mouse events carry no keyboard modifiers, so the translator has to remember Shift from
  // this key press. It is not released in this test, which is why kShift appears in the flags all
  // the way down.
  mTranslator.Translate(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));

  SDL_Event move{};
  move.motion.type = SDL_MOUSEMOTION;
  move.motion.windowID = kSdlId;
  move.motion.x = 30;
  move.motion.y = -4;
  // The motion event lists the buttons held. The translator keeps them, so the right button counts
  // as held in the cases below though no press of it was seen.
  move.motion.state = SDL_BUTTON_RMASK;
  auto messages = mTranslator.Translate(move);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kMouseMove);
  EXPECT_EQ(messages[0].wParam, MouseKeyFlag::kRightButton | MouseKeyFlag::kShift);
  EXPECT_EQ(LowHalf(messages[0].lParam), 30);
  // A pointer above the window has a negative y, which must come back with its sign.
  EXPECT_EQ(HighHalf(messages[0].lParam), -4);

  struct Case {
    const char* label;
    SDL_Event event;
    MessageId id;
    // The flags after the event: a press includes its own button, a release no longer does.
    std::uintptr_t keys;
  } cases[] = {
      {"left down, right still held", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2),
       MessageId::kLeftButtonDown,
       MouseKeyFlag::kLeftButton | MouseKeyFlag::kRightButton | MouseKeyFlag::kShift},
      {"middle down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2),
       MessageId::kMiddleButtonDown,
       MouseKeyFlag::kLeftButton | MouseKeyFlag::kRightButton | MouseKeyFlag::kMiddleButton |
           MouseKeyFlag::kShift},
      {"left up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2), MessageId::kLeftButtonUp,
       MouseKeyFlag::kRightButton | MouseKeyFlag::kMiddleButton | MouseKeyFlag::kShift},
      {"right up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2), MessageId::kRightButtonUp,
       MouseKeyFlag::kMiddleButton | MouseKeyFlag::kShift},
  };
  // The cases form one sequence on one translator. Starting from right, the held buttons become
  // right and left, then all three, then right and middle, then middle alone. Reordering the cases
  // changes the flags to expect.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    messages = mTranslator.Translate(c.event);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, c.id);
    EXPECT_EQ(messages[0].wParam, c.keys);
  }

  messages = mTranslator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 5, 6));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MessageId::kExtraButtonDown);
  // As the extra buttons share a message id, the second one is told by the 2 in the high half of
  // wParam.
  EXPECT_EQ(HighHalf(static_cast<std::intptr_t>(messages[0].wParam)), 2);

  SDL_Event wheel{};
  wheel.wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = kSdlId;
  wheel.wheel.y = 1;
  wheel.wheel.mouseX = 9;
  messages = mTranslator.Translate(wheel);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(HighHalf(static_cast<std::intptr_t>(messages[0].wParam)), kWheelStep);
  // The position comes from the wheel event's own mouseX, not from the last motion, which was at x
  // = 30.
  EXPECT_EQ(LowHalf(messages[0].lParam), 9);
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // A flipped direction means SDL reports the turn with its sign reversed, so the same y = 1 must
  // now count as one step the other way.
  EXPECT_EQ(HighHalf(static_cast<std::intptr_t>(mTranslator.Translate(wheel)[0].wParam)),
            -kWheelStep);
  wheel.wheel.y = 0;  // a sideways turn
  EXPECT_TRUE(mTranslator.Translate(wheel).empty());
}

TEST_F(SdlEventTranslatorTest, WindowEventsBecomeActivationSizePaintCloseAndLeave) {
  struct Case {
    const char* label;
    Uint8 kind;
    // Compared as a whole, so the order counts as well as the ids. An empty list means that the
    // event must be swallowed.
    std::vector<MessageId> ids;
  } cases[] = {
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, {MessageId::kActivateApp, MessageId::kActivate}},
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, {MessageId::kActivateApp, MessageId::kActivate}},
      {"minimised", SDL_WINDOWEVENT_MINIMIZED, {MessageId::kSize, MessageId::kWindowPosChanged}},
      {"restored", SDL_WINDOWEVENT_RESTORED, {MessageId::kSize, MessageId::kWindowPosChanged}},
      {"moved", SDL_WINDOWEVENT_MOVED, {MessageId::kWindowPosChanged}},
      {"exposed", SDL_WINDOWEVENT_EXPOSED, {MessageId::kPaint}},
      {"close request", SDL_WINDOWEVENT_CLOSE, {MessageId::kClose}},
      {"pointer left", SDL_WINDOWEVENT_LEAVE, {MessageId::kMouseLeave}},
      {"pointer entered", SDL_WINDOWEVENT_ENTER, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<MessageId> ids;
    for (const Message& m : mTranslator.Translate(WindowEvent(c.kind))) {
      EXPECT_EQ(m.window, kWindow);
      ids.push_back(m.id);
    }
    EXPECT_EQ(ids, c.ids);
  }
  // Gaining and losing the focus give the same two ids, so only wParam tells them apart: 1 for
  // active, 0 for inactive.
  EXPECT_EQ(mTranslator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED))[0].wParam, 1u);
  EXPECT_EQ(mTranslator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST))[0].wParam, 0u);
  const auto minimised = mTranslator.Translate(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_EQ(minimised[0].wParam, static_cast<std::uintptr_t>(SizeKind::kMinimized));
  const auto restored = mTranslator.Translate(WindowEvent(SDL_WINDOWEVENT_RESTORED));
  // The size comes from the directory's client rectangle and the position below from its outer
  // one, packed as x and y halves.
  EXPECT_EQ(restored[0].lParam, PackPoint(640, 480));
  EXPECT_EQ(restored[1].wParam, static_cast<std::uintptr_t>(PackPoint(100, 50)));
  EXPECT_EQ(restored[1].lParam, PackPoint(640, 480));
}

TEST_F(SdlEventTranslatorTest, TheClickThatActivatesTheWindowSaysSo) {
  mTranslator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 1000));
  // Pressed at the same timestamp as the focus, so the press is taken as the one that activated
  // the window and gives two messages, the activation first.
  auto messages = mTranslator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 1000));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, MessageId::kMouseActivate);
  // The high half names the mouse message that caused the activation, so the procedure can tell
  // which button it was before the press itself arrives.
  EXPECT_EQ(HighHalf(messages[0].lParam), static_cast<int>(MessageId::kLeftButtonDown));
  EXPECT_EQ(messages[1].id, MessageId::kLeftButtonDown);
  // Only the first click after the focus came.
  mTranslator.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1, 1010));
  // Just 20 ms after the focus, but the first press has already used up the activation, so the
  // button message comes alone.
  EXPECT_EQ(mTranslator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 1020)).size(),
            1u);
}

// Only the press that came with the focus activated the window: one a
// player makes after switching back from the keyboard (a fast one too: the
// "Resume" button a third of a second later) is a click of its own, and so
// is every press after a focus that came while a button was held.
TEST_F(SdlEventTranslatorTest, OnlyThePressThatCameWithTheFocusActivatedTheWindow) {
  const struct {
    const char* label;
    // True when a button went down before the focus came and was let go after it.
    bool heldAsTheFocusCame;
    Uint32 pressAt;  // the focus comes at 1000
    bool activating;
  } cases[] = {
      {"the same pass", false, 1000, true},
      {"a few milliseconds later", false, 1012, true},
      {"a third of a second later", false, 1300, false},
      {"a tenth of a second later", false, 1100, false},
      {"seconds later", false, 9000, false},
      {"after a focus that came with a held button", true, 1005, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new translator for each case, as the held buttons and the used-up activation of one case
    // would change the next.
    SdlEventTranslator translator(mDirectory);
    translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 500));
    if (c.heldAsTheFocusCame) {
      // The button goes down at 998, before the focus, and up at 1002. The press at 1005 is then
      // only 5 ms after the focus, near enough by time alone, so it is the held button that must
      // rule it out.
      translator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 998));
      translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 1000));
      translator.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1, 1002));
    } else {
      translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 1000));
    }
    const auto messages =
        translator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, c.pressAt));
    ASSERT_FALSE(messages.empty());
    // Whether or not an activation comes first, the button message itself must still be delivered,
    // as the last one.
    EXPECT_EQ(messages.front().id == MessageId::kMouseActivate, c.activating);
    EXPECT_EQ(messages.back().id, MessageId::kLeftButtonDown);
  }
}

// Where the window system gives its own times of the focus and the press,
// they tell the activating click, not when the game read the events: a
// busy game reads a focus and a click made a third of a second later in
// one pass, at one time. The press that gave the focus was made before it.
TEST_F(SdlEventTranslatorTest, TheWindowSystemsTimesTellTheActivatingClick) {
  const struct {
    const char* label;
    // 69990 lies 10 ms before the focus, and a plain unsigned difference would wrap to 4294967286,
    // far too late. The comparison has to accept a press slightly earlier than the focus.
    std::uint32_t pressServerTime;  // the focus came at 70000 by the server's clock
    bool activating;
  } cases[] = {
      {"the press that gave the focus", 69990, true},
      {"a press as the focus came", 70010, true},
      {"a third of a second later, read together", 70300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SdlEventTranslator translator(mDirectory);
    translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 500));
    // The server's time is noted before the SDL event it belongs to, for the focus and for the
    // press alike, so that it is there when Translate handles the event.
    translator.NoteFocusServerTime(70000);
    translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 1000));
    translator.NotePressServerTime(c.pressServerTime);
    // SDL's own timestamps are both 1000 in each case and would make every press an activating
    // one. The last case passes only if the server's difference, 70300 - 70000 = 300 ms, is used
    // instead.
    const auto messages =
        translator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 1000));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().id == MessageId::kMouseActivate, c.activating);
  }
  // A focus lost since its time was noted has no time: SDL's times again.
  SdlEventTranslator translator(mDirectory);
  // The time is noted before the loss of focus, which must discard it. Had 70000 been kept, the
  // press at 70300 would be 300 ms late and not activating; by SDL's times, 1000 and 1000, it is.
  translator.NoteFocusServerTime(70000);
  translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 500));
  translator.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 1000));
  translator.NotePressServerTime(70300);
  EXPECT_EQ(
      translator.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 1000)).front().id,
      MessageId::kMouseActivate);
}

}  // namespace
}  // namespace host::window
