/*
 * Keeps the game's display working through mode changes, lost surfaces and failed creations.
 * SetDisplay tears the old device down and makes a new one; success sets up the drawing state and
 * restores the assets, failure either marks the device broken for a later try or re-enters with
 * the other mode, once. BeginDraw and EndDraw bracket a frame and call Restore when surfaces are
 * lost, which repairs them in place or goes back through SetDisplay. The broken flag blocks
 * drawing until a rebuild or repair clears it, and the count of begun frames decides between those
 * two.
 */
#include "core/render/display/platform_data.h"

#include <cmath>
#include <cstdio>

#include "base/math/matrix4.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/render/display/monitor_fit.h"
#include "host/display/caps.h"
#include "host/display/raster/d3dx.h"
#include "host/display/raster/render_states.h"

using host::display::Result;
using host::window::MessageBoxIcon;
using host::window::WindowHandle;

namespace {

constexpr const char* kDisplayHandlerSource = "dxdisplayhandler";

constexpr uint32_t kReentrySleepMs = 50;
constexpr uint32_t kHiddenSleepMs = 100;
constexpr uint32_t kFullScreenRetrySleepMs = 150;
constexpr uint32_t kHostRetryMs = 1000;
constexpr uint32_t kBrokenThrottleMs = 250;
// Five passes of 100 ms: Restore holds the caller for about half a second at most before it gives
// up for this call.
constexpr uint32_t kRestorePasses = 5;
constexpr uint32_t kRestorePassSleepMs = 100;
constexpr uint32_t kFramesBeforeRepairInPlace = 3;
constexpr uint32_t kLowMemoryDisplayDepth = 16;
constexpr uint32_t kNormalDepth = 32;
constexpr uint32_t kMinSquareFreeAspect = 64;
constexpr int kExitFailure = -1;
constexpr float kDefaultNearPlane = 0.1f;
constexpr float kDefaultFarPlane = 1000.0f;
constexpr float kDefaultFieldOfView = 0.7853982f;  // pi / 4

constexpr const char* kOutOfMemoryText =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change "
    "your display settings and run again. Closing other applications might also help.";
constexpr const char* kWindowOutOfMemoryText =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change "
    "your display settings and run again.";
constexpr const char* kPalettedText =
    "You cannot run this application when your video mode is 8 bits or less. Change your display settings and "
    "run again.";
constexpr const char* kTooSmallText =
    "You cannot run this application at your current screen resolution. Change your display settings and run "
    "again.";
constexpr const char* kReconfiguringText =
    "Your video card doesn't have enough memory in the current mode. Changing to another mode. This setting "
    "will be saved so you won't see this box again. This will take less than a minute. Press OK to continue.";
constexpr const char* kFewColoursText =
    "DirectX requires that you have your screen set to 256 color mode or higher for any DirectX application to "
    "run. Please go to your control panel and select 256 color mode or install new video drivers to run this "
    "game. Exiting.";
constexpr const char* kWindowPalettedText =
    "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
constexpr const char* kWindowTooSmallText =
    "Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to full screen.";
constexpr const char* kWindowNoMemoryText =
    "Cannot run in a window: Insufficient video memory. Switching to full screen.";
constexpr const char* kFallbackFailedText =
    "Failed to initialize window. Please try running the game again. If that doesn't help, try changing the "
    "screen resolution and color depth. If that fails, then your video card does not support this game.";
constexpr const char* kFullScreenFailedText =
    "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window.";
constexpr const char* kWindowedFailedText = "Failed to initialize windowed mode. Trying full screen.";

// Clears a re-entry flag when the call that set it returns.
class FlagHold {
 public:
  // The former value is not kept: when holds on one flag nest, the inner one clears it for the
  // outer call as well.
  explicit FlagHold(bool& flag) : mFlag(flag) { mFlag = true; }
  ~FlagHold() { mFlag = false; }
  FlagHold(const FlagHold&) = delete;
  FlagHold& operator=(const FlagHold&) = delete;

 private:
  bool& mFlag;
};

}  // namespace

