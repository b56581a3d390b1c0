#pragma once

#include <cstdint>

#include "core/platform/events/platform_event.h"
#include "host/window/window_system.h"

class TPlatformImpl;

// The event pump: turns what the game window noted and the messages of the
// main thread's queue into TPlatformEvents, one per call, and runs the
// frame's tasks when nothing is waiting. Main thread only.
class TEventPump {
 public:
  explicit TEventPump(TPlatformImpl& platform);
  TEventPump(const TEventPump&) = delete;
  TEventPump& operator=(const TEventPump&) = delete;

  // One event per call: a note, one converted message, or the frame (tasks
  // run, tick, a wait of at most 1 ms).
  void GetEvent(TPlatformEvent& event);

 private:
  // Fills `event` from a message; true when the message is used up (not
  // dispatched to the window).
  bool ConvertMessage(const host::window::Message& message, TPlatformEvent& event);
  bool ConvertButton(const host::window::Message& message, TPlatformEvent& event);
  // The last reported pointer position in display pixels.
  void MousePosition(int& x, int& y);
  std::uint32_t KeyModifiers() const;
  bool DeviceReady();

  TPlatformImpl& mPlatform;
  host::window::WindowSystem& mWindows;
  bool mFirstCall = true;
  // The first half of a surrogate pair, waiting for the second.
  char16_t mPendingSurrogate = 0;
};
