/*
 * Makes the game window, answers its messages and decides which cursor the system shows over it.
 * WindowProc records activation, close requests, repaints and pointer changes in mNotes, which
 * Notes() hands out for later reading, and passes what it does not finish to the default
 * procedure. A host window has to be attached before CreateMainWindow, which takes it as the
 * parent. In hosted mode the full-screen state is a flag sent to the host; otherwise the display
 * port is asked. The cursor methods share mCursorVisible, mSystemArrowShown and mSystemCursor,
 * which ApplyCursorVisibility turns into one system cursor.
 */
#include "core/app/main_window.h"

#include <algorithm>

#include "core/app/engine_services.h"
#include "core/app/platform_impl.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/platform_config.h"
#include "core/render/cursor/cursor_slots.h"
#include "core/render/texture/texture.h"
#include "core/windows/window_manager.h"
#include "host/os/process_exit.h"

using host::window::HitTest;
using host::window::MessageId;
using host::window::WindowHandle;

namespace {
constexpr int kHiddenBelow = -10000;  // a window placed further off counts as hidden
// Messages of the game window that the host and the engine use.
constexpr MessageId kHostMessage = host::window::UserMessage(0);
constexpr MessageId kForwardToHost = host::window::UserMessage(2);
constexpr MessageId kQuietUserMessage = host::window::UserMessage(100);
}  // namespace

TMainWindow::TMainWindow(TPlatformImpl& platform)
    : mPlatform(platform),
      mWindows(platform.Windows()),
      mUtf8Mode(TPlatformConfig::IsEnabled(kSettingUtf8Mode)) {}

TMainWindow::~TMainWindow() {
  if (mMainWindow != WindowHandle::kNone) {
    // The procedure must not reach the platform while the window goes.
    mWindows.SetProcedure(mMainWindow, {});
    if (mMainWindow != mHostWindow) mWindows.DestroyWindow(mMainWindow);
  }
  if (mSystemCursor != host::window::CursorHandle::kNone) mWindows.DestroyCursor(mSystemCursor);
}

bool TMainWindow::IsHostedMode() const { return mPlatform.GetOptions().hostedByProgram; }

// ---- Hosting

bool TMainWindow::AttachHostWindow(std::uint64_t nativeId) {
  // An id of 0 leaves an earlier host window in place, while a nonzero id that fails to attach
  // replaces it with kNone.
  if (nativeId == 0) return false;
  mHostWindow = mWindows.AttachHostWindow(nativeId);
  return mHostWindow != WindowHandle::kNone;
}

void TMainWindow::SendHostFullScreen(bool fullScreen) {
  // Recorded before the send, so code that runs while the host handles the message already reads
  // the new state.
  mHostFullScreen = fullScreen;
  mWindows.SendMessage(mHostWindow, host::window::UserMessage(0), fullScreen ? 1 : 0, 0);
}

// ---- The window

void TMainWindow::CreateMainWindow() {
  if (mHostWindow != WindowHandle::kNone && !mWindows.IsWindow(mHostWindow)) {
    Log("Error: mExternalWindowParent is lost, exiting!");
    host::os::ExitProcess(-1);
  }
  mUtf8Mode = mUtf8Mode || TPlatformConfig::IsEnabled(kSettingUtf8Mode);
  host::window::WindowDesc desc;
  // The window shows when the display is first made, before the scripts
  // give it their title: it is made with the game's own title from the
  // string table where there is one, so that the player never sees another.
  desc.title = "Lumenvale";
  if (mPlatform.StringTable().Find("app_title") != nullptr) {
    TString title = mPlatform.StringTable().GetString("app_title");
    // Line-break tags mean nothing in a title bar: "A<br>B" becomes "A B".
    title.Replace("<br>", " ", TString::kReplaceAll);
    desc.title = title.CStr();
  }
  desc.placement = {0, 0, 480, 360};
  desc.parent = mHostWindow;
  // A child of a host shows at once; a top-level window stays hidden until something shows it.
  desc.visible = mHostWindow != WindowHandle::kNone;
  // The lambda holds a bare `this`, so this object must outlive the procedure; the destructor
  // clears it for that reason.
  desc.procedure = [this](WindowHandle window, MessageId id, std::uintptr_t wParam,
                          std::intptr_t lParam) { return WindowProc(window, id, wParam, lParam); };
  mMainWindow = mWindows.CreateWindow(desc);
  if (mMainWindow == WindowHandle::kNone) {
    // Without its window the game would run unseen.
    const std::string reason = mWindows.Backend().LastError();
    LogError("The game window cannot be made%s%s; the game ends", reason.empty() ? "" : ": ",
             reason.c_str());
    host::os::ExitProcess(1);
  }
  // The embedded test stands in as its own host: the window is shown now and both handles name it,
  // so the destructor's comparison then skips DestroyWindow.
  if (mPlatform.GetOptions().embeddedTest) {
    mWindows.SetPlacement(mMainWindow, {0, 0, 480, 360});
    mWindows.Show(mMainWindow, host::window::ShowCommand::kShowNormal);
    mHostWindow = mMainWindow;
  }
  mWindows.SetActiveWindow(mMainWindow);
  // Stored only once the window exists with its procedure set, so another thread never picks up a
  // handle that is still being made.
  if (mMainWindowNote) mMainWindowNote->store(static_cast<std::uint32_t>(mMainWindow));
}

