#pragma once

#include <atomic>
#include <cstdint>

#include "core/app/platform_ports.h"
#include "core/render/display/display_host.h"

class TPlatformImpl;
class TRenderer;
class TTaskList;

// The display as the running platform sees it, both ways: what the display
// object asks of the platform (the game window's state, the assets to
// release and restore, the process controls, "common:display.xml"), and
// what the event pump asks of the display (device readiness and restore,
// full screen, the mouse position in display pixels, the debug overlay).
// Until the display is first opened the device counts as ready, so the pump
// never tries to restore a display that nobody asked for.
class TPlatformDisplay : public IDisplayHost, public IPlatformDisplay {
 public:
  // `restoreTasks` run one pass after the assets are restored.
  TPlatformDisplay(TPlatformImpl& platform, TTaskList& restoreTasks);

  // The renderer this display belongs to (set once it is made).
  void SetRenderer(TRenderer* renderer) { mRenderer = renderer; }
  // The display was asked to open: from now on its device state counts.
  void NoteOpened() { mOpened = true; }

  // The cursor thread's move: redraws the software mouse image at the
  // tracked position when the display is open and can draw, holding the
  // display's mouse mutex (waiting at most 5 ms for it). True when the image
  // is at a known position. Any thread; the renderer must stay while it runs.
  bool MoveMouseImageBetweenFrames();

  // IDisplayHost
  bool IsWindowUsable() override;
  bool IsForeground() override;
  bool IsHiddenWhileFullScreen() override;
  bool HasHostWindow() override;
  bool IsPortalBridge() override;
  bool IsHosted() override;
  bool IsMovieShown() override;
  bool GetCursorPosition(int32_t& x, int32_t& y) override;
  void ReleaseAssets() override;
  void RestoreAssets() override;
  void InvalidateScreen() override;
  void SetDisplayChanged() override;
  void ShowGameWindow(bool activate) override;
  void RestoreCursors() override;
  void ExitProcess(int code) override;
  void PostQuit(int code) override;
  void EndForWantOfMemory(const char* words) override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t NowMs() override;
  bool ReadDisplaySettings(bool& lowMemoryVideo) override;
  bool WriteLowMemoryVideo() override;

  // IPlatformDisplay
  bool IsDeviceReady() override;
  void Restore() override;
  bool IsFullScreen() override;
  bool SetFullScreen(bool fullScreen) override;
  void TrackMousePosition(int& x, int& y) override;
  void ClearPendingCount() override;
  void RefreshMouseImage() override;
  void ToggleDebugOverlay() override;
  void ReadDesktopMode() override;
  void PresentPending() override;

 private:
  TPlatformImpl& mPlatform;
  TTaskList& mRestoreTasks;
  TRenderer* mRenderer = nullptr;
  std::atomic<bool> mOpened = false;
};
