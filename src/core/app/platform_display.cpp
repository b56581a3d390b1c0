#include "core/app/platform_display.h"

#include <cmath>

#include "core/app/platform_impl.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/out_of_memory_words.h"
#include "core/platform/settings/file/settings_file.h"
#include "core/platform/xml/getcharstring.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_parser.h"
#include "core/platform/xml/xmlnode.h"
#include "core/render/display/software_mouse.h"
#include "core/render/renderer/renderer.h"
#include "core/windows/window_manager.h"
#include "host/os/clock.h"
#include "host/os/process_exit.h"

namespace {
// Where the display remembers that it must run in its low-video-memory mode.
constexpr const char* kDisplaySettingsFile = "common:display.xml";
// The file holds one element; a far larger one (damaged, or no file of the
// game's) is read only within what the other XML settings files may take
// in memory, and not at all past that, nor a compressed one whose text
// would be.
constexpr size_t kMaxDisplaySettingsBytes = kMaxSettingsFileBytes;
}  // namespace

TPlatformDisplay::TPlatformDisplay(TPlatformImpl& platform, TTaskList& restoreTasks)
    : mPlatform(platform), mRestoreTasks(restoreTasks) {}

// ---- What the display asks of the platform

bool TPlatformDisplay::IsWindowUsable() {
  const auto window = mPlatform.MainWindow();
  return mPlatform.IsWindowActive() && !mPlatform.IsSuspended() && !mPlatform.Windows().IsMinimized(window);
}

bool TPlatformDisplay::IsForeground() { return mPlatform.IsActive(); }

bool TPlatformDisplay::IsHiddenWhileFullScreen() {
  return mRenderer != nullptr && mRenderer->Display().IsFullScreen() &&
         mPlatform.Windows().IsMinimized(mPlatform.MainWindow());
}

bool TPlatformDisplay::HasHostWindow() { return mPlatform.HostWindow() != host::window::WindowHandle::kNone; }

bool TPlatformDisplay::IsPortalBridge() { return mPlatform.IsMorvaPortal(); }

bool TPlatformDisplay::IsHosted() { return mPlatform.GetOptions().hostedByProgram; }

bool TPlatformDisplay::IsMovieShown() {
  TWindowManager* windows = mPlatform.WindowManager();
  return windows != nullptr && windows->IsMovieShown();
}

bool TPlatformDisplay::GetCursorPosition(int32_t& x, int32_t& y) {
  int screenX = 0;
  int screenY = 0;
  if (!mPlatform.Windows().GetCursorPosition(screenX, screenY)) return false;
  x = screenX;
  y = screenY;
  return true;
}

void TPlatformDisplay::ReleaseAssets() {
  if (TAssetManager* assets = TAssetManager::Get()) assets->ReleaseAll();
}

void TPlatformDisplay::RestoreAssets() {
  if (TAssetManager* assets = TAssetManager::Get()) assets->RestoreAll();
  mRestoreTasks.Run(TTaskPass::kOrdinary);
}

void TPlatformDisplay::InvalidateScreen() {
  if (TWindowManager* windows = mPlatform.WindowManager()) windows->Invalidate();
}

void TPlatformDisplay::SetDisplayChanged() { mPlatform.NoteDisplayChanged(); }

void TPlatformDisplay::ShowGameWindow(bool activate) {
  auto& windows = mPlatform.Windows();
  const auto window = mPlatform.MainWindow();
  // A window that appears is also made the active one, as a desktop shows a
  // new window; it stays active until it really loses the focus, also where
  // no window manager gives it the focus.
  const bool appears = !windows.IsVisible(window);
  windows.Show(window, host::window::ShowCommand::kShowNormal);
  if (activate || appears) windows.SetForegroundWindow(window);
}

void TPlatformDisplay::RestoreCursors() { mPlatform.RestoreCursors(); }

void TPlatformDisplay::ExitProcess(int code) { host::os::ExitProcess(code); }

void TPlatformDisplay::PostQuit(int code) {
  // The display ends the game when it cannot be opened at all: a failed run.
  mPlatform.SetFailedRunExitCode(1);
  mPlatform.Windows().PostQuitMessage(code);
}

void TPlatformDisplay::EndForWantOfMemory(const char* words) {
  // As memory running out anywhere else ends it: in order, with exit code 1.
  SayOutOfMemoryEnd(words);
  mPlatform.SetFailedRunExitCode(1);
  mPlatform.Windows().PostQuitMessage(0);
}

