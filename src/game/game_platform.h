#pragma once

#include "core/app/platform.h"
#include "framework/core/framework_platform.h"

// The running platform as the framework core uses it: the task list and
// clock, the display (opened through the renderer), the game window's title
// and cursor, the debug overlay and the end of the program.
class TGamePlatform : public IFrameworkPlatform {
 public:
  explicit TGamePlatform(TPlatform& platform) : mPlatform(platform) {}

  TTaskList& GetTaskList() override { return *mPlatform.GetTaskList(); }
  uint32_t GetTime() override { return mPlatform.GetTime(); }
  void Exit(int32_t code) override { mPlatform.Exit(code); }
  DisplayMode GetDisplayMode() override;
  // The renderer's viewport, the display, then the screen window's size.
  void SetDisplay(int32_t width, int32_t height, bool fullScreen) override;
  void ShowCursor(bool show) override { mPlatform.ShowCursor(show); }
  void SetWindowTitle(const TString& title) override { mPlatform.SetWindowTitle(title); }
  // The image is read through the file layer; a name without an extension
  // is tried as it is, then as a ".png" file.
  bool SetCursor(const TString& imageName, const VPoint& hotSpot) override;
  void ToggleDebugOverlay() override;
  bool IsFullScreen() override { return mPlatform.IsFullScreen(); }
  bool SetFullScreen(bool fullScreen) override { return mPlatform.SetFullScreen(fullScreen); }
  // The sound manager's group and master volumes (nothing without sound).
  void SetSoundGroupVolume(int32_t group, float level) override;
  void SetMasterVolume(float level) override;
  // The platform's string tables, loaded again from `file`; the engine
  // windows' labels are translated with them from then on.
  void LoadStrings(const TString& file) override;
  bool IsActive() override { return mPlatform.IsActive(); }
  bool SetClipboardText(const TString& text) override { return mPlatform.StringToClipboard(text); }
  TString GetClipboardText() override { return mPlatform.GetClipboardText(); }

 private:
  TPlatform& mPlatform;
};
