/*
 * Turns one SDL event into zero or more window messages, addressed to the handle that the
 * directory gives for the event's SDL window id. State carries over between events: key events
 * leave the modifiers that text and mouse messages read, motion and button events leave the button
 * mask, and focus events leave what decides whether a press activated the window. Events must
 * therefore be translated in the order they came, and a press's server time must be noted before
 * its button event.
 */
#include "host/window/sdl/sdl_event_translator.h"

#include <utility>

#include "host/window/input_messages.h"
#include "host/window/sdl/sdl_key_table.h"

namespace host::window {
namespace {

// A click on an inactive window gives it the focus: the press comes first
// (the window manager gives the focus for it), or the focus and the press
// together. So the first press made before the focus came, or this soon
// after, is the click that activated the window (kMouseActivate comes
// first); a press later than that, however soon a player clicks after
// switching back to the game from the keyboard, is a click in an active
// window.
constexpr std::int32_t kActivatingClickMs = 50;

// The character message the desktop makes for a key that SDL's text input
// leaves out (control characters), or 0.
char32_t ControlCharacter(VirtualKey key, std::uint16_t modifiers) {
  // Alt with a key makes no character here, in step with Translate, which drops SDL's text while
  // Alt is held.
  if (modifiers & KMOD_ALT) return 0;
  switch (key) {
    case VirtualKey::kReturn: return U'\r';
    case VirtualKey::kBack: return U'\b';
    case VirtualKey::kTab: return U'\t';
    case VirtualKey::kEscape: return 0x1B;
    default: break;
  }
  const auto code = static_cast<std::uint8_t>(key);
  // Letter keys have their ASCII capitals as codes, so Ctrl+C gives 67 - 65 + 1 = 3.
  if ((modifiers & KMOD_CTRL) && code >= 'A' && code <= 'Z') return code - 'A' + 1;
  return 0;
}

// The press and release messages of one button, paired so that Translate can look them up by
// button number.
struct ButtonMessages {
  MessageId down;
  MessageId up;
};

}  // namespace

TranslatedKey SdlEventTranslator::TranslateKey(const SDL_Keysym& keysym) {
  // The key code decides the letter and the physical position gives only the scan code: on a
  // French keyboard the A key sits at SDL's Q position, so it reports 'A' with scan code 0x10.
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    TranslatedKey letter{static_cast<VirtualKey>('A' + (keysym.sym - SDLK_a)), 0, false};
    switch (keysym.scancode) {
// Makes one case of each table entry and uses its scan code alone; a letter at a position outside
// the table keeps scan code 0.
#define HOST_WINDOW_SDL_SCAN(sdl, vk, scan, ext) \
  case SDL_SCANCODE_##sdl: letter.scanCode = scan; break;
      HOST_WINDOW_SDL_KEYS(HOST_WINDOW_SDL_SCAN)
#undef HOST_WINDOW_SDL_SCAN
      default: break;
    }
    return letter;
  }
  // With Num Lock on, KP_7 gives kNumpad7, and with it off kHome, both with scan code 0x47 and not
  // extended. The separate Home key has the same scan code but is extended, which tells the two
  // apart.
  const bool numLock = (keysym.mod & KMOD_NUM) != 0;
  // A position in neither table returns a default TranslatedKey, whose kNone makes
  // TranslateKeyEvent drop the event.
  switch (keysym.scancode) {
#define HOST_WINDOW_SDL_KEY(sdl, vk, scan, ext) \
  case SDL_SCANCODE_##sdl: return {VirtualKey::vk, scan, ext != 0};
    HOST_WINDOW_SDL_KEYS(HOST_WINDOW_SDL_KEY)
#undef HOST_WINDOW_SDL_KEY
#define HOST_WINDOW_SDL_PAD(sdl, on, off, scan) \
  case SDL_SCANCODE_##sdl: return {numLock ? VirtualKey::on : VirtualKey::off, scan, false};
    HOST_WINDOW_SDL_KEYPAD(HOST_WINDOW_SDL_PAD)
#undef HOST_WINDOW_SDL_PAD
    default: return {};
  }
}