void TPlatformDisplay::Sleep(uint32_t milliseconds) { host::os::SleepMs(milliseconds); }

uint32_t TPlatformDisplay::NowMs() { return host::os::TimeMs(); }

bool TPlatformDisplay::ReadDisplaySettings(bool& lowMemoryVideo) {
  const XmlContent content = ReadXmlContentFile(
      kDisplaySettingsFile, XmlContentRules{.maxBytes = kMaxDisplaySettingsBytes});
  if (content.fault == XmlContentFault::kTooLarge)
    ReportFileTooLarge(kDisplaySettingsFile, "display settings file", kMaxDisplaySettingsBytes);
  if (content.fault != XmlContentFault::kNone) return false;
  // The text as it stands: one compressed inside it is no settings.
  TXmlNode document;
  TGetCharString source(content.text.data(), content.text.size());
  XmlParse(&document, source);
  const TXmlNode* settings = document.FindChild("Settings");
  if (settings == nullptr) return false;
  lowMemoryVideo = settings->GetAttribute("LowMemoryVideo").ToInt() != 0;
  return true;
}

bool TPlatformDisplay::WriteLowMemoryVideo() {
  TXmlNode settings("Settings");
  settings.SetAttribute("LowMemoryVideo", "1");
  const TString text = settings.ToString();
  TFile file;
  if (!file.Open(kDisplaySettingsFile, kFileWriteText)) return false;
  const int length = static_cast<int>(text.Length());
  const bool written = file.Write(text.CStr(), length) == length;
  file.Close();
  return written;
}

// ---- What the event pump asks of the display

bool TPlatformDisplay::IsDeviceReady() {
  if (!mOpened || mRenderer == nullptr) return true;
  return mRenderer->Display().IsDeviceReady();
}

void TPlatformDisplay::Restore() {
  if (mOpened && mRenderer != nullptr) mRenderer->Display().Restore();
}

bool TPlatformDisplay::IsFullScreen() { return mRenderer != nullptr && mRenderer->Display().IsFullScreen(); }

bool TPlatformDisplay::SetFullScreen(bool fullScreen) {
  return mOpened && mRenderer != nullptr && mRenderer->Display().SetFullScreen(fullScreen);
}

void TPlatformDisplay::TrackMousePosition(int& x, int& y) {
  if (mRenderer == nullptr) return;
  TDXContext& context = mRenderer->Display().Context();
  const float scale = context.ActiveViewportScale();
  if (scale > 0.0f && scale != 1.0f) {
    x = static_cast<int>(std::lround(static_cast<float>(x) / scale));
    y = static_cast<int>(std::lround(static_cast<float>(y) / scale));
  }
  context.SetMousePosition(x, y);
  // A mouse message gives the image its first position (the cursor thread
  // follows the pointer from then on) and moves it in full screen.
  if (mOpened) {
    TPlatformData& display = mRenderer->Display();
    display.OnWindowMoved();
    display.MoveMouseImage(x, y);
  }
}

void TPlatformDisplay::ClearPendingCount() {
  if (mRenderer != nullptr) mRenderer->Display().ClearPendingCount();
}

void TPlatformDisplay::RefreshMouseImage() {
  if (mOpened && mRenderer != nullptr) mRenderer->Display().RefreshMouseImage();
}

void TPlatformDisplay::ReadDesktopMode() {
  if (mRenderer != nullptr) mRenderer->Display().Context().ReadDesktopMode();
}

void TPlatformDisplay::ToggleDebugOverlay() {
  if (mRenderer != nullptr) mRenderer->ToggleDebugOverlay();
}

void TPlatformDisplay::PresentPending() {
  if (mOpened && mRenderer != nullptr) mRenderer->Display().PresentPending();
}

// ---- What the cursor thread asks of the display

bool TPlatformDisplay::MoveMouseImageBetweenFrames() {
  if (!mOpened || mRenderer == nullptr) return false;
  TPlatformData& display = mRenderer->Display();
  // The display's state is read under the mutex that guards its rebuilds.
  TMutexWait hold(display.Context().MouseMutex(), false);
  if (!hold.Held() || !display.IsDisplayActive() || !display.Context().HasMousePicture()) return false;
  return display.MoveMouseImage(-1, -1)[0] != -1;
}
