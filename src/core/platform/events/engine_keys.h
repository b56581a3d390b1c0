#pragma once

#include <cstdint>

#include "host/window/virtual_keys.h"

// The engine's key codes, as key events carry them and as window hooks read
// them (a signed 8-bit value). Keys not listed keep their character code.
// The window script and the framework's "platform" package publish the list
// as the Lua table KEYS.
//   X(name, code)
#define ENGINE_KEY_CODES(X) \
  X(kBackspace, 8)          \
  X(kTab, 9)                \
  X(kEnter, 13)             \
  X(kEscape, 27)            \
  X(kUp, -128)              \
  X(kDown, -127)            \
  X(kLeft, -126)            \
  X(kRight, -125)           \
  X(kPaste, -124)           \
  X(kPageUp, -123)          \
  X(kPageDown, -122)        \
  X(kDelete, -1)

enum TEngineKey : std::int8_t {
#define ENGINE_KEY_ENUM(name, value) name = (value),
  ENGINE_KEY_CODES(ENGINE_KEY_ENUM)
#undef ENGINE_KEY_ENUM
};

// Modifier bits of a key or mouse event's data.
enum TKeyModifier : std::uint32_t {
  kModifierShift = 1u << 0,
  kModifierCtrl = 1u << 1,
  kModifierAlt = 1u << 2,
};

// The virtual keys whose key events carry another code than the virtual-key
// code: the engine's own keys above, and the number-pad and punctuation
// keys, which carry their character.
//   X(virtual key, engine code)
// clang-format off
#define ENGINE_KEY_TRANSLATIONS(X)                                                                  \
  X(kUp, TEngineKey::kUp) X(kDown, TEngineKey::kDown) X(kLeft, TEngineKey::kLeft)                   \
  X(kRight, TEngineKey::kRight) X(kInsert, TEngineKey::kPaste) X(kPrior, TEngineKey::kPageUp)       \
  X(kNext, TEngineKey::kPageDown) X(kDelete, TEngineKey::kDelete)                                   \
  X(kNumpad0, '0') X(kNumpad1, '1') X(kNumpad2, '2') X(kNumpad3, '3') X(kNumpad4, '4')               \
  X(kNumpad5, '5') X(kNumpad6, '6') X(kNumpad7, '7') X(kNumpad8, '8') X(kNumpad9, '9')               \
  X(kMultiply, '*') X(kAdd, '+') X(kSeparator, 10) X(kSubtract, '-') X(kDecimal, '.')                \
  X(kDivide, '/') X(kOem1, ';') X(kOemPlus, '+') X(kOemComma, ',') X(kOemMinus, '-')                 \
  X(kOemPeriod, '.') X(kOem2, '/') X(kOem3, '`') X(kOem4, '[') X(kOem5, '\\')                        \
  X(kOem6, ']') X(kOem7, '\'')
// clang-format on

// The engine code of a virtual key (the code itself for keys not listed).
std::int32_t TranslateVirtualKey(std::uint32_t virtualKey);

// The modifier bits of a mouse message's first parameter: kModifierShift and
// kModifierCtrl.
std::uint32_t GetMouseModifiers(std::uintptr_t wParam);
