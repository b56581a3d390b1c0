#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/window/key_param.h"
#include "host/window/virtual_keys.h"
#include "host/window/window_types.h"

namespace host::window {

// What the translator needs to know about the windows of the events.
class SdlWindowDirectory {
 public:
  virtual ~SdlWindowDirectory() = default;
  // The handle of the SDL window with this id, or none (not ours).
  virtual WindowHandle HandleOfSdlWindow(std::uint32_t sdlWindowId) = 0;
  // The window's outer rectangle and its client size.
  virtual Rect OuterRectOf(WindowHandle window) = 0;
  virtual Rect ClientRectOf(WindowHandle window) = 0;
};

// A key as the window layer reports it: the virtual key and its lParam bits.
struct TranslatedKey {
  VirtualKey key = VirtualKey::kNone;
  std::uint32_t scanCode = 0;
  bool extended = false;
};

// Turns SDL events into the window layer's input messages, in order:
// keys with their virtual key and lParam bits (and the character messages
// the desktop makes for Return, Backspace, Tab, Escape and Ctrl+letter),
// text as UTF-16 character messages, the mouse with its MouseKeyFlag bits,
// the wheel, activation, minimise and restore, expose, close requests and
// the pointer leaving. The messages still need WindowSystem::PostInput.
class SdlEventTranslator {
 public:
  explicit SdlEventTranslator(SdlWindowDirectory& directory) : mDirectory(directory) {}

  std::vector<Message> Translate(const SDL_Event& event);

  // The window system's own times (the X server's clock) of the latest
  // focus gain and of the press that the next button event reports, where
  // it gives them: the click that activated the window is then told by
  // when the player acted. Without them, by SDL's times, which are when the
  // game read the events: a busy game reads a focus and a click made a
  // good while later in one pass, at one time.
  void NoteFocusServerTime(std::uint32_t ms) { mFocusServerTime = ms; }
  void NotePressServerTime(std::uint32_t ms) { mPressServerTime = ms; }

  // The virtual key of a key event (none for keys without one); the keypad
  // follows Num Lock (KMOD_NUM in the modifiers).
  static TranslatedKey TranslateKey(const SDL_Keysym& keysym);

 private:
  void TranslateKeyEvent(const SDL_KeyboardEvent& event, std::vector<Message>& out);
  void TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<Message>& out);
  std::uint32_t MouseKeys(std::uint32_t buttonMask) const;

  SdlWindowDirectory& mDirectory;
  std::uint16_t mModifiers = 0;          // the SDL modifiers of the latest key event
  std::uint32_t mButtons = 0;            // SDL button mask after the latest button event
  std::uint32_t mFocusGainedAt = 0;      // SDL timestamp of the latest focus gain
  bool mFocusFresh = false;              // no button pressed since (nor held as) the focus came
  std::optional<std::uint32_t> mFocusServerTime;  // noted since the focus was last lost
  std::optional<std::uint32_t> mPressServerTime;  // of the press the next button event reports
};

}  // namespace host::window