// Buttons come from the caller's mask, but Shift and Ctrl from the latest key event, as SDL's
// mouse events carry no modifiers.
std::uint32_t SdlEventTranslator::MouseKeys(std::uint32_t buttonMask) const {
  std::uint32_t keys = 0;
  if (buttonMask & SDL_BUTTON_LMASK) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kLeftButton);
  if (buttonMask & SDL_BUTTON_RMASK) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kRightButton);
  if (buttonMask & SDL_BUTTON_MMASK) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kMiddleButton);
  if (buttonMask & SDL_BUTTON_X1MASK) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kExtraButton1);
  if (buttonMask & SDL_BUTTON_X2MASK) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kExtraButton2);
  if (mModifiers & KMOD_SHIFT) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kShift);
  if (mModifiers & KMOD_CTRL) keys |= static_cast<std::uint32_t>(MouseKeyFlag::kControl);
  return keys;
}

void SdlEventTranslator::TranslateKeyEvent(const SDL_KeyboardEvent& event,
                                           std::vector<Message>& out) {
  // Stored before the early return below, so that a key without a virtual key, such as one missing
  // from the table, still updates the modifiers for later mouse and text events.
  mModifiers = event.keysym.mod;
  const WindowHandle window = mDirectory.HandleOfSdlWindow(event.windowID);
  const TranslatedKey key = TranslateKey(event.keysym);
  if (window == WindowHandle::kNone || key.key == VirtualKey::kNone) return;
  const bool down = event.type == SDL_KEYDOWN;
  KeyParam bits;
  bits.scanCode = key.scanCode;
  bits.extended = key.extended ? 1 : 0;
  bits.altDown = (event.keysym.mod & KMOD_ALT) ? 1 : 0;
  bits.previousDown = event.repeat ? 1 : 0;
  out.push_back(KeyMessage(window, key.key, down, bits));
  if (down) {
    // Only a press makes a character, and it follows its key message in the output.
    if (char32_t c = ControlCharacter(key.key, event.keysym.mod)) {
      AppendCharacterMessages(window, c, out);
      // Gives the character the scan code and flags of the key that made it.
      out.back().lParam = bits.Pack();
    }
  }
}

void SdlEventTranslator::TranslateWindowEvent(const SDL_WindowEvent& event,
                                              std::vector<Message>& out) {
  const WindowHandle window = mDirectory.HandleOfSdlWindow(event.windowID);
  if (window == WindowHandle::kNone) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      out.push_back({window, MessageId::kPaint, 0, 0, 0});
      break;
    case SDL_WINDOWEVENT_MINIMIZED: {
      auto messages = MinimizeMessages(window);
      out.insert(out.end(), messages.begin(), messages.end());
      break;
    }
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MOVED: {
      // The sizes are asked of the directory, not read from the event, so one branch serves
      // restoring, resizing and moving.
      const Rect client = mDirectory.ClientRectOf(window);
      auto messages =
          RestoreMessages(window, mDirectory.OuterRectOf(window), client.Width(), client.Height());
      // Relies on RestoreMessages returning kSize as its first message: another order would drop
      // the wrong one, and erasing from an empty list is undefined.
      if (event.event == SDL_WINDOWEVENT_MOVED) messages.erase(messages.begin());  // no kSize
      out.insert(out.end(), messages.begin(), messages.end());
      break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED: {
      const Rect client = mDirectory.ClientRectOf(window);
      out.push_back({window, MessageId::kSize, static_cast<std::uintptr_t>(SizeKind::kMaximized),
                     PackPoint(client.Width(), client.Height()), 0});
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
      // SDL's time is the fallback for judging the next press. The server time is left alone here,
      // as the backend's event watch may have noted it before this event is handled.
      mFocusGainedAt = event.timestamp;
      // A focus that comes while a button is held came with that press,
      // which was delivered already: no later press activated the window.
      mFocusFresh = mButtons == 0;
      auto messages = ActivationMessages(window, true);
      out.insert(out.end(), messages.begin(), messages.end());
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      mFocusFresh = false;
      // Otherwise a press after the next focus gain could be measured against this older focus.
      // Without a newly noted time, the press is judged by SDL's timestamps.
      mFocusServerTime.reset();
      auto messages = ActivationMessages(window, false);
      out.insert(out.end(), messages.begin(), messages.end());
      break;
    }
    case SDL_WINDOWEVENT_LEAVE:
      out.push_back({window, MessageId::kMouseLeave, 0, 0, 0});
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.push_back({window, MessageId::kClose, 0, 0, 0});
      break;
    default: break;
  }
}

