/*
 * Routes mouse and keyboard events to the windows of the top modal window. HandleEvent sorts them
 * by type; mouse events start at the deepest window under the pointer and key events at the focus,
 * and both climb through the parents until one takes them or the top modal window has been asked.
 * While a dialog other than the screen is open, most events count as handled even if no window
 * wanted them. A press is remembered in mPressed so that its release can return to the same
 * window.
 */
#include "core/windows/kinds/window_input.h"

#include <list>

#include "core/platform/events/engine_keys.h"
#include "core/windows/modal_window.h"
#include "core/windows/screen.h"
#include "core/windows/window.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"

namespace {

bool IsWithin(const TWindow* window, const TWindow* ancestor) {
  // A window counts as being within itself. A null window or a null ancestor gives false.
  for (; window != nullptr; window = window->GetParent()) {
    if (window == ancestor) return true;
  }
  return false;
}

TWindowPoint LocalPoint(const TWindow& window, int32_t x, int32_t y) {
  TWindowPoint point{x, y};
  // The conversion works in place on a copy, so each window of a climb gets the same screen
  // position in its own coordinates.
  window.ScreenToLocal(point);
  return point;
}

// The UTF-8 bytes of a code point (nothing for one outside Unicode).
TString Utf8Of(uint32_t cp) {
  // The zeroed fifth byte ends even a four-byte character. For é (0xE9), 0xC0 | 3 gives C3 and
  // 0x80 | 0x29 gives A9. Surrogates are not characters of their own and yield an empty text.
  char bytes[5] = {};
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return TString();
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    return TString();
  }
  return TString(bytes);
}

}  // namespace

TWindow* TWindowInput::WindowAt(TWindow& root, int32_t x, int32_t y) {
  // A disabled window hides its whole subtree from the mouse, whatever the children's own flags
  // say.
  if ((root.GetFlags() & kWindowEnabled) == 0) return nullptr;
  TRect rect;
  root.GetScreenRect(rect);
  const bool sized = root.GetWidth() != 0 && root.GetHeight() != 0;
  // The right and bottom edges are outside: from left 10 to right 20, x = 19 hits and 20 does not,
  // so windows that touch never share a pixel.
  const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  if (sized && !inside) return nullptr;
  for (const std::unique_ptr<TWindow>& child : root.GetChildren()) {
    if (TWindow* hit = WindowAt(*child, x, y)) return hit;
  }
  // A window without a size is never hit itself, but its children were still searched, so it can
  // serve as a plain container.
  return sized ? &root : nullptr;
}

bool TWindowInput::Offered(const TWindow* window) const {
  // With no dialog open the top modal window is the screen, which is then passed over; only the
  // windows on it are asked.
  return DialogOpen() || window != mManager.GetScreen();
}

bool TWindowInput::DialogOpen() const {
  TModalWindow* top = mManager.TopModal();
  return top != nullptr && top != mManager.GetScreen();
}

void TWindowInput::PostAnyKey() {
  mManager.PostMessage(std::make_unique<TWindowMessage>(kPressAnyKey, TString(), nullptr));
}

TWindow* TWindowInput::KeyTarget() const {
  TModalWindow* top = mManager.TopModal();
  TWindow* focus = mManager.GetFocus();
  // A focus outside the top modal window gets no keys, so typing cannot reach an entry beneath a
  // dialog.
  if (focus != nullptr && IsWithin(focus, top)) return focus;
  return top;
}

bool TWindowInput::HandleEvent(const TPlatformEvent& event) {
  const PlatformEventType type = event.Type();
  if (type == PlatformEventType::kKeyDown) {
    mModalAtKeyDown = mManager.TopModal();
    mCharacterMayFollow = true;
  } else if (type == PlatformEventType::kCharacter || type == PlatformEventType::kUnicodeChar) {
    // A key press may open or close a modal window before its character arrives. That character is
    // dropped, or the key that opened a dialog would also type into its entry.
    const bool typedBeforeTheModal = mCharacterMayFollow && mManager.TopModal() != mModalAtKeyDown;
    mCharacterMayFollow = false;
    if (typedBeforeTheModal) return true;
  } else if (type == PlatformEventType::kKeyUp) {
    mCharacterMayFollow = false;
  }
  if (mManager.TopModal() == nullptr) return false;
  switch (type) {
    case PlatformEventType::kLeftButtonDown:
      // DialogOpen is asked after the handler, so it sees a dialog that the click itself has just
      // opened or closed.
      return MouseDown(event.x, event.y) || DialogOpen();
    case PlatformEventType::kLeftButtonUp:
      return MouseUp(event.x, event.y) || DialogOpen();
    case PlatformEventType::kMouseMove:
      return MouseMove(event.x, event.y) || DialogOpen();
    case PlatformEventType::kOtherButton:
    case PlatformEventType::kKeyUp:
    case PlatformEventType::kMouseHover:
      return DialogOpen();
    case PlatformEventType::kMouseLeave: {
      // The loop runs over a copy, because OnMouseLeave may take the window off the engaged list,
      // as TText does.
      const std::list<TWindow*> engaged = mManager.GetEngaged();
      for (TWindow* window : engaged) window->OnMouseLeave();
      return false;
    }
    case PlatformEventType::kKeyDown:
      return KeyDown(event.code, event.data) || DialogOpen();
    case PlatformEventType::kCharacter:
    case PlatformEventType::kUnicodeChar:
      return Character(static_cast<uint32_t>(event.code)) || DialogOpen();
    default:
      return false;
  }
}

