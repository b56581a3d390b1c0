#pragma once

#include <cstdint>

namespace host::window {

// Virtual-key codes: the first parameter of key messages and the argument of
// key-state queries. The numbers are the classic desktop ones, which the
// engine's key tables and the scripts' key constants read; letters and digits
// are their capital ASCII codes.
//   X(name, code)
#define HOST_WINDOW_VIRTUAL_KEYS(X)                                                   \
  X(kLeftButton, 0x01) X(kRightButton, 0x02) X(kCancel, 0x03) X(kMiddleButton, 0x04)  \
  X(kExtraButton1, 0x05) X(kExtraButton2, 0x06) X(kBack, 0x08) X(kTab, 0x09)          \
  X(kClear, 0x0C) X(kReturn, 0x0D) X(kShift, 0x10) X(kControl, 0x11) X(kMenu, 0x12)   \
  X(kPause, 0x13) X(kCapital, 0x14) X(kEscape, 0x1B) X(kSpace, 0x20) X(kPrior, 0x21)  \
  X(kNext, 0x22) X(kEnd, 0x23) X(kHome, 0x24) X(kLeft, 0x25) X(kUp, 0x26)             \
  X(kRight, 0x27) X(kDown, 0x28) X(kSelect, 0x29) X(kPrint, 0x2A) X(kExecute, 0x2B)   \
  X(kSnapshot, 0x2C) X(kInsert, 0x2D) X(kDelete, 0x2E) X(kHelp, 0x2F)                 \
  X(k0, 0x30) X(k1, 0x31) X(k2, 0x32) X(k3, 0x33) X(k4, 0x34) X(k5, 0x35)             \
  X(k6, 0x36) X(k7, 0x37) X(k8, 0x38) X(k9, 0x39)                                     \
  X(kA, 0x41) X(kB, 0x42) X(kC, 0x43) X(kD, 0x44) X(kE, 0x45) X(kF, 0x46)             \
  X(kG, 0x47) X(kH, 0x48) X(kI, 0x49) X(kJ, 0x4A) X(kK, 0x4B) X(kL, 0x4C)             \
  X(kM, 0x4D) X(kN, 0x4E) X(kO, 0x4F) X(kP, 0x50) X(kQ, 0x51) X(kR, 0x52)             \
  X(kS, 0x53) X(kT, 0x54) X(kU, 0x55) X(kV, 0x56) X(kW, 0x57) X(kX, 0x58)             \
  X(kY, 0x59) X(kZ, 0x5A) X(kLeftWindows, 0x5B) X(kRightWindows, 0x5C)                \
  X(kApplications, 0x5D) X(kSleep, 0x5F)                                              \
  X(kNumpad0, 0x60) X(kNumpad1, 0x61) X(kNumpad2, 0x62) X(kNumpad3, 0x63)             \
  X(kNumpad4, 0x64) X(kNumpad5, 0x65) X(kNumpad6, 0x66) X(kNumpad7, 0x67)             \
  X(kNumpad8, 0x68) X(kNumpad9, 0x69) X(kMultiply, 0x6A) X(kAdd, 0x6B)                \
  X(kSeparator, 0x6C) X(kSubtract, 0x6D) X(kDecimal, 0x6E) X(kDivide, 0x6F)           \
  X(kF1, 0x70) X(kF2, 0x71) X(kF3, 0x72) X(kF4, 0x73) X(kF5, 0x74) X(kF6, 0x75)       \
  X(kF7, 0x76) X(kF8, 0x77) X(kF9, 0x78) X(kF10, 0x79) X(kF11, 0x7A) X(kF12, 0x7B)    \
  X(kF13, 0x7C) X(kF14, 0x7D) X(kF15, 0x7E) X(kF16, 0x7F) X(kF17, 0x80)               \
  X(kF18, 0x81) X(kF19, 0x82) X(kF20, 0x83) X(kF21, 0x84) X(kF22, 0x85)               \
  X(kF23, 0x86) X(kF24, 0x87) X(kNumLock, 0x90) X(kScrollLock, 0x91)                  \
  X(kLeftShift, 0xA0) X(kRightShift, 0xA1) X(kLeftControl, 0xA2)                      \
  X(kRightControl, 0xA3) X(kLeftMenu, 0xA4) X(kRightMenu, 0xA5)                       \
  X(kOem1, 0xBA) X(kOemPlus, 0xBB) X(kOemComma, 0xBC) X(kOemMinus, 0xBD)              \
  X(kOemPeriod, 0xBE) X(kOem2, 0xBF) X(kOem3, 0xC0) X(kOem4, 0xDB) X(kOem5, 0xDC)     \
  X(kOem6, 0xDD) X(kOem7, 0xDE) X(kOem102, 0xE2)

enum class VirtualKey : std::uint8_t {
  kNone = 0,
#define HOST_WINDOW_VIRTUAL_KEY_ENUM(name, code) name = code,
  HOST_WINDOW_VIRTUAL_KEYS(HOST_WINDOW_VIRTUAL_KEY_ENUM)
#undef HOST_WINDOW_VIRTUAL_KEY_ENUM
};

// Number of distinct key codes (the key-state table's size).
inline constexpr int kVirtualKeyCount = 256;

// The key's name without its "k" ("Numpad7"), or null for a code that is not
// in the list.
const char* VirtualKeyName(VirtualKey key);

}  // namespace host::window
