#pragma once

// What the platform asks of the display and of the sound manager. Both are
// optional: until the display is opened the device counts as ready and
// windowed, the mouse position is the last one the window reported, and
// there is no sound to switch or service.

class IPlatformDisplay {
 public:
  virtual ~IPlatformDisplay() = default;
  // Whether the device can draw (false while it is lost).
  virtual bool IsDeviceReady() = 0;
  // Tries to get a lost device back.
  virtual void Restore() = 0;
  virtual bool IsFullScreen() = 0;
  // Switches between full screen and a window; false when it failed.
  virtual bool SetFullScreen(bool fullScreen) = 0;
  // Takes the pointer's position in the window's client area, tracks it
  // for the software mouse image and turns it into display pixels.
  virtual void TrackMousePosition(int& x, int& y) = 0;
  // Zeroes the display's count of working frames when the window goes
  // inactive.
  virtual void ClearPendingCount() = 0;
  // The pointer left the window: the software mouse image comes off it.
  virtual void RefreshMouseImage() {}
  // The desktop's mode changed: the display reads it again (its fall-backs
  // decide against it).
  virtual void ReadDesktopMode() {}
  // Alt+F1: the renderer's debug overlay.
  virtual void ToggleDebugOverlay() = 0;
  // Shows the frame again when the cursor thread moved the mouse image on
  // it since (main thread, every pass of the pump).
  virtual void PresentPending() {}
};

class IPlatformSound {
 public:
  virtual ~IPlatformSound() = default;
  // The game window was activated (true) or deactivated.
  virtual void SetSoundEnabled(bool enabled) = 0;
  // Services the finished-sound notifications, once per frame.
  virtual void DispatchNotifications() = 0;
};
