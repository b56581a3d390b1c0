/*
 * Turns window-message key codes and mouse flags into the engine's own values.
 */
#include "core/platform/events/engine_keys.h"

#include "host/window/window_messages.h"

std::int32_t TranslateVirtualKey(std::uint32_t virtualKey) {
  using host::window::VirtualKey;
  // Only the low byte picks a case, but a key without one comes back whole: 0x141 stays 0x141 if
  // 0x41 is unlisted.
  switch (static_cast<VirtualKey>(virtualKey & 0xFF)) {
#define ENGINE_KEY_CASE(key, code) \
  case VirtualKey::key: return static_cast<std::int32_t>(code);
    ENGINE_KEY_TRANSLATIONS(ENGINE_KEY_CASE)
#undef ENGINE_KEY_CASE
    default: return static_cast<std::int32_t>(virtualKey);
  }
}

std::uint32_t GetMouseModifiers(std::uintptr_t wParam) {
  using host::window::HasFlag;
  using host::window::MouseKeyFlag;
  return (HasFlag(wParam, MouseKeyFlag::kControl) ? kModifierCtrl : 0u) +
         (HasFlag(wParam, MouseKeyFlag::kShift) ? kModifierShift : 0u);
}