TPlatformData::TPlatformData(host::display::DisplaySystem& system, host::window::WindowSystem& windows,
                             IDisplayHost& host, TSettingsStore& settings)
    : mWindows(windows), mHost(host), mSettings(settings) {
  // The handler is in place before the context exists, so a failure reported while the context is
  // being built finds mContext null; ReportOutOfVideoMemory tests for that.
  mErrors.SetOutOfVideoMemoryHandler([this] { ReportOutOfVideoMemory(); });
  mContext = std::make_unique<TDXContext>(system, windows, mErrors, settings);
  MouseImageHost mouseHost;
  mouseHost.cursorPosition = [this](int32_t& x, int32_t& y) { return mHost.GetCursorPosition(x, y); };
  mouseHost.hiddenWhileFullScreen = [this] { return mHost.IsHiddenWhileFullScreen(); };
  mouseHost.hosted = [this] { return mHost.IsHosted(); };
  mouseHost.invalidateScreen = [this] { mHost.InvalidateScreen(); };
  mouseHost.nowMs = [this] { return mHost.NowMs(); };
  // The callbacks hold `this`, so the mouse image in the context must not be used beyond this
  // object's life.
  mContext->Mouse().SetHost(std::move(mouseHost));
  bool lowMemoryVideo = false;
  if (!mHost.IsHosted() && mHost.ReadDisplaySettings(lowMemoryVideo)) {
    mLowMemoryVideo = lowMemoryVideo;
    Log("Low memory video card setting enabled!");
  }
}

// The back buffer reference goes before the context that made it. The context refers to mErrors,
// so it is destroyed here, while that member is still alive.
TPlatformData::~TPlatformData() {
  mDeviceTarget.reset();
  mContext.reset();
}

// More than logging: a result of DDERR_OUTOFVIDEOMEMORY runs the handler, so a report can mark the
// device broken and switch on low-memory mode.
bool TPlatformData::Report(Result result, int line) const {
  return mErrors.Check(result, kDisplayHandlerSource, line);
}

void TPlatformData::GetDisplayMode(uint32_t& width, uint32_t& height, bool& fullScreen) const {
  width = mWidth;
  height = mHeight;
  fullScreen = mFullScreen;
}

// Rebuilds nothing itself. The flag stops drawing, and the time is what the throttle below and the
// retry wait in a host window are measured from.
void TPlatformData::MarkDirectXBroken() {
  mBrokenTime = mHost.NowMs();
  mDirectXBroken = true;
  mSettings.SetConfig(kSettingDxBroken, "1");
}

void TPlatformData::MarkDirectXBrokenThrottled() {
  // Broken at 1000 ms, a call at 1200 tests 1000 < 950 and is dropped; one at 1300 tests 1000 <
  // 1050 and marks the device again.
  if (!(mBrokenTime < mHost.NowMs() - kBrokenThrottleMs)) {
    return;
  }
  MarkDirectXBroken();
}

// Runs inside the report of a failed device call, so it only records what must happen: the next
// SetDisplay shows the box and makes the 16-bit display. With mLowMemoryVideo set, further
// failures return at once, so the settings file is written once.
void TPlatformData::ReportOutOfVideoMemory() {
  if (mLowMemoryVideo || !mContext || !mContext->HasDirect3D()) {
    return;
  }
  Log("OutOfVideoMemory triggered!");
  mLowMemoryVideo = true;
  MarkDirectXBroken();
  mShowReconfigureBox = true;
  mHost.WriteLowMemoryVideo();
}

void TPlatformData::ErrorBox(const char* text, MessageBoxIcon icon, WindowHandle owner) {
  host::window::MessageBoxStyle style;
  style.icon = icon;
  mWindows.ShowMessageBox(owner, text, "Error", style);
}

void TPlatformData::Exit(const char* text) {
  ErrorBox(text, MessageBoxIcon::kExclamation, WindowHandle::kNone);
  // ExitProcess may return when the host is not the real platform, so callers return right after
  // Exit instead of relying on it to stop them.
  mHost.ExitProcess(kExitFailure);
}

// Not a pure query: a missing display, Direct3D or device is marked as broken on the way.
bool TPlatformData::IsDeviceReady() {
  if (mDirectXBroken) {
    return false;
  }
  if (mContext->GetDirectDraw() && mContext->HasDirect3D() && mContext->GetDevice()) {
    return true;
  }
  MarkDirectXBroken();
  return false;
}

// Leaving full screen is refused where SetDisplay would only force it back. True means that the
// request was passed on, not that the display changed.
bool TPlatformData::SetFullScreen(bool fullScreen) {
  if (!fullScreen && (mContext->DesktopColours() != -1 || mContext->IsWindowTooLarge(mWidth, mHeight) ||
                      mContext->WindowOutOfVideoMemory() || mLowMemoryVideo)) {
    return false;
  }
  SetDisplay(mWidth, mHeight, fullScreen, false, false, false);
  return true;
}

