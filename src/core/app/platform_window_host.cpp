/*
 * Answers the engine windows' questions from the configuration store or the platform, converting
 * between string types on the way. It keeps no state beyond the platform reference.
 */
#include "core/app/platform_window_host.h"

#include "core/app/platform_impl.h"
#include "core/platform/settings/platform_config.h"
#include "core/render/text/string_table.h"

TString TPlatformWindowHost::GetConfig(const TString& key) { return TPlatformConfig::GetConfig(key); }

bool TPlatformWindowHost::IsEnabled(const TString& key) { return TPlatformConfig::IsEnabled(key); }

uint32_t TPlatformWindowHost::GetTime() { return mPlatform.GetTime(); }

bool TPlatformWindowHost::StringToClipboard(const TString& text) { return mPlatform.SetClipboardText(text.CStr()); }

void TPlatformWindowHost::OpenURL(const TString& address) { mPlatform.OpenURL(address.CStr()); }

TString TPlatformWindowHost::GetClipboardText() { return TString(mPlatform.GetClipboardText().c_str()); }

TString TPlatformWindowHost::GetString(const TString& label, const TStringArguments& arguments) {
  return mPlatform.StringTable().Expand(label, static_cast<int>(arguments.size()), arguments.data());
}

TRect TPlatformWindowHost::GetScreenRect() {
  // Without a game window the rectangle is a default one. Otherwise only the client area's size is
  // used, so a client of 800 by 600 gives {0, 0, 800, 600}.
  if (mPlatform.MainWindow() == host::window::WindowHandle::kNone) return {};
  const host::window::Rect client = mPlatform.Windows().GetClientRect(mPlatform.MainWindow());
  return {0, 0, client.Width(), client.Height()};
}

// The list remains a member of the platform, so the caller must not delete it.
TTaskList* TPlatformWindowHost::GetTaskList() { return &mPlatform.Tasks(); }
