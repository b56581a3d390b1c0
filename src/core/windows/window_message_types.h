#pragma once

#include <cstdint>

// The message types of the window system, in numeric order from 0; user
// message types start at kUserMessageBase. The window script publishes each
// one as a Lua global of the same name.
#define ENGINE_WINDOW_MESSAGE_TYPES(X) \
  X(kGeneric)                          \
  X(kCloseWindow)                      \
  X(kDefaultAction)                    \
  X(kButtonPress)                      \
  X(kPressAnyKey)                      \
  X(kQuitNow)                          \
  X(kModalClosed)                      \
  X(kTextEditChanged)                  \
  X(kCommandOnly)                      \
  X(kSliderValChanged)                 \
  X(kSliderMouseUp)                    \
  X(kSliderPageUp)                     \
  X(kSliderPageDown)

enum TWindowMessageType : uint32_t {
#define ENGINE_WINDOW_MESSAGE_ENUM(name) name,
  ENGINE_WINDOW_MESSAGE_TYPES(ENGINE_WINDOW_MESSAGE_ENUM)
#undef ENGINE_WINDOW_MESSAGE_ENUM
  kUserMessageBase = 1000,
};
