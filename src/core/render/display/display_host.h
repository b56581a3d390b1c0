#pragma once

#include <cstdint>

// What the display object needs from the platform around it: the game
// window's state, the assets and screen to rebuild after the device changes,
// the process controls, and the display settings file ("common:display.xml").
// The platform implements it; tests record the calls.
class IDisplayHost {
 public:
  virtual ~IDisplayHost() = default;

  // The game window is active and, once it was shown or hidden, shown.
  virtual bool IsWindowUsable() = 0;
  // The game window has the user's input.
  virtual bool IsForeground() = 0;
  // The game window is hidden (minimised) while full screen.
  virtual bool IsHiddenWhileFullScreen() = 0;
  // The game lives in a host page's window.
  virtual bool HasHostWindow() = 0;
  // The web-host bridge that never allows full screen or boxes is selected.
  virtual bool IsPortalBridge() = 0;
  // The game runs hosted ("-pq="): no display settings file.
  virtual bool IsHosted() = 0;
  // A movie covers the screen.
  virtual bool IsMovieShown() = 0;
  // The system cursor in screen coordinates; false when it is not known.
  virtual bool GetCursorPosition(int32_t& x, int32_t& y) {
    (void)x;
    (void)y;
    return false;
  }

  // Every asset lets go of its device objects / makes them again, and the
  // restore tasks run one pass.
  virtual void ReleaseAssets() = 0;
  virtual void RestoreAssets() = 0;
  // The screen is drawn again at the next frame.
  virtual void InvalidateScreen() = 0;
  // The display changed: the pump delivers the display-changed event.
  virtual void SetDisplayChanged() = 0;
  // Shows the game window; one that appears, and any with `activate`, is
  // made the active window.
  virtual void ShowGameWindow(bool activate) = 0;
  // Both cursor images are set again.
  virtual void RestoreCursors() = 0;

  // Ends the process with `code` (does not return in the real platform).
  virtual void ExitProcess(int code) = 0;
  // Asks the message loop to end with `code`: the display cannot be opened,
  // and the run failed.
  virtual void PostQuit(int code) = 0;
  // Ends the game as memory running out ends it: says `words` (unless an
  // end for want of memory was said already) and asks the message loop to
  // end, a failed run.
  virtual void EndForWantOfMemory(const char* words) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual uint32_t NowMs() = 0;

  // The display settings file: true when it has its "Settings" element, with
  // `lowMemoryVideo` read from the element's "LowMemoryVideo" attribute.
  virtual bool ReadDisplaySettings(bool& lowMemoryVideo) = 0;
  // Writes the file with "LowMemoryVideo" = "1"; false when it failed.
  virtual bool WriteLowMemoryVideo() = 0;
};
