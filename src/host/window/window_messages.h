#pragma once

#include <cstdint>

namespace host::window {

// Every message the window layer delivers, with the number it carries on the
// wire. The numbers are the classic desktop ones: the key tables, the event
// pump and the hosting page (which sends user messages to the game window)
// all rely on them, so they never change. Any other 32-bit number is a valid
// message too (user messages are kUser + n).
//   X(name, number)
#define HOST_WINDOW_MESSAGES(X)     \
  X(kNull, 0x0000)                  \
  X(kCreate, 0x0001)                \
  X(kDestroy, 0x0002)               \
  X(kMove, 0x0003)                  \
  X(kSize, 0x0005)                  \
  X(kActivate, 0x0006)              \
  X(kSetFocus, 0x0007)              \
  X(kKillFocus, 0x0008)             \
  X(kPaint, 0x000F)                 \
  X(kClose, 0x0010)                 \
  X(kQuit, 0x0012)                  \
  X(kEraseBackground, 0x0014)       \
  X(kShowWindow, 0x0018)            \
  X(kActivateApp, 0x001C)           \
  X(kSetCursor, 0x0020)             \
  X(kMouseActivate, 0x0021)         \
  X(kWindowPosChanging, 0x0046)     \
  X(kWindowPosChanged, 0x0047)      \
  X(kDisplayChange, 0x007E)         \
  X(kHitTest, 0x0084)               \
  X(kKeyDown, 0x0100)               \
  X(kKeyUp, 0x0101)                 \
  X(kChar, 0x0102)                  \
  X(kSysKeyDown, 0x0104)            \
  X(kSysKeyUp, 0x0105)              \
  X(kSysChar, 0x0106)               \
  X(kTimer, 0x0113)                 \
  X(kInitMenuPopup, 0x0117)         \
  X(kMouseMove, 0x0200)             \
  X(kLeftButtonDown, 0x0201)        \
  X(kLeftButtonUp, 0x0202)          \
  X(kLeftButtonDoubleClick, 0x0203) \
  X(kRightButtonDown, 0x0204)       \
  X(kRightButtonUp, 0x0205)         \
  X(kMiddleButtonDown, 0x0207)      \
  X(kMiddleButtonUp, 0x0208)        \
  X(kMouseWheel, 0x020A)            \
  X(kExtraButtonDown, 0x020B)       \
  X(kExtraButtonUp, 0x020C)         \
  X(kCaptureChanged, 0x0215)        \
  X(kMouseHover, 0x02A1)            \
  X(kMouseLeave, 0x02A3)            \
  X(kUser, 0x0400)

enum class MessageId : std::uint32_t {
#define HOST_WINDOW_MESSAGE_ENUM(name, number) name = number,
  HOST_WINDOW_MESSAGES(HOST_WINDOW_MESSAGE_ENUM)
#undef HOST_WINDOW_MESSAGE_ENUM
};

// The message's name without its "k" ("KeyDown"), or null for a number that
// is not in the list (a user message, for instance).
const char* MessageName(MessageId id);

// The user message kUser + offset (the hosting page's numbered messages).
constexpr MessageId UserMessage(std::uint32_t offset) {
  return static_cast<MessageId>(static_cast<std::uint32_t>(MessageId::kUser) + offset);
}

// Bits of the first parameter of mouse messages: the buttons held and the
// Shift and Control keys at the time of the message.
//   X(name, bit)
#define HOST_WINDOW_MOUSE_KEY_FLAGS(X) \
  X(kLeftButton, 0x0001)               \
  X(kRightButton, 0x0002)              \
  X(kShift, 0x0004)                    \
  X(kControl, 0x0008)                  \
  X(kMiddleButton, 0x0010)             \
  X(kExtraButton1, 0x0020)             \
  X(kExtraButton2, 0x0040)

enum class MouseKeyFlag : std::uint32_t {
#define HOST_WINDOW_MOUSE_KEY_ENUM(name, bit) name = bit,
  HOST_WINDOW_MOUSE_KEY_FLAGS(HOST_WINDOW_MOUSE_KEY_ENUM)
#undef HOST_WINDOW_MOUSE_KEY_ENUM
};

constexpr std::uint32_t operator|(MouseKeyFlag a, MouseKeyFlag b) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t operator|(std::uint32_t a, MouseKeyFlag b) {
  return a | static_cast<std::uint32_t>(b);
}
constexpr bool HasFlag(std::uintptr_t bits, MouseKeyFlag flag) {
  return (bits & static_cast<std::uint32_t>(flag)) != 0;
}

// The first parameter of kSize: how the window's size changed. The second
// carries the new client width and height (PackPoint).
enum class SizeKind : std::uint32_t {
  kRestored = 0,
  kMinimized = 1,
  kMaximized = 2,
  kMaxShow = 3,
  kMaxHide = 4,
};

// The first parameter of kActivate.
enum class ActivateKind : std::uint32_t { kInactive = 0, kActive = 1, kClickActive = 2 };

// Parts of a window a point can be in: the answer of kHitTest and the low
// half of kSetCursor's second parameter.
enum class HitTest : std::int32_t {
  kError = -2,
  kTransparent = -1,
  kNowhere = 0,
  kClient = 1,
  kCaption = 2,
  kSystemMenu = 3,
  kSize = 4,
  kMinimizeButton = 8,
  kMaximizeButton = 9,
  kBorder = 18,
  kCloseButton = 20,
};

// The wheel turns in steps of this much (high half of kMouseWheel's first
// parameter, signed: positive is away from the user).
inline constexpr int kWheelStep = 120;

// Two signed 16-bit halves in one parameter, low half first: the position of
// mouse messages, the client size of kSize, the placement of
// kWindowPosChanged (x, y in the first parameter, width, height in the
// second).
constexpr std::intptr_t PackPoint(int low, int high) {
  return static_cast<std::intptr_t>(
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16) |
      static_cast<std::uint16_t>(low));
}
constexpr int LowHalf(std::intptr_t param) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(param & 0xFFFF));
}
constexpr int HighHalf(std::intptr_t param) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((param >> 16) & 0xFFFF));
}

}  // namespace host::window