// Does nothing when the state is unchanged, so repeated size messages neither switch the sound
// again nor disturb the pending flag.
void TMainWindow::ActivationChange(bool active) {
  if (active == mNotes.active) return;
  IPlatformSound* sound = mPlatform.Services().SoundPort();
  if (sound != nullptr) sound->SetSoundEnabled(active);
  // Toggled rather than set: if activation is lost and regained before the flag is cleared, the
  // second change flips it back to false and nothing is left to report.
  mNotes.activationPending = !mNotes.activationPending;
  mNotes.active = active;
}

// The wider change, for the whole application. It runs ActivationChange first, then sets the sound
// itself, because ActivationChange returns early when mNotes.active already matches. Its pending
// flag is set, not toggled, so a quick loss and return still leaves a note.
void TMainWindow::AppActivationChange(bool shown) {
  if (shown == mNotes.appActive) return;
  ActivationChange(shown);
  mNotes.appActive = shown;
  mNotes.appActivePending = true;
  IPlatformSound* sound = mPlatform.Services().SoundPort();
  if (sound != nullptr) sound->SetSoundEnabled(shown);
  if (!shown) {
    // Losing the application suspends the game only in full screen; in a window this path leaves
    // mNotes.suspended as it was.
    if (IsFullScreen()) mNotes.suspended = true;
  } else {
    mNotes.suspended = false;
  }
}

