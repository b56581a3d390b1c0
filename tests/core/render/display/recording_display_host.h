/*
 * Replaces the platform calls of a display with plain fields. A test sets the first group of
 * fields to choose the answers, and the overrides append their arguments or count themselves in
 * the second group. No call here really sleeps, exits or shows a window, and assigning a fresh
 * RecordingHost resets both groups.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/render/display/display_host.h"

// The platform around the display, as a test arranges and records it.
struct RecordingHost : IDisplayHost {
  bool usable = true;
  bool foreground = true;
  bool hiddenFullScreen = false;
  bool hostWindow = false;
  bool portal = false;
  bool hosted = false;
  bool settingsPresent = false;
  bool settingsLowMemory = false;
  // The clock stands still unless a test changes it; Sleep does not advance it.
  uint32_t now = 100000;
  bool cursorKnown = false;
  int32_t cursorX = 0;
  int32_t cursorY = 0;

  std::vector<uint32_t> sleeps;
  std::vector<int> exits;
  std::vector<int> quits;
  std::vector<std::string> memoryEnds;
  int released = 0;
  int restored = 0;
  int displayChanged = 0;
  int lowMemoryWrites = 0;
  int cursorsRestored = 0;
  // Each showing of the game window: whether it was made active too.
  std::vector<bool> shows;

  bool IsWindowUsable() override { return usable; }
  bool IsForeground() override { return foreground; }
  bool IsHiddenWhileFullScreen() override { return hiddenFullScreen; }
  bool HasHostWindow() override { return hostWindow; }
  bool IsPortalBridge() override { return portal; }
  bool IsHosted() override { return hosted; }
  bool IsMovieShown() override { return false; }
  // The position is written even when cursorKnown is false, so the return value tells whether it
  // counts.
  bool GetCursorPosition(int32_t& x, int32_t& y) override {
    x = cursorX;
    y = cursorY;
    return cursorKnown;
  }
  void ReleaseAssets() override { ++released; }
  void RestoreAssets() override { ++restored; }
  void InvalidateScreen() override {}
  void SetDisplayChanged() override { ++displayChanged; }
  void ShowGameWindow(bool activate) override { shows.push_back(activate); }
  void RestoreCursors() override { ++cursorsRestored; }
  // Unlike a real exit this returns, so the caller's code after it still runs.
  void ExitProcess(int code) override { exits.push_back(code); }
  void PostQuit(int code) override { quits.push_back(code); }
  // The words are copied into a string, so the record outlives the caller's buffer.
  void EndForWantOfMemory(const char* words) override { memoryEnds.emplace_back(words); }
  void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
  uint32_t NowMs() override { return now; }
  // The flag is filled in even when the settings are reported absent.
  bool ReadDisplaySettings(bool& lowMemoryVideo) override {
    lowMemoryVideo = settingsLowMemory;
    return settingsPresent;
  }
  // Writing is counted but does not alter settingsLowMemory, so a test that imitates the next run
  // sets the settings fields itself.
  bool WriteLowMemoryVideo() override {
    ++lowMemoryWrites;
    return true;
  }
};
