#pragma once

#include <cstdint>

// Engine key codes as the platform translates keys and as window hooks read
// them (a signed 8-bit value). Keys not listed keep their character code. The
// window script publishes the list as the Lua table KEYS.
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

enum TEngineKey : int8_t {
#define ENGINE_KEY_ENUM(name, value) name = (value),
  ENGINE_KEY_CODES(ENGINE_KEY_ENUM)
#undef ENGINE_KEY_ENUM
};

// Modifier bits passed with a key.
enum TKeyModifier : uint32_t {
  kModifierShift = 1,
  kModifierCtrl = 2,
  kModifierAlt = 4,
};