// Cases that return have finished the message; those that break still reach the default procedure
// at the end.
std::intptr_t TMainWindow::WindowProc(WindowHandle window, MessageId id, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
  using host::window::SizeKind;
  TEngineServices& services = mPlatform.Services();
  switch (id) {
    case MessageId::kDestroy: mWindows.PostQuitMessage(0); return 0;
    case MessageId::kSize: {
      const auto kind = static_cast<SizeKind>(wParam);
      // Minimizing changes only the window's activation; appActive and suspended are left to the
      // other messages.
      if (kind == SizeKind::kMinimized) ActivationChange(false);
      if (kind == SizeKind::kRestored || kind == SizeKind::kMaximized || kind == SizeKind::kMaxShow)
        ActivationChange(true);
      break;
    }
    case MessageId::kPaint:
      if (services.WindowManager() != nullptr) services.WindowManager()->Invalidate();
      mNotes.repaintPending = true;
      break;
    // Returns without the default procedure, which would destroy the window; the close stays a
    // request until someone acts on it.
    case MessageId::kClose: mNotes.closeRequested = true; return 0;
    // A nonzero answer says the background is dealt with, so the system does not paint over the
    // engine's picture.
    case MessageId::kEraseBackground: return 1;
    case MessageId::kActivateApp: AppActivationChange(wParam == 1); break;
    case MessageId::kMouseActivate:
      if (!mPlatform.GetOptions().embedded) {
        mNotes.clickGuard = true;
        // The start time lets the reader of the notes measure how long ago the activating click
        // came.
        mNotes.clickGuardStart = mPlatform.GetTime();
      }
      break;
    case MessageId::kWindowPosChanged: {
      const int width = host::window::LowHalf(lParam);
      const int height = host::window::HighHalf(lParam);
      const int x = host::window::LowHalf(static_cast<std::intptr_t>(wParam));
      const int y = host::window::HighHalf(static_cast<std::intptr_t>(wParam));
      // No size or a position far off the desktop both count as hidden: a 480 by 360 window at x =
      // -12000 is hidden, at x = -200 it is visible.
      const bool visible = width != 0 && height != 0 && x >= kHiddenBelow && y >= kHiddenBelow;
      if (visible) {
        mNotes.suspended = false;
        if (mNotes.hiddenByMove) {
          AppActivationChange(true);
          mNotes.hiddenByMove = false;
        }
      } else {
        // Set here directly, because AppActivationChange suspends only in full screen and returns
        // early if the application is already inactive.
        mNotes.suspended = true;
        AppActivationChange(false);
        mNotes.hiddenByMove = true;
      }
      break;
    }
    case MessageId::kDisplayChange:
      // Another program changed the desktop's mode (the game's own changes
      // come while it is active, and it knows them).
      if (!mNotes.active) {
        if (IPlatformDisplay* display = services.DisplayPort()) display->ReadDesktopMode();
      }
      break;
    case MessageId::kSetCursor:
      // Over the client area the engine draws its own cursor.
      if (host::window::LowHalf(lParam) == static_cast<int>(HitTest::kClient) &&
          !mSystemArrowShown && services.CursorSlots() != nullptr) {
        // Returning 1 ends the message; the default procedure would put the window's own cursor
        // back.
        ApplyCursorVisibility();
        return 1;
      }
      break;
    case MessageId::kHitTest: {
      const auto hit =
          static_cast<std::int32_t>(mWindows.DefaultProcedure(window, id, wParam, lParam));
      // Results kSize and 9 to 18 are turned into kNowhere, so the default handling of those areas
      // does not start; 8 and 19 pass unchanged.
      if (hit == static_cast<std::int32_t>(HitTest::kSize) || (hit >= 9 && hit <= 18))
        return static_cast<std::intptr_t>(HitTest::kNowhere);
      return hit;
    }
    case MessageId::kTimer:
    case MessageId::kInitMenuPopup: return 0;
    case MessageId::kMouseMove: mNotes.mousePosition = lParam; break;
    case MessageId::kMouseLeave:
      // The engine's cursor image must not stay where the pointer left.
      if (IPlatformDisplay* display = services.DisplayPort()) display->RefreshMouseImage();
      // Leave tracking ends once it has reported, so both flags are cleared to let it be asked for
      // again.
      mNotes.hoverRequested = false;
      mNotes.leaveTracked = false;
      mNotes.leavePending = true;
      return 0;
    default:
      if (id == kHostMessage) {
        if (TGameState* state = services.GameState())
          state->SetStateInt("windowmessage", static_cast<int>(wParam));
        return 1;
      }
      if (id == kForwardToHost) {
        mWindows.SendMessage(mHostWindow, id, wParam, lParam);
        return 1;
      }
      if (id == kQuietUserMessage) return 1;
      if (id == kRaiseRequest) {
        if (!mWindows.IsVisible(mMainWindow))
          mWindows.Show(mMainWindow, host::window::ShowCommand::kShowNormal);
        mWindows.SetForegroundWindow(mMainWindow);
        return 0;
      }
      break;
  }
  return mWindows.DefaultProcedure(window, id, wParam, lParam);
}

bool TMainWindow::IsActive() {
  const WindowHandle foreground = mWindows.GetForegroundWindow();
  if (!IsHostedMode()) return foreground == mMainWindow;
  // A hosted game is active when the foreground window is the game window or any window above it,
  // since the host normally holds the foreground.
  for (WindowHandle w = mMainWindow; w != WindowHandle::kNone; w = mWindows.GetParent(w))
    if (w == foreground) return true;
  return false;
}

bool TMainWindow::IsFullScreen() {
  if (IsHostedMode()) return mHostFullScreen;
  IPlatformDisplay* display = mPlatform.Services().DisplayPort();
  return display != nullptr && display->IsFullScreen();
}

bool TMainWindow::SetFullScreen(bool fullScreen) {
  IPlatformDisplay* display = mPlatform.Services().DisplayPort();
  if (IsHostedMode()) {
    SendHostFullScreen(fullScreen);
    // The host does the enlarging, so the game's own display stays windowed whichever way the flag
    // goes.
    if (display != nullptr) display->SetFullScreen(false);
    return true;
  }
  return display != nullptr && display->SetFullScreen(fullScreen);
}

