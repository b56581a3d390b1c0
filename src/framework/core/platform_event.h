#pragma once

#include <cstdint>

// The kinds of platform event the core object handles itself or passes to
// Lua; other kinds pass along the chain untouched.
enum class PlatformEventType : int32_t {
  kTick = 1,
  kCloseRequest = 3,
  kQuit = 4,
  kLeftButtonDown = 5,
  kLeftButtonUp = 7,
  kMouseMove = 8,
  kMouseLeave = 9,
  kKeyDown = 11,
  kKeyUp = 12,
  kCharacter = 13,
  kDisplayRestored = 17,
  kActivation = 18,  // code 0: the game window was deactivated
};

// Modifier bits of a key event's data.
enum PlatformKeyModifier : uint32_t {
  kModifierShift = 1u << 0,
  kModifierCtrl = 1u << 1,
  kModifierAlt = 1u << 2,
};

// One event of the main loop, as the platform hands it to the core object.
struct TPlatformEvent {
  PlatformEventType type = PlatformEventType::kTick;
  int32_t code = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint32_t data = 0;
};

// Something offered events in turn: true consumes the event.
class IMessageHook {
 public:
  virtual ~IMessageHook() = default;
  virtual bool OnMessage(const TPlatformEvent& event) = 0;
};
