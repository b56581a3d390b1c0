#pragma once

#include <cstdint>

#include "core/platform/events/engine_keys.h"
#include "core/platform/events/platform_event.h"

// Something offered events in turn: true consumes the event.
class IMessageHook {
 public:
  virtual ~IMessageHook() = default;
  virtual bool OnMessage(const TPlatformEvent& event) = 0;
};