void TPlatformData::SetDisplay(uint32_t width, uint32_t height, bool fullScreen, bool force, bool quiet,
                               bool childWindow) {
  // Lowered before the lock is awaited. It rises again only when the display is found unchanged or
  // a new one is completely set up; other ways out leave it false.
  mDisplayReady = false;
  std::lock_guard<std::recursive_timed_mutex> hold(mContext->MouseMutex());
  // The mutex is recursive, so it does not stop a second call on the same thread; this flag does.
  // Such a call is dropped after a short sleep, not queued.
  if (mInSetDisplay) {
    mHost.Sleep(kReentrySleepMs);
    return;
  }
  SetDisplayLocked({width, height, fullScreen, force, quiet, childWindow});
}

// The caller holds the mouse mutex. The tests run from reasons to do nothing, through reasons to
// force full screen, to the rebuild; nothing of the old display is touched until all of them have
// passed. OnCreateFailed calls this again for the other mode.
void TPlatformData::SetDisplayLocked(Request request) {
  FlagHold inSetDisplay(mInSetDisplay);
  // The game is ending for want of memory: nothing is made again.
  if (mEndedForWantOfMemory) return;
  if (mHost.IsPortalBridge()) {
    request.fullScreen = false;
    request.quiet = true;
  }
  if (mHost.IsHiddenWhileFullScreen()) {
    mHost.Sleep(kHiddenSleepMs);
    return;
  }
  // Low-memory mode runs full screen only. A hosted game is ended with a message instead of being
  // switched.
  if (mLowMemoryVideo) {
    if (mHost.IsHosted()) {
      Exit(kOutOfMemoryText);
      return;
    }
    Log("SetDisplay Forcing Fullscreen (MEMORY)");
    request.fullScreen = true;
  }
  const bool usable = mHost.IsWindowUsable();
  // `force` lets a rebuild go ahead for a window that is inactive or hidden; it also defeats the
  // unchanged test further down.
  if (!usable && !request.force) {
    return;
  }
  const bool hostWindow = mHost.HasHostWindow();
  mContext->SetChildWindow(hostWindow ? mGameWindow : WindowHandle::kNone);
  if (mFatal) {
    mHost.ExitProcess(kExitFailure);
    return;
  }
  // In a host window a broken device is tried again at most once a second: broken at 5000 ms, a
  // call at 5999 returns here and one at 6000 goes on.
  if (hostWindow && mHost.NowMs() - mBrokenTime < kHostRetryMs) {
    return;
  }
  // Reset even when the request turns out to change nothing, so Restore will prefer a full rebuild
  // for the next few frames.
  mWorkingCount = 0;

  // Any count other than -1 means a desktop of 256 colours or fewer, on which no window is made:
  // the game goes full screen, or ends if it lives in a host window.
  if (!request.fullScreen && mContext->DesktopColours() != -1) {
    if (hostWindow) {
      Exit(kPalettedText);
      return;
    }
    Log("SetDisplay Forcing Fullscreen (PALLETTED)");
    request.fullScreen = true;
  }
  if (mFullScreen == request.fullScreen && request.width == mWidth && request.height == mHeight &&
      !request.force) {
    mDisplayReady = true;
    return;
  }
  if (!request.fullScreen) {
    // The window covers the scaled size, so that is what must fit: 800x600 at scale 1.5 is tested
    // as 1200x900. The request itself keeps the unscaled size.
    const float scale = mContext->ActiveViewportScale();
    const auto scaledWidth = static_cast<uint32_t>(static_cast<float>(request.width) * scale);
    const auto scaledHeight = static_cast<uint32_t>(static_cast<float>(request.height) * scale);
    if (!mHost.IsHosted() && mContext->IsWindowTooLarge(scaledWidth, scaledHeight)) {
      if (hostWindow) {
        Exit(kTooSmallText);
        return;
      }
      Log("SetDisplay Forcing Fullscreen (SMALL)");
      request.fullScreen = true;
    } else if (mContext->WindowOutOfVideoMemory()) {
      if (hostWindow) {
        Exit(kWindowOutOfMemoryText);
        return;
      }
      Log("SetDisplay Forcing Fullscreen (MEMORY)");
      request.fullScreen = true;
    }
  }

  // Must be read before the old mode and size are overwritten; OnCreated uses it to centre the
  // window again at its new size. A width of 0 means that there was no display yet.
  mWindowWasCentred = !request.childWindow && !mFullScreen && mWidth != 0 && IsWindowCentred();
  // Assets let go of their device objects while the old device still exists; it is released only
  // further down.
  mHost.ReleaseAssets();
  mHost.SetDisplayChanged();
  mFullScreen = request.fullScreen;
  mWidth = request.width;
  mHeight = request.height;
  mScreenRect = mDisplayRect = mViewport = mSavedViewport =
      TRect(0, 0, static_cast<int32_t>(request.width), static_cast<int32_t>(request.height));
  mClippedAway = false;
  mDeviceTarget.reset();
  // Cleared before creation, not after, so that a failure during Create can raise it again and
  // have that mark last.
  mDirectXBroken = false;
  mSettings.SetConfig(kSettingDxBroken, "0");
  mContext->ReleaseDevice();

  // Shown after the release, when the screen is back in the desktop mode. The flag is cleared so
  // that the box appears once.
  if (mShowReconfigureBox) {
    host::window::MessageBoxStyle style;
    style.icon = MessageBoxIcon::kExclamation;
    mWindows.ShowMessageBox(mGameWindow, kReconfiguringText, "Reconfiguring", style);
    mShowReconfigureBox = false;
  }

  const uint32_t depth = mLowMemoryVideo ? kLowMemoryDisplayDepth : kNormalDepth;
  uint32_t flags = TDXContext::kCreateAlways | (request.childWindow ? TDXContext::kCreateChildWindow : 0) |
                   (mHintAntialias ? TDXContext::kCreateAntialias : 0);
  bool created = mContext->Create(mGameWindow, request.fullScreen, request.width, request.height, depth, flags);
  // Antialiasing is given up before the mode is: the second try asks for the same display without
  // it. Clearing the hint keeps later rebuilds from asking again.
  if (!created && (flags & TDXContext::kCreateAntialias)) {
    mAntialias = false;
    mHintAntialias = false;
    flags &= ~TDXContext::kCreateAntialias;
    created = mContext->Create(mGameWindow, request.fullScreen, request.width, request.height, depth, flags);
  }
  // A device that asked for the low-video-memory mode ("largevramusage")
  // was made in 16 bits: the display keeps to that mode from now on.
  if (mContext->RequestedLowMemoryVideo()) {
    mLowMemoryVideo = true;
  }
  if (created) {
    OnCreated(request);
  } else {
    OnCreateFailed(request, usable);
  }
}