// ---- Cursor visibility

void TMainWindow::ShowCursor(bool visible) {
  if (visible == mCursorVisible) return;
  mCursorVisible = visible;
  if (TCursorSlots* slots = mPlatform.Services().CursorSlots()) slots->ShowCursor(visible);
}

void TMainWindow::SetCursor(std::shared_ptr<TTexture> texture, std::int32_t hotX, std::int32_t hotY,
                            bool second) {
  TCursorSlots* slots = mPlatform.Services().CursorSlots();
  if (slots == nullptr) return;
  slots->SetCursor(std::move(texture), hotX, hotY,
                   second ? TCursorSlot::kSecond : TCursorSlot::kNormal);
  // The window's own cursor goes: the engine draws the cursor.
  if (!mSystemArrowShown) mWindows.SetWindowCursor(mMainWindow, host::window::CursorHandle::kNone);
  ApplyCursorVisibility();
}

void TMainWindow::ShowSystemArrow(bool show) {
  if (show == mSystemArrowShown) return;
  // Set before the calls below, because ApplyCursorVisibility does nothing while the flag is true
  // and must work again when it is cleared.
  mSystemArrowShown = show;
  if (show) {
    ShowCursor(false);
    mWindows.SetWindowCursor(mMainWindow, mWindows.ArrowCursor());
    // The window's cursor counts from the next cursor message; this call changes the pointer at
    // once.
    mWindows.SetCursor(mWindows.ArrowCursor());
    return;
  }
  mWindows.SetWindowCursor(mMainWindow, host::window::CursorHandle::kNone);
  ShowCursor(true);
  mPlatform.Services().RestoreCursors();
  ApplyCursorVisibility();
}

void TMainWindow::ApplyCursorVisibility() {
  if (mSystemArrowShown) return;
  TCursorSlots* slots = mPlatform.Services().CursorSlots();
  // The system cursor needs every condition to hold; in full screen, for example, kNone is set
  // even when a second cursor exists, which hides the system pointer.
  const bool system = mCursorVisible && slots != nullptr && slots->HasSystemSecondCursor() &&
                      mSystemCursor != host::window::CursorHandle::kNone && !IsFullScreen();
  mWindows.SetCursor(system ? mSystemCursor : host::window::CursorHandle::kNone);
}

bool TMainWindow::MakeSystemCursor(const std::shared_ptr<TTexture>& texture, std::int32_t hotX,
                                   std::int32_t hotY) {
  if (!(TPlatformConfig::GetConfig(kSettingActiveX, "0") == "1")) return false;
  // A 32x32 system cursor from the texture's top-left corner.
  constexpr int kSide = 32;
  host::window::CursorImage image;
  image.width = image.height = kSide;
  image.hotX = hotX;
  image.hotY = hotY;
  // Zero is fully transparent, so a 20 by 16 texture fills the top-left corner and leaves the rest
  // of the 32 by 32 image clear.
  image.argb.assign(static_cast<std::size_t>(kSide * kSide), 0);
  std::uint32_t* pixels = nullptr;
  std::int32_t pitch = 0;
  if (!texture || !texture->Lock(&pixels, &pitch)) return false;
  const int width = std::min(kSide, static_cast<int>(texture->GetWidth()));
  const int height = std::min(kSide, static_cast<int>(texture->GetHeight()));
  for (int y = 0; y < height; ++y) {
    // The pitch counts pixels, not bytes, as it is added to a 32-bit pixel pointer. Row 3 of the
    // image starts at index 96.
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    std::copy(row, row + width, image.argb.begin() + y * kSide);
  }
  // The image holds its own copy by now, and `pixels` must not be used after this.
  texture->Unlock();
  const auto cursor = mWindows.CreateCursor(image);
  // On failure the earlier system cursor remains in mSystemCursor and in use.
  if (cursor == host::window::CursorHandle::kNone) return false;
  if (mSystemCursor != host::window::CursorHandle::kNone) mWindows.DestroyCursor(mSystemCursor);
  mSystemCursor = cursor;
  mWindows.SetCursor(cursor);
  return true;
}