bool TWindowInput::MouseDown(int32_t x, int32_t y) {
  // The top modal window is not null here, as HandleEvent returns before this without one.
  TModalWindow* top = mManager.TopModal();
  mPressed = nullptr;
  for (TWindow* window = WindowAt(*top, x, y); window != nullptr; window = window->GetParent()) {
    if (Offered(window) && window->IsEnabledInModal() && window->OnMouseDown(LocalPoint(*window, x, y))) {
      mPressed = window;
      return true;
    }
    // The climb ends at the top modal window, so what lies above it in the tree is not asked.
    if (window == top) break;
  }
  if (DialogOpen()) PostAnyKey();
  return false;
}

bool TWindowInput::MouseUp(int32_t x, int32_t y) {
  TWindow* pressed = mPressed;
  mPressed = nullptr;
  // The pressing window still in the top modal window gets the release.
  if (pressed != nullptr && IsWithin(pressed, mManager.TopModal())) {
    // This answer is final: even if it is false, no other window is offered the release.
    return pressed->OnMouseUp(LocalPoint(*pressed, x, y));
  }
  TModalWindow* top = mManager.TopModal();
  for (TWindow* window = WindowAt(*top, x, y); window != nullptr; window = window->GetParent()) {
    if (Offered(window) && window->IsEnabledInModal() && window->OnMouseUp(LocalPoint(*window, x, y))) return true;
    if (window == top) break;
  }
  return false;
}

bool TWindowInput::MouseMove(int32_t x, int32_t y) {
  TModalWindow* top = mManager.TopModal();
  TWindow* hit = WindowAt(*top, x, y);
  // Windows that hold the mouse hear of it first, so that they can let go.
  const std::list<TWindow*> engaged = mManager.GetEngaged();
  bool taken = false;
  for (TWindow* window : engaged) {
    // Windows that contain the hit one are skipped, since the climb below offers them the move
    // anyway. With no hit, every engaged window is told.
    if (IsWithin(hit, window)) continue;
    // The call stands before the ||, so each window hears of the move even after another has taken
    // it.
    taken = window->OnMouseMove(LocalPoint(*window, x, y)) || taken;
  }
  for (TWindow* window = hit; window != nullptr; window = window->GetParent()) {
    if (Offered(window) && window->IsEnabledInModal() && window->OnMouseMove(LocalPoint(*window, x, y))) return true;
    if (window == top) break;
  }
  return taken;
}

bool TWindowInput::KeyDown(int32_t key, uint32_t modifiers) {
  TModalWindow* top = mManager.TopModal();
  bool taken = false;
  for (TWindow* window = KeyTarget(); window != nullptr; window = window->GetParent()) {
    if (Offered(window) && window->OnKeyDown(key, modifiers)) {
      taken = true;
      break;
    }
    if (window == top) break;
  }
  // The keys that a Windows keyboard also types as characters.
  if (key == kEnter || key == kEscape || key == kTab || key == kBackspace) {
    if (TWindow* target = KeyTarget()) {
      for (TWindow* window = target; window != nullptr; window = window->GetParent()) {
        if (Offered(window) && window->OnChar(key)) return true;
        if (window == top) break;
      }
    }
  }
  if (!taken && DialogOpen()) PostAnyKey();
  return taken;
}

bool TWindowInput::Character(uint32_t codePoint) {
  // Control characters arrive with their keys.
  if (codePoint < 32 || codePoint == 127) return false;
  const TString text = Utf8Of(codePoint);
  if (text.IsEmpty()) return false;
  TModalWindow* top = mManager.TopModal();
  for (TWindow* window = KeyTarget(); window != nullptr; window = window->GetParent()) {
    if (Offered(window) && window->OnText(text)) return true;
    if (window == top) break;
  }
  return false;
}
