#pragma once

#include <cstdint>

#include "core/render/display/display_host.h"

// The platform around the display when nothing about it matters: the window
// is always usable and in front, time stands still, nothing is recorded and
// no display settings file exists. `hosted` says whether the game runs
// hosted (then no settings file is looked for at all).
struct IdleDisplayHost : IDisplayHost {
  bool hosted = false;

  bool IsWindowUsable() override { return true; }
  bool IsForeground() override { return true; }
  bool IsHiddenWhileFullScreen() override { return false; }
  bool HasHostWindow() override { return false; }
  bool IsPortalBridge() override { return false; }
  bool IsHosted() override { return hosted; }
  bool IsMovieShown() override { return false; }
  void ReleaseAssets() override {}
  void RestoreAssets() override {}
  void InvalidateScreen() override {}
  void SetDisplayChanged() override {}
  void ShowGameWindow(bool) override {}
  void RestoreCursors() override {}
  void ExitProcess(int) override {}
  void PostQuit(int) override {}
  void EndForWantOfMemory(const char*) override {}
  void Sleep(uint32_t) override {}
  uint32_t NowMs() override { return 0; }
  bool ReadDisplaySettings(bool&) override { return false; }
  bool WriteLowMemoryVideo() override { return true; }
};
