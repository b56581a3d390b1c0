#pragma once

#include <cstdint>

#include "core/platform/events/platform_event.h"

class TWindow;
class TWindowManager;

// Hands the platform's mouse, key and character events to the engine's
// window tree before the game sees them. Inside the top modal window the
// deepest enabled window under the mouse gets the mouse (a press keeps the
// pressing window as the target of its release), the focus window gets
// keys and characters, and each event bubbles up to the modal window until a
// window takes it. Return, Escape, Tab and Backspace are also given as
// characters. While a modal window above the screen is open (a dialog or
// splash screen) every input event is taken, and a key or click that no
// window took posts kPressAnyKey. The character of a key whose press opened
// a modal window (a hot key, or the game's answer to the key) was typed
// before the window was there: it is taken and reaches no window.
class TWindowInput {
 public:
  explicit TWindowInput(TWindowManager& manager) : mManager(manager) {}

  // True when the windows took the event (the game must not see it).
  bool HandleEvent(const TPlatformEvent& event);

  // The deepest enabled window under a screen point, inside `root`; null
  // when the point lies outside it.
  static TWindow* WindowAt(TWindow& root, int32_t x, int32_t y);

 private:
  bool MouseDown(int32_t x, int32_t y);
  bool MouseUp(int32_t x, int32_t y);
  bool MouseMove(int32_t x, int32_t y);
  bool KeyDown(int32_t key, uint32_t modifiers);
  bool Character(uint32_t codePoint);
  // The window that keys go to first: the focus inside the top modal
  // window, or the top modal window.
  TWindow* KeyTarget() const;
  bool DialogOpen() const;
  // Whether the window is offered input: the screen itself only while a
  // dialog is open (it answers Return and Escape for the dialogs).
  bool Offered(const TWindow* window) const;
  void PostAnyKey();

  TWindowManager& mManager;
  TWindow* mPressed = nullptr;
  // The top modal window when the latest key went down, while the
  // character that key types may still come.
  const TWindow* mModalAtKeyDown = nullptr;
  bool mCharacterMayFollow = false;
};