// Despite the name, the window is centred only with kFitCentre; other flags just pull it inside
// the monitor. A window already in place is not touched.
void TPlatformData::CenterWindow(WindowHandle window, uint32_t flags) {
  const host::window::Rect placed = mWindows.GetWindowRect(window);
  const host::window::Rect fitted = FitRectToMonitor(mWindows, placed, flags);
  if (fitted.left != placed.left || fitted.top != placed.top) {
    mWindows.SetPlacement(window, fitted);
  }
}

// The comparison is exact, so a window one pixel off is not centred. One larger than its monitor
// counts as centred, because FitRectToMonitor returns it unchanged.
bool TPlatformData::IsWindowCentred() const {
  const host::window::Rect placed = mWindows.GetWindowRect(mGameWindow);
  const host::window::Rect centred = FitRectToMonitor(mWindows, placed, kFitCentre);
  return placed.Width() > 0 && placed.Height() > 0 && placed.left == centred.left && placed.top == centred.top;
}

// Puts a fresh device into the state that drawing starts from. Each failure is reported under its
// own line and the rest still runs, so one refused state does not stop the others.
void TPlatformData::SetInitialDeviceState() {
  using host::display::raster::Blend;
  using host::display::raster::Compare;
  using host::display::raster::MaterialSource;
  using host::display::raster::RenderState;
  using host::display::raster::Shade;
  using host::display::raster::TextureFilter;
  using host::display::raster::TextureOp;
  using host::display::raster::TextureStageState;
  auto& device = *mContext->GetDevice();
  auto state = [&](RenderState which, uint32_t value, int line) {
    Report(device.SetRenderState(which, value), line);
  };
  auto stage = [&](TextureStageState which, uint32_t value, int line) {
    Report(device.SetTextureStageState(0, which, value), line);
  };
  constexpr uint32_t kTextureArg = 2;  // the stage's texture
  constexpr uint32_t kCurrentArg = 1;  // the colour so far
  const auto material = static_cast<uint32_t>(MaterialSource::MATERIAL);
  const auto linear = static_cast<uint32_t>(TextureFilter::LINEAR);
  const auto modulate = static_cast<uint32_t>(TextureOp::MODULATE);
  state(RenderState::AMBIENT, 0xFFFFFFFFu, __LINE__);
  state(RenderState::ZENABLE, 1, __LINE__);
  state(RenderState::ZWRITEENABLE, 1, __LINE__);
  state(RenderState::COLORVERTEX, 1, __LINE__);
  state(RenderState::LIGHTING, 1, __LINE__);
  state(RenderState::NORMALIZENORMALS, 1, __LINE__);
  // All four sources point at the material, so lighting takes its colours from SetMaterial and not
  // from the vertices, although vertex colours are enabled.
  state(RenderState::DIFFUSEMATERIALSOURCE, material, __LINE__);
  state(RenderState::AMBIENTMATERIALSOURCE, material, __LINE__);
  state(RenderState::SPECULARMATERIALSOURCE, material, __LINE__);
  state(RenderState::EMISSIVEMATERIALSOURCE, material, __LINE__);
  state(RenderState::SRCBLEND, static_cast<uint32_t>(Blend::SRCALPHA), __LINE__);
  state(RenderState::DESTBLEND, static_cast<uint32_t>(Blend::INVSRCALPHA), __LINE__);
  state(RenderState::ALPHABLENDENABLE, 1, __LINE__);
  state(RenderState::WRAP0, 0, __LINE__);
  stage(TextureStageState::MAGFILTER, linear, __LINE__);
  stage(TextureStageState::MINFILTER, linear, __LINE__);
  stage(TextureStageState::MIPFILTER, linear, __LINE__);
  stage(TextureStageState::COLORARG1, kTextureArg, __LINE__);
  stage(TextureStageState::COLORARG2, kCurrentArg, __LINE__);
  stage(TextureStageState::COLOROP, modulate, __LINE__);
  stage(TextureStageState::ALPHAARG1, kTextureArg, __LINE__);
  stage(TextureStageState::ALPHAARG2, kCurrentArg, __LINE__);
  stage(TextureStageState::ALPHAOP, modulate, __LINE__);
  // With a reference of 1 and GREATEREQUAL, only pixels of alpha 0 fail. They then write no depth
  // either, so invisible parts of a texture do not hide what is drawn later behind them.
  state(RenderState::ALPHATESTENABLE, 1, __LINE__);
  state(RenderState::ALPHAREF, 1, __LINE__);
  state(RenderState::ALPHAFUNC, static_cast<uint32_t>(Compare::GREATEREQUAL), __LINE__);
  state(RenderState::SHADEMODE, static_cast<uint32_t>(Shade::GOURAUD), __LINE__);
}

