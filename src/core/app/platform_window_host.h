#pragma once

#include "core/windows/window_host.h"

class TPlatformImpl;

// The engine windows' view of the running platform: the settings store, the
// platform clock (the one the pump and the tasks use, so the window
// library's GetTimer and its message time-outs agree), the clipboard, the
// string table, the game window's client area as the screen, and the per-frame task list.
class TPlatformWindowHost : public TWindowHost {
 public:
  explicit TPlatformWindowHost(TPlatformImpl& platform) : mPlatform(platform) {}

  TString GetConfig(const TString& key) override;
  bool IsEnabled(const TString& key) override;
  uint32_t GetTime() override;
  bool StringToClipboard(const TString& text) override;
  TString GetClipboardText() override;
  void OpenURL(const TString& address) override;
  // The label's text from the platform's string table.
  TString GetString(const TString& label, const TStringArguments& arguments) override;
  TRect GetScreenRect() override;
  TTaskList* GetTaskList() override;
  // There is no renderer yet, so nothing to draw through.
  TWindowCanvas* GetCanvas() override { return nullptr; }

 private:
  TPlatformImpl& mPlatform;
};
