#pragma once

#include <cstdint>

#include "core/platform/app/tplatform_event.h"

// Modifier bits of a key event's data.
enum PlatformKeyModifier : uint32_t {
  kModifierShift = 1u << 0,
  kModifierCtrl = 1u << 1,
  kModifierAlt = 1u << 2,
};

// Something offered events in turn: true consumes the event.
class IMessageHook {
 public:
  virtual ~IMessageHook() = default;
  virtual bool OnMessage(const TPlatformEvent& event) = 0;
};