// Order matters: the window is placed before it is shown, the device's limits are read and its
// state set before the assets come back, and the display is called ready last.
void TPlatformData::OnCreated(const Request& request) {
  mInFallback = false;
  bool firstShow = false;
  if (!request.childWindow) {
    // A window that nobody placed yet opens in the middle of its monitor,
    // and one that stood there stays there at its new size.
    const host::window::Rect placed = mWindows.GetWindowRect(mGameWindow);
    // A corner at exactly (0, 0) is taken to mean that nobody placed the window.
    if (!request.fullScreen && ((placed.left == 0 && placed.top == 0) || mWindowWasCentred)) {
      CenterWindow(mGameWindow, kFitCentre);
    }
    firstShow = !mGameWindowShown;
    mGameWindowShown = true;
    mHost.ShowGameWindow(request.fullScreen);
  }
  const host::display::Device3DDesc& desc = mContext->DeviceDesc();
  mSeparateTextureMemories = (desc.deviceCaps & host::display::device_caps::kSeparateTextureMemories) != 0;
  mNoSpecularGouraud = (desc.triShadeCaps & host::display::shade_caps::kSpecularGouraudRgb) == 0;
  // A device with a small aspect limit is treated as square-only even without the capability bit:
  // a limit of 32 is below 64 and sets the flag.
  mSquareTexturesOnly = (desc.triTextureCaps & host::display::texture_caps::kSquareOnly) != 0 ||
                        desc.maxTextureAspectRatio < kMinSquareFreeAspect;
  mDeviceTarget = mContext->GetBackBuffer();
  SetInitialDeviceState();

  // A failure reported while the states were set may have marked the device broken; the display
  // then stays not ready and the assets stay released.
  if (!IsDeviceReady()) {
    return;
  }
  const TMatrix4 identity = IdentityMatrix();
  SetWorldTransform(identity);
  SetViewTransform(identity);
  SetProjection(kDefaultNearPlane, kDefaultFarPlane, kDefaultFieldOfView, 0.0f);
  SetAmbientLight(TColorF(1, 1, 1, 1));
  host::display::raster::Material material;
  material.diffuse = TColorF(1, 1, 1, 1);
  material.ambient = TColorF(0.5f, 0.5f, 0.5f, 1);
  material.specular = TColorF(1, 1, 1, 1);
  material.emissive = TColorF(0, 0, 0, 1);
  material.power = 1.0f;
  SetMaterial(material);
  RestoreAssets();
  mHost.InvalidateScreen();
  if (request.fullScreen) {
    mWasFullScreen = true;
  }
  uint32_t frequency = 0;
  Report(mContext->GetDirectDraw()->GetMonitorFrequency(frequency), __LINE__);
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(frequency));
  mSettings.SetConfig(kSettingMonitorFrequency, text);
  host::display::DisplayModeDesc mode;
  Report(mContext->GetDirectDraw()->GetDisplayMode(mode), __LINE__);
  mDisplayBitDepth = mode.pixelFormat.bitCount;
  mDisplayReady = true;
  // Until the game draws its first frame, a newly shown window holds plain black.
  if (firstShow) PresentClearedFrame();
}

