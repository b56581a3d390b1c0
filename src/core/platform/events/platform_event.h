#pragma once

#include <cstdint>

// The kinds of event the platform hands to the game loop (and the game loop
// to the framework).
//   X(name, number)
#define PLATFORM_EVENT_TYPES(X) \
  X(kTick, 1)                   \
  X(kNothing, 2)                \
  X(kCloseRequest, 3)           \
  X(kQuit, 4)                   \
  X(kLeftButtonDown, 5)         \
  X(kOtherButton, 6)            \
  X(kLeftButtonUp, 7)           \
  X(kMouseMove, 8)              \
  X(kMouseLeave, 9)             \
  X(kMouseHover, 10)            \
  X(kKeyDown, 11)               \
  X(kKeyUp, 12)                 \
  X(kCharacter, 13)             \
  X(kUnicodeChar, 14)           \
  X(kRepaint, 15)               \
  X(kDisplayChanged, 17)        \
  X(kActivation, 18)            \
  X(kFullScreenToggle, 19)

enum class PlatformEventType : std::uint32_t {
#define PLATFORM_EVENT_ENUM(name, number) name = number,
  PLATFORM_EVENT_TYPES(PLATFORM_EVENT_ENUM)
#undef PLATFORM_EVENT_ENUM
  // The framework's name of the display-changed event: the display was set
  // again or restored.
  kDisplayRestored = kDisplayChanged,
};

// The codes of kOtherButton events.
enum class OtherButton : std::uint32_t {
  kRightUp = 0,
  kRightDown = 1,
  kMiddleUp = 2,
  kMiddleDown = 3,
  kExtra1Down = 4,
  kExtra2Down = 5,
  kWheelForward = 6,
  kWheelBackward = 7,
};

// One event: type, code (a key code may be negative), the mouse position in
// display pixels and modifier bits.
struct TPlatformEvent {
  PlatformEventType type = PlatformEventType::kTick;
  std::int32_t code = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint32_t data = 0;

  PlatformEventType Type() const { return type; }
};

inline void FillPlatformEvent(TPlatformEvent& event, PlatformEventType type, int x, int y,
                              std::uint32_t code, std::uint32_t data) {
  event.type = type;
  event.x = static_cast<std::int16_t>(x);
  event.y = static_cast<std::int16_t>(y);
  event.code = static_cast<std::int32_t>(code);
  event.data = data;
}