std::vector<Message> SdlEventTranslator::Translate(const SDL_Event& event) {
  std::vector<Message> out;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKeyEvent(event.key, out);
      break;
    case SDL_TEXTINPUT: {
      // SDL's text event has no modifiers of its own, so those of the latest key event decide.
      if (mModifiers & KMOD_ALT) break;
      const WindowHandle window = mDirectory.HandleOfSdlWindow(event.text.windowID);
      if (window != WindowHandle::kNone) out = CharacterMessages(window, event.text.text);
      break;
    }
    case SDL_MOUSEMOTION: {
      const WindowHandle window = mDirectory.HandleOfSdlWindow(event.motion.windowID);
      if (window == WindowHandle::kNone) break;
      // Motion carries the full button state and replaces the mask, whatever the button events had
      // built up.
      mButtons = event.motion.state;
      out.push_back(MouseMessage(window, MessageId::kMouseMove, event.motion.x, event.motion.y,
                                 MouseKeys(mButtons)));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = event.button;
      const WindowHandle window = mDirectory.HandleOfSdlWindow(b.windowID);
      // SDL numbers the buttons 1 left, 2 middle, 3 right, 4 and 5 extra. Others have no message
      // here, and the check also keeps the table index below in range.
      if (window == WindowHandle::kNone || b.button < 1 || b.button > 5) break;
      const bool down = b.type == SDL_MOUSEBUTTONDOWN;
      // Updated before the flags are made, so a press message counts its own button as held and a
      // release message does not.
      if (down) mButtons |= SDL_BUTTON(b.button);
      else mButtons &= ~SDL_BUTTON(b.button);
      const std::uint32_t keys = MouseKeys(mButtons);
      // Taken and cleared for a release too, so that a noted time serves one button event and
      // cannot pass to a later one.
      const std::optional<std::uint32_t> pressServerTime = std::exchange(mPressServerTime, {});
      if (down && mFocusFresh) {
        // Spent by the first press even if that came too late to count, so later presses are not
        // tested until the focus comes again.
        mFocusFresh = false;
        // Both clocks wrap: the difference is taken as signed.
        const auto sinceFocus =
            pressServerTime && mFocusServerTime
                ? static_cast<std::int32_t>(*pressServerTime - *mFocusServerTime)
                : static_cast<std::int32_t>(b.timestamp - mFocusGainedAt);
        // A focus at 1000 makes a press at 1049 activating and one at 1050 not. A press at 990
        // gives -10 and counts too, as it came before the focus. Across a wrap, 0xFFFFFFF0 to 0x10
        // gives 32. Server times are used only as a pair, as they and SDL's times count from
        // different starts.
        if (sinceFocus < kActivatingClickMs) {
          const MessageId pressed = b.button == SDL_BUTTON_LEFT    ? MessageId::kLeftButtonDown
                                    : b.button == SDL_BUTTON_RIGHT ? MessageId::kRightButtonDown
                                                                   : MessageId::kMiddleButtonDown;
          out.push_back({window, MessageId::kMouseActivate, static_cast<std::uintptr_t>(window),
                         PackPoint(static_cast<int>(HitTest::kClient), static_cast<int>(pressed)),
                         0});
        }
      }
      // In the order of SDL's numbers, with the middle button before the right: button 3 finds the
      // right one at index 2.
      static constexpr ButtonMessages kButtons[] = {
          {MessageId::kLeftButtonDown, MessageId::kLeftButtonUp},
          {MessageId::kMiddleButtonDown, MessageId::kMiddleButtonUp},
          {MessageId::kRightButtonDown, MessageId::kRightButtonUp},
      };
      // The extra buttons share one kind of message and are told apart by number, 1 for X1 and 2
      // for X2.
      if (b.button >= SDL_BUTTON_X1) {
        out.push_back(ExtraButtonMessage(window, b.button == SDL_BUTTON_X1 ? 1 : 2, down, b.x, b.y,
                                         keys));
      } else {
        const ButtonMessages& m = kButtons[b.button - 1];
        out.push_back(MouseMessage(window, down ? m.down : m.up, b.x, b.y, keys));
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      mPressServerTime.reset();  // the wheel's turns come as presses
      const SDL_MouseWheelEvent& w = event.wheel;
      const WindowHandle window = mDirectory.HandleOfSdlWindow(w.windowID);
      // A purely sideways turn has y == 0 and makes no message.
      if (window == WindowHandle::kNone || w.y == 0) break;
      // A flipped wheel reports its turns negated, so this restores the sign: -1 becomes 1.
      const int steps = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
      out.push_back(WheelMessage(window, steps, w.mouseX, w.mouseY, MouseKeys(mButtons)));
      break;
    }
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window, out);
      break;
    default: break;
  }
  return out;
}

}  // namespace host::window