void TPlatformData::PresentClearedFrame() {
  if (const std::shared_ptr<host::display::Surface>& back = mContext->GetBackBuffer()) {
    Report(back->ColorFill(nullptr, 0), __LINE__);
  }
  if (mHost.IsMovieShown()) return;
  const Result result = mContext->UpdateFrame();
  // Only reported, without a call to Restore: this still runs inside SetDisplay, where a rebuild
  // would be dropped as a re-entry.
  if (host::display::Failed(result)) Report(result, __LINE__);
}

// Sorts failures into three kinds: hopeless ones end the game, ones that may pass mark the device
// broken and wait for a later try, and the rest switch to the other mode. mInFallback remembers
// that the switch was made, so a second failure ends the game instead of swinging between the
// modes.
void TPlatformData::OnCreateFailed(const Request& request, bool usable) {
  if (mContext->DesktopFewColours()) {
    if (!request.quiet) {
      mWindows.ShowMessageBox(WindowHandle::kNone, kFewColoursText, "Error", {});
    }
    // Set before the exit, so that if the host returns from it, the next SetDisplay ends the
    // process instead of trying again.
    mFatal = true;
    mHost.ExitProcess(kExitFailure);
    return;
  }
  // Memory that ran out does not come back by waiting, as a device lost to
  // another program does: a display that failed for want of it is not left
  // to the restore loop (which would try it again every frame for good), but
  // takes the fall-back to the other mode at once, without boxes, and ends
  // the game when that fails too.
  const bool lackedMemory = mContext->LastCreateLackedMemory();
  // Nor does a full-screen size the display offers no mode of: it takes the
  // fall-back at once too, where waiting for it would hold the game for good.
  const bool sizeNotOffered = mContext->LastCreateSizeNotOffered();
  if (!lackedMemory && !sizeNotOffered) {
    if (mHost.HasHostWindow()) {
      MarkDirectXBroken();
      return;
    }
    // Full screen has worked before on this machine, so the failure is treated as passing: wait
    // and retry the same mode.
    if (mWasFullScreen && request.fullScreen) {
      MarkDirectXBroken();
      mHost.Sleep(kFullScreenRetrySleepMs);
      return;
    }
    // The game window that never showed yet has the player's attention: the
    // player started the game and waits for it. (Left to the restore loop, a
    // first display that fails would be tried again every frame for good, in
    // a window nobody sees, without the fall-back or the end.)
    const bool foreground = mHost.IsForeground() || (!mGameWindowShown && !request.childWindow);
    // Once the fall-back is under way this wait is skipped, so its failure reaches the end below
    // even when the window is in the background.
    if (!mInFallback && !(usable && foreground)) {
      Log("SetDisplay marking DirectX Broken: %s, %s", usable ? "ACTIVE" : "INACTIVE",
          foreground ? "FOREGROUND" : "BACKGROUND");
      MarkDirectXBroken();
      return;
    }
  }
  // These causes are known and rule out a window on this desktop, so the box names the cause and
  // full screen is forced at once.
  if (!request.fullScreen) {
    const char* reason = nullptr;
    if (mContext->DesktopColours() != -1) {
      reason = kWindowPalettedText;
    } else if (mContext->IsWindowTooLarge(request.width, request.height)) {
      reason = kWindowTooSmallText;
    } else if (mContext->WindowOutOfVideoMemory()) {
      reason = kWindowNoMemoryText;
    }
    if (reason) {
      if (!request.quiet) {
        mWindows.ShowMessageBox(WindowHandle::kNone, reason, "Error", {});
      }
      mInFallback = true;
      mInSetDisplay = false;
      SetDisplayLocked({request.width, request.height, true, true, false, false});
      return;
    }
  }
  // Both modes have now failed. Without this test the two calls below would hand the request back
  // and forth without end.
  if (mInFallback) {
    Log("ERROR FALLBACK FAILED");
    if (lackedMemory) {
      EndForWantOfMemory(request);
      return;
    }
    // Said also where no box is seen (a game without a desktop).
    LogError("The game's display cannot be opened, in a window or full screen: the game ends");
    ErrorBox(kFallbackFailedText, MessageBoxIcon::kError, mGameWindow);
    mHost.PostQuit(0);
    mFatal = true;
    return;
  }
  mInFallback = true;
  mInSetDisplay = false;
  // The boxes of the fall-back blame the video card: want of memory is none
  // of its doing.
  const bool quiet = request.quiet || lackedMemory;
  if (request.fullScreen) {
    SetDisplayLocked({request.width, request.height, false, true, quiet, false});
    if (!quiet) {
      mWindows.ShowMessageBox(WindowHandle::kNone, kFullScreenFailedText, "Error", {});
    }
  } else {
    if (!quiet) {
      mWindows.ShowMessageBox(WindowHandle::kNone, kWindowedFailedText, "Error", {});
    }
    // Want of memory skips the usable test above, so only that case has to force the request; in
    // the other case the window was already found usable.
    SetDisplayLocked({request.width, request.height, true, lackedMemory, quiet, false});
  }
}

