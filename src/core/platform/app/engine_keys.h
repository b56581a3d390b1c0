#pragma once

#include <cstdint>

#include "host/window/virtual_keys.h"

// The engine's key codes: a key event's code is the virtual-key code, except
// for the keys listed here. The negative codes are the engine's key
// constants that the scripts see (up, down, left, right, paste, page up,
// page down, delete).
//   X(virtual key, engine code)
#define ENGINE_KEY_TRANSLATIONS(X)                                                       \
  X(kUp, -128) X(kDown, -127) X(kLeft, -126) X(kRight, -125) X(kInsert, -124)             \
  X(kPrior, -123) X(kNext, -122) X(kDelete, -1)                                           \
  X(kNumpad0, '0') X(kNumpad1, '1') X(kNumpad2, '2') X(kNumpad3, '3') X(kNumpad4, '4')    \
  X(kNumpad5, '5') X(kNumpad6, '6') X(kNumpad7, '7') X(kNumpad8, '8') X(kNumpad9, '9')    \
  X(kMultiply, '*') X(kAdd, '+') X(kSeparator, 10) X(kSubtract, '-') X(kDecimal, '.')     \
  X(kDivide, '/') X(kOem1, ';') X(kOemPlus, '+') X(kOemComma, ',') X(kOemMinus, '-')      \
  X(kOemPeriod, '.') X(kOem2, '/') X(kOem3, '`') X(kOem4, '[') X(kOem5, '\\')             \
  X(kOem6, ']') X(kOem7, '\'')


// The engine code of a virtual key (the code itself for keys not listed).
std::int32_t TranslateVirtualKey(std::uint32_t virtualKey);

// Mouse modifier bits of a mouse message's first parameter: 1 Shift, 2 Control.
std::uint32_t GetMouseModifiers(std::uintptr_t wParam);