void TPlatformData::EndForWantOfMemory(const Request& request) {
  // Raised before the host is told, so that a SetDisplay or Restore reached while the message loop
  // winds down makes nothing new.
  mEndedForWantOfMemory = true;
  mDisplayReady = false;
  mHost.EndForWantOfMemory(TString::Format("The game ran out of memory: its display (%ux%u, in a "
                                           "window or full screen) cannot be made; it shuts "
                                           "down (saved progress is as last saved)",
                                           request.width, request.height)
                               .CStr());
}

void TPlatformData::RestoreAssets() {
  if (!IsDeviceReady()) {
    Log("RestoreAssets: DX broken");
    return;
  }
  mHost.RestoreAssets();
  mHost.InvalidateScreen();
}

// Forced, because the mode and size are the current ones and would otherwise be taken as nothing
// to do.
void TPlatformData::Rebuild(bool quiet) { SetDisplay(mWidth, mHeight, mFullScreen, true, quiet, false); }

// Brings a lost display back by the cheapest way that holds. Without a display device it rebuilds;
// while the cooperative level is lost it waits briefly and then rebuilds or leaves; otherwise it
// restores the surfaces in place if the display had been working, and rebuilds if that fails.
void TPlatformData::Restore() {
  if (mEndedForWantOfMemory) return;  // the game is ending: nothing is made again
  // A nested call does no work; the mark leaves the device to be picked up by a later attempt.
  if (mInRestore) {
    MarkDirectXBroken();
    mHost.Sleep(kReentrySleepMs);
    return;
  }
  FlagHold inRestore(mInRestore);
  if (mHost.IsHiddenWhileFullScreen()) {
    mHost.Sleep(kHiddenSleepMs);
    return;
  }
  // Done before the state of the display is known: a return below without a rebuild or repair
  // leaves the assets released until a later call succeeds.
  mHost.ReleaseAssets();
  host::display::DisplayDevice* directDraw = mContext->GetDirectDraw();
  if (!directDraw || mShowReconfigureBox) {
    Log("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
    Rebuild(true);
    return;
  }
  Result result = directDraw->TestCooperativeLevel();
  if (host::display::Failed(result)) {
    for (uint32_t pass = 0; pass < kRestorePasses && host::display::Failed(result); ++pass) {
      // The desktop's mode has changed under the surfaces; waiting will not bring them back, so
      // the display is made for the new mode.
      if (result == Result::DDERR_WRONGMODE) {
        Rebuild(false);
        return;
      }
      if (!mHost.IsWindowUsable()) {
        return;
      }
      mHost.Sleep(kRestorePassSleepMs);
      if (result == Result::DDERR_EXCLUSIVEMODEALREADYSET) {
        return;
      }
      // Only this branch changes `result` inside the loop. Another failure code that reaches the
      // end of a pass waits out the remaining ones and then leaves.
      if (result == Result::DDERR_NOEXCLUSIVEMODE) {
        namespace coop = host::display::cooperative;
        result = directDraw->SetCooperativeLevel(static_cast<host::display::WindowHandle>(mGameWindow),
                                                 coop::kExclusive | coop::kFullScreen);
      }
    }
    if (host::display::Failed(result)) {
      return;
    }
    if (result != Result::DD_OK) {
      Report(result, __LINE__);
    }
    Log("Restore: Test Cooperative level failed. Calling SetDisplay");
    Rebuild(false);
    return;
  }
  // BeginDraw counts the frames. A display lost again after two of them has not held, so it is
  // rebuilt; after three or more, repair in place is tried. The count restarts with each repair,
  // so a quick second loss leads to a rebuild.
  if (mWorkingCount < kFramesBeforeRepairInPlace) {
    if (!mHost.IsWindowUsable()) {
      MarkDirectXBroken();
      return;
    }
    Log("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()",
        static_cast<int>(mWorkingCount));
    Rebuild(false);
    return;
  }
  mWorkingCount = 0;
  // Must be cleared before RestoreAssets, which refuses to run while the device is marked broken.
  mDirectXBroken = false;
  mSettings.SetConfig(kSettingDxBroken, "0");
  result = directDraw->RestoreAllSurfaces();
  // Restoring gives the surfaces their memory back but not their pictures, so the assets and
  // cursors must be filled in again and the screen redrawn.
  if (result == Result::DD_OK) {
    RestoreAssets();
    mHost.RestoreCursors();
    mHost.InvalidateScreen();
    return;
  }
  if (result == Result::DDERR_WRONGMODE) {
    Log("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
  } else {
    Log("RestoreAllSurfaces failed!\n");
    Report(result, __LINE__);
  }
  Rebuild(false);
}

// Opens a scene, or answers false when this frame must be skipped. mInScene is raised only at the
// very end, so EndDraw does nothing for a frame that did not begin.
bool TPlatformData::BeginDraw(bool checkMouse) {
  (void)checkMouse;  // the software mouse image is drawn when the frame is presented
  host::display::raster::RasterDevice* device = mContext->GetDevice();
  if (!device || mDirectXBroken) {
    return false;
  }
  if (mContext->GetPrimarySurface()->IsLost() != Result::DD_OK) {
    // An unusable window is expected to lose its surfaces: the frame is skipped without asking for
    // a repair.
    if (mHost.IsWindowUsable()) {
      MarkDirectXBroken();
    }
    return false;
  }
  if (mContext->GetBackBuffer()->IsLost() != Result::DD_OK) {
    return false;
  }
  const Result flip = mContext->GetPrimarySurface()->GetFlipStatus(host::display::flip_status::kIsFlipDone);
  // A flip still under way costs this frame instead of stalling the caller.
  if (flip == Result::DDERR_WASSTILLDRAWING) {
    return false;
  }
  if (flip != Result::DD_OK) {
    Report(flip, __LINE__);
  }
  Result result = device->BeginScene();
  if (result == Result::DDERR_SURFACELOST) {
    Log("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
    // Reached from within Restore itself, another Restore would only be turned away, so the device
    // is marked and left to a later try.
    if (mInRestore) {
      MarkDirectXBroken();
      return false;
    }
    Restore();
    // Restore may have replaced the device, which leaves the old pointer dangling; it must be
    // fetched again before use.
    device = mContext->GetDevice();
    if (mDirectXBroken || !device) {
      mInScene = false;
      return false;
    }
    result = device->BeginScene();
    if (host::display::Failed(result)) {
      Report(result, __LINE__);
      MarkDirectXBroken();
      mInScene = false;
      return false;
    }
  } else if (result != Result::DD_OK) {
    Report(result, __LINE__);
    mInScene = false;
    return false;
  }
  ++mWorkingCount;
  // Clear is bounded by the viewport, so the viewport is opened to the whole display for it and
  // then narrowed to the screen rectangle. Only depth is cleared: the colours of the last frame
  // stay in the back buffer.
  Report(ApplyViewport(mDisplayRect, mDisplayRect), __LINE__);
  Report(device->Clear({}, host::display::clear_flags::kZBuffer, 0, 1.0f, 0), __LINE__);
  Report(ApplyViewport(mScreenRect, mDisplayRect), __LINE__);
  mInScene = true;
  return true;
}

void TPlatformData::EndDraw(bool present) {
  if (!mInScene) {
    return;
  }
  // Lowered first, so that no way out below leaves the scene marked as open.
  mInScene = false;
  host::display::raster::RasterDevice* device = mContext->GetDevice();
  if (!device) {
    return;
  }
  Result result = device->EndScene();
  if (result == Result::D3DERR_SCENE_END_FAILED) {
    MarkDirectXBroken();
    return;
  }
  if (result != Result::DD_OK) {
    Report(result, __LINE__);
  }
  // From here `result` holds the present's outcome, or still that of EndScene when nothing was
  // presented; the test below covers both.
  if (present && !mHost.IsMovieShown() && !host::display::Failed(result)) {
    result = mContext->UpdateFrame();
  }
  if (result == Result::DDERR_SURFACELOST) {
    Log("TPlatform::EndDraw: DDERR_SURFACELOST on UpdateFrame or EndScene");
    Restore();
  } else if (host::display::Failed(result)) {
    Report(result, __LINE__);
    Log("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
    // An unexpected failure is handled like a lost surface, but is reported as well.
    Restore();
  }
}

