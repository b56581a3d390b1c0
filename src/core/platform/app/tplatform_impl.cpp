/*
 * Runs the game's platform layer: it owns the window, renderer, sound, cursors and game state, and
 * turns host window messages into engine events. Information reaches the game by two routes.
 * WindowProc handles messages dispatched to the window and mostly sets pending flags, while
 * GetEvent hands out one flag per call and then pulls one queued message through ConvertMessage.
 * When the queue is empty, GetEvent presents the frame, runs the ordinary tasks and reports a
 * tick. The renderer, sound and game state start and stop separately from the object, so many
 * methods test for null. In hosted mode the host window holds the full-screen state and the
 * display itself stays windowed.
 */
#include "core/platform/app/tplatform_impl.h"

#include <algorithm>

#include "core/platform/app/cursor_thread.h"
#include "core/platform/app/engine_keys.h"
#include "core/platform/app/frame_files_presenter.h"
#include "core/platform/app/platform_display.h"
#include "core/platform/app/platform_sound.h"
#include "core/platform/app/platform_window_host.h"
#include "core/platform/assets/tasset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/tplatform_config.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/cursor/tcursor_slots.h"
#include "core/render/renderer/debug_overlay.h"
#include "core/render/renderer/screen_vec_draw.h"
#include "core/render/renderer/trenderer.h"
#include "core/render/text/default_font.h"
#include "core/render/text/tfont_cache.h"
#include "core/render/text/tstring_table.h"
#include "core/render/texture/texel_offset_calibration.h"
#include "core/render/texture/ttexture.h"
#include "core/render/texture/ttexture_context.h"
#include "core/render/texture/vec_draw_calibration.h"
#include "core/platform/webhost/tqrb_morva_handler.h"
#include "core/sound/togg_data_source.h"
#include "core/sound/tsound_manager.h"
#include "core/windows/twindow_manager.h"
#include "core/windows/twindow_script.h"
#include "host/os/clock.h"
#include "host/os/process_exit.h"
#include "host/display/sdl/sdl_presenter.h"
#include "host/os/url.h"
#include "host/window/key_param.h"

using host::window::HitTest;
using host::window::Message;
using host::window::MessageId;
using host::window::MouseKeyFlag;
using host::window::VirtualKey;
using host::window::WindowHandle;

namespace {
// Compared with GetTime in ConvertButton, so time that the bridge counts as paused does not use up
// the guard.
constexpr std::uint32_t kClickGuardMs = 400;
constexpr std::uint32_t kFirstCallPauseMs = 500;
// The limit itself still counts as visible: x = -10000 is shown, x = -10001 is hidden.
constexpr int kHiddenBelow = -10000;  // a window placed further off counts as hidden
// Messages of the game window that the host and the engine use.
constexpr MessageId kHostMessage = host::window::UserMessage(0);
// WindowProc passes this message on to the host window with its id and parameters unchanged.
constexpr MessageId kForwardToHost = host::window::UserMessage(2);
constexpr MessageId kQuietUserMessage = host::window::UserMessage(100);

bool IsButtonUp(MessageId id) {
  return id == MessageId::kLeftButtonUp || id == MessageId::kRightButtonUp ||
         id == MessageId::kMiddleButtonUp;
}

bool IsButtonOrWheel(MessageId id) {
  switch (id) {
    case MessageId::kLeftButtonDown:
    case MessageId::kRightButtonDown:
    case MessageId::kMiddleButtonDown:
    case MessageId::kExtraButtonDown:
    case MessageId::kLeftButtonUp:
    case MessageId::kRightButtonUp:
    case MessageId::kMiddleButtonUp:
    case MessageId::kMouseWheel:
      return true;
    default:
      return false;
  }
}
}  // namespace

// One party's share of the sound manager's master volume (kept here while
// sound is not running, and handed over when it starts). Each party that
// mutes has its own share, so none of them undoes another's mute.
class PlatformMasterVolume : public IMasterVolume {
 public:
  PlatformMasterVolume(TPlatformImpl& platform, TMasterVolumeShare share)
      : mPlatform(platform), mShare(share) {}
  float GetMasterVolume() override { return mVolume; }
  // The value is stored first, so a volume set while sound is stopped is kept; StartSound reads it
  // back and gives it to the new manager.
  void SetMasterVolume(float volume) override {
    mVolume = volume;
    if (TPlatformSound* sound = mPlatform.Sound()) sound->Manager()->SetMasterShare(mShare, volume);
  }

 private:
  TPlatformImpl& mPlatform;
  TMasterVolumeShare mShare;
  float mVolume = 1.0f;
};

// The bridge's effects on this platform: pieces go to the host window as
// user message 0; the pause shows the arrow; the volume is the web host's
// share of the sound manager's master volume.
class PlatformWebHostEffects : public IWebHostEffects {
 public:
  explicit PlatformWebHostEffects(TPlatformImpl& platform) : mPlatform(platform) {}
  void PostToHost(std::uint32_t low, std::uint32_t high) override {
    mPlatform.Windows().PostMessage(mPlatform.HostWindow(), host::window::UserMessage(0), low,
                                    static_cast<std::intptr_t>(high));
  }
  std::uint32_t TickMs() override { return mPlatform.TickMs(); }
  void ShowPauseCursor() override { mPlatform.ShowSystemArrow(true); }
  void RestoreGameCursor() override { mPlatform.ShowSystemArrow(false); }
  void ReleaseMouseCapture() override { mPlatform.Windows().ReleaseCapture(); }
  float GetMasterVolume() override { return mVolume.GetMasterVolume(); }
  void SetMasterVolume(float volume) override { mVolume.SetMasterVolume(volume); }

 private:
  // Must stay declared before mVolume, whose initialiser reads it; members are initialised in
  // declaration order.
  TPlatformImpl& mPlatform;
  PlatformMasterVolume mVolume{mPlatform, TMasterVolumeShare::kWebHost};
};

// The object is built in dependency order: the asset manager is published as the global instance,
// the window host exists before the window manager that takes it by reference, and the cursor
// thread comes last. The renderer, sound, main window and game state are not made here. The timer
// resolution raised here is given back in the destructor.
TPlatformImpl::TPlatformImpl(std::unique_ptr<host::window::WindowSystem> windows, Options options)
    : mWindows(std::move(windows)),
      mOptions(std::move(options)),
      mTick([] { return host::os::TimeMs(); }),
      mSleep([](std::uint32_t ms) { host::os::SleepMs(ms); }) {
  host::os::BeginTimerResolution(1);
  mStartTime = mTick();
  mWebHostEffects = std::make_unique<PlatformWebHostEffects>(*this);
  mGameStateVolume = std::make_unique<PlatformMasterVolume>(*this, TMasterVolumeShare::kGameState);
  mAssetManager = std::make_unique<TAssetManager>();
  TAssetManager::SetInstance(mAssetManager.get());
  mStringTable = std::make_unique<TStringTable>(TSettingsStore::Global());
  mWindowHost = std::make_unique<TPlatformWindowHost>(*this);
  mWindowManager = std::make_unique<TWindowManager>(*mWindowHost);
  Log("Window manager created");
  // The cursor thread keeps the software mouse image at the pointer while
  // the main thread is busy between frames.
  mCursorThread = std::make_unique<TCursorThread>([this] {
    // Runs on the cursor thread. The mutex keeps StopRenderer from taking the display away during
    // a move, and the null test covers the time before StartRenderer and after StopRenderer.
    std::lock_guard<std::mutex> lock(mCursorDisplayMutex);
    return mCursorDisplay != nullptr && mCursorDisplay->MoveMouseImageBetweenFrames();
  });
}

// Does nothing without a window manager or when a script already exists, so a repeated call keeps
// the first script.
void TPlatformImpl::CreateWindowScript() {
  if (mWindowManager == nullptr || mWindowScript != nullptr) return;
  mWindowScript = std::make_unique<TWindowScript>(*mWindowManager, *mWindowHost);
  mWindowManager->SetScript(mWindowScript.get());
  Log("Window script created");
}

// A call while sound is running is ignored, even if it asks for another device kind. mSound is set
// last, after the manager has started and received both volume shares, so code that tests mSound
// finds sound ready for use.
void TPlatformImpl::StartSound(host::audio::DeviceKind kind) {
  if (mPlatformSound != nullptr) return;
  RegisterOggDataSource();
  mPlatformSound = std::make_unique<TPlatformSound>(kind);
  mPlatformSound->Start();
  // A mute set before sound started carries over.
  mPlatformSound->Manager()->SetMasterShare(TMasterVolumeShare::kWebHost,
                                            mWebHostEffects->GetMasterVolume());
  mPlatformSound->Manager()->SetMasterShare(TMasterVolumeShare::kGameState,
                                            mGameStateVolume->GetMasterVolume());
  mSound = mPlatformSound.get();
  Log("Sound manager started");
}

void TPlatformImpl::StopSound() {
  if (mPlatformSound == nullptr) return;
  // Cleared before the object is destroyed, so that nothing reached during the teardown can use it
  // through mSound.
  mSound = nullptr;
  mPlatformSound.reset();
  Log("Sound manager stopped");
}

// Can be called before the destructor, which calls it again; the null tests make the second call
// harmless. The message code also tests mWindowManager, because messages may still arrive
// afterwards.
void TPlatformImpl::DestroyWindowManager() {
  if (mWindowManager != nullptr) {
    mWindowManager.reset();
    Log("Window manager destroyed");
  }
  if (mWindowScript != nullptr) {
    mWindowScript.reset();
    Log("Window script destroyed");
  }
}

TPlatformImpl::~TPlatformImpl() {
  host::os::EndTimerResolution(1);
  // The cursor thread goes first because its callback uses this object's mutex and display
  // pointer, which must outlive it.
  mCursorThread.reset();
  DestroyWindowManager();
  mTasks.Clear();
  StopSound();
  StopRenderer();
  DestroyGameState();
  mStringTable.reset();
  // The global pointer is cleared before the manager is freed, so it never points at a destroyed
  // object.
  TAssetManager::SetInstance(nullptr);
  mAssetManager.reset();
  if (mMainWindow != WindowHandle::kNone) {
    // The procedure must not reach this object while the window goes.
    mWindows->SetProcedure(mMainWindow, {});
    if (mMainWindow != mHostWindow) mWindows->DestroyWindow(mMainWindow);
  }
  if (mSystemCursor != host::window::CursorHandle::kNone) mWindows->DestroyCursor(mSystemCursor);
}

// ---- Display

namespace {
// Where frames go: the game window under SDL2; memory otherwise, also
// written as PNG files when the environment names a folder for them.
std::shared_ptr<host::display::Presenter> MakePresenter(TPlatformImpl& platform) {
  host::window::WindowSystem& windows = platform.Windows();
  // SDL is tried first. If its presenter cannot be created, the error is logged and the choice
  // falls through to frame files and then to plain memory, so the caller gets a presenter in each
  // case.
  if (std::string(windows.BackendName()) == "sdl") {
    std::string error;
    auto* window = static_cast<SDL_Window*>(windows.NativeWindow(platform.MainWindow()));
    if (auto presenter = host::display::sdl::SdlPresenter::Create(window, &error)) return presenter;
    Log("The display cannot show frames in the window (%s); they stay in memory", error.c_str());
  }
  if (auto files = TFrameFilesPresenter::FromEnvironment()) {
    Log("Presented frames are written to %s (%u files)", files->folder.c_str(), files->count);
    return std::make_shared<TFrameFilesPresenter>(
        *files, [] { return host::os::TimeMs(); },
        [&windows, window = platform.MainWindow()] {
          Log("The last frame file is written: closing");
          // Posts a close message instead of ending the program here. WindowProc turns it into
          // mCloseRequested and GetEvent reports it as a close request, the same path as a close
          // by the user.
          windows.PostMessage(window, MessageId::kClose, 0, 0);
        });
  }
  return std::make_shared<host::display::memory::MemoryPresenter>();
}
}  // namespace

// Builds the display stack from the bottom up: display system, platform display, renderer, then
// the texture context, cursor slots and overlay that use the renderer. CreateMainWindow has to
// come first, since both the presenter and the renderer's display are given mMainWindow. A second
// call returns at once; StopRenderer must run before the renderer can be started again.
void TPlatformImpl::StartRenderer(TTaskList& restoreTasks) {
  if (mRenderer != nullptr) return;
  mDisplaySystem = std::make_unique<host::display::DisplaySystem>(host::display::DefaultDisplayConfig(),
                                                                  MakePresenter(*this));
  mPlatformDisplay = std::make_unique<TPlatformDisplay>(*this, restoreTasks);
  mRenderer = std::make_unique<TRenderer>(*mDisplaySystem, *mWindows, *mPlatformDisplay, TSettingsStore::Global());
  mRenderer->Display().SetGameWindow(mMainWindow);
  mPlatformDisplay->SetRenderer(mRenderer.get());
  mDisplay = mPlatformDisplay.get();
  {
    // The cursor thread is already running, so the pointer is published under its mutex, and only
    // once the display knows its renderer.
    std::lock_guard<std::mutex> lock(mCursorDisplayMutex);
    mCursorDisplay = mPlatformDisplay.get();
  }
  mTextureContext = TTextureContext::Create(*mRenderer, TSettingsStore::Global(), mAssetManager.get());
  mCursorSlots = std::make_unique<TCursorSlots>(*mTextureContext);
  mCursorSlots->SetSystemCursorMaker(
      [this](const std::shared_ptr<TTexture>& texture, std::int32_t hotX, std::int32_t hotY) {
        return MakeSystemCursor(texture, hotX, hotY);
      });
  // ShowCursor may have been called before the slots existed; the remembered state is applied to
  // the new slots here.
  if (!mCursorVisible) mCursorSlots->ShowCursor(false);
  // The debug overlay (Alt+F1) writes with the built-in font.
  mOverlayFonts = std::make_unique<TFontCache>(DefaultFontImage());
  mOverlayDraw = std::make_unique<TScreenVecDraw>(*mRenderer);
  mRenderer->SetDebugOverlay(
      std::make_unique<TDebugOverlay>(*mOverlayFonts, mOverlayDraw->Drawer(), TSettingsStore::Global()));
  Log("Renderer created");
}

// Takes down what StartRenderer built, users before the things they use. The cursor thread loses
// its display pointer first: once the lock is gained, no move is under way and later ones find
// null. The fonts outlast the renderer, and the display system goes last.
void TPlatformImpl::StopRenderer() {
  if (mRenderer == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mCursorDisplayMutex);
    mCursorDisplay = nullptr;
  }
  mDisplay = nullptr;
  // The overlay holds the rasteriser, which draws through the renderer.
  mRenderer->SetDebugOverlay(nullptr);
  mOverlayDraw.reset();
  mCursorSlots.reset();
  mTextureContext.reset();
  mRenderer.reset();
  mOverlayFonts.reset();
  mPlatformDisplay.reset();
  mDisplaySystem.reset();
  Log("Renderer destroyed");
}

TLvMiniVecDraw* TPlatformImpl::VectorDrawer() { return mOverlayDraw ? &mOverlayDraw->Drawer() : nullptr; }

// Opens or changes the display. The placement has to be set before the display is opened, and full
// screen can be refused on two grounds: in hosted mode the wish is sent to the host, and when
// embedded in a host window it is dropped. Without a renderer the call does nothing.
void TPlatformImpl::SetDisplay(std::uint32_t width, std::uint32_t height, bool fullScreen) {
  if (mRenderer == nullptr) return;
  if (IsHostedMode()) {
    SendHostFullScreen(fullScreen);
    fullScreen = false;
  }
  const bool hostWindow = mHostWindow != WindowHandle::kNone;
  DisplayPlacement placement;
  placement.hostWindow = hostWindow;
  placement.hosted = IsHostedMode();
  placement.embedded = mOptions.embedded;
  if (mOptions.embedded && hostWindow && width != 0) {
    // A host whose width cannot be read leaves the game unscaled.
    const int hostWidth = mWindows->GetClientRect(mHostWindow).Width();
    // The scale is the host's client width over the requested width: a host 1200 wide and a game
    // 800 wide give 1.5. The width test above keeps the division from having a zero divisor.
    if (hostWidth > 0)
      placement.viewportScale = static_cast<float>(hostWidth) / static_cast<float>(width);
    fullScreen = false;
  }
  TPlatformData& display = mRenderer->Display();
  display.Context().SetPlacement(placement);
  mPlatformDisplay->NoteOpened();
  display.SetDisplay(width, height, fullScreen, false, false, hostWindow);
  // The first display measures how the device places the vector drawer's
  // lines (the drawer exists since the renderer does) and starts from a
  // cleared screen: its rectangle is filled with transparent black once.
  if (!mFirstDisplayFilled) {
    mFirstDisplayFilled = true;
    if (mOverlayDraw) CalibrateVectorDrawer(mOverlayDraw->Drawer(), *mRenderer, *mTextureContext);
    mRenderer->FillRect(TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)),
                        TColorF(0, 0, 0, 0));
  }
  // Measured on each call, unlike the vector drawer's calibration above, which is done once.
  CalibrateTexelOffset(*mRenderer, *mTextureContext);
  // WindowProc answers the timer message with 0 and does nothing else with it, but each one still
  // comes through the queue that GetEvent reads.
  mWindows->SetTimer(mMainWindow, 0, 250);
  // The first display shows the built-in cursor until the game sets its own.
  if (!mDefaultCursorSet) {
    mDefaultCursorSet = true;
    // A cursor that already fills the normal slot is kept; the null texture is only for an empty
    // slot.
    if (mCursorSlots && !mCursorSlots->CursorTexture(TCursorSlot::kNormal)) SetCursor(nullptr, 2, 2, false);
  }
  RestoreCursors();
}

// The return value tells whether the game is embedded, not whether a scale was found. The scale is
// 1 without a renderer, and a null pointer skips it.
bool TPlatformImpl::GetViewportScale(float* scale) {
  if (scale != nullptr)
    *scale = mRenderer != nullptr ? mRenderer->Display().ActiveViewportScale() : 1.0f;
  return mOptions.embedded;
}

void TPlatformImpl::GetDisplayMode(std::uint32_t& width, std::uint32_t& height, bool& fullScreen) {
  width = height = 0;
  fullScreen = false;
  if (mRenderer != nullptr) mRenderer->Display().GetDisplayMode(width, height, fullScreen);
  // In hosted mode SetDisplay opens the display windowed, so the display's own flag would not show
  // what the host was asked for.
  if (IsHostedMode()) fullScreen = mHostFullScreen;
}

void TPlatformImpl::RestoreCursors() {
  if (mCursorSlots) mCursorSlots->RestoreCursors();
}

// Loads the named table, then adds further tables found in the user and common asset folders. The
// result tells only about the named file; the extra files are loaded even when it fails. The
// script flag is set only on success and only while a window manager exists.
bool TPlatformImpl::LoadStringTables(const TString& file) {
  const bool loaded = mStringTable->LoadAll(file);
  if (loaded && mWindowManager != nullptr) mWindowManager->SetScriptFlag(true);
  for (const std::string folder : {"user:", "common:"}) {
    TString cursor;
    while (FindNextAssetFile(folder.c_str(), cursor, false)) {
      std::string file = cursor.CStr();
      // The folder prefix is removed from a copy just for the name test, while LoadFile still gets
      // the full name. For example, "user:string_a.xml" is tested as "string_a.xml" and passes;
      // "user:my_string.xml" does not, because "string" must come first. The test is
      // case-sensitive.
      if (file.rfind(folder, 0) == 0) file.erase(0, folder.size());
      if (file.rfind("string", 0) == 0 && file.find(".xml") != std::string::npos) mStringTable->LoadFile(cursor);
    }
  }
  return loaded;
}

// ---- Hosting

bool TPlatformImpl::AttachHostWindow(std::uint64_t nativeId) {
  // Zero means no host. Attach before CreateMainWindow, which reads mHostWindow to choose the
  // parent and the visibility of the game window.
  if (nativeId == 0) return false;
  mHostWindow = mWindows->AttachHostWindow(nativeId);
  return mHostWindow != WindowHandle::kNone;
}

// Safe to repeat: an existing state is kept and only its volume share is set again. SelectPortal
// relies on this and can be called with or without a state.
void TPlatformImpl::CreateGameState() {
  if (!mGameState) mGameState = std::make_unique<TGameState>();
  mGameState->SetMasterVolume(mGameStateVolume.get());
}

void TPlatformImpl::DestroyGameState() { mGameState.reset(); }

// Connects a web portal to the game state. The bridge is shared between this object, which reads
// its paused time in GetTime, and the handler added to the state. IsHostedMode is read once here
// and passed to the bridge.
void TPlatformImpl::SelectPortal(WebPortal portal) {
  CreateGameState();
  mBridge = std::make_shared<WebHostBridge>(portal, *mWebHostEffects, IsHostedMode());
  mGameState->AddHandler(std::make_unique<TQrbMorvaHandler>(mBridge, *mGameState));
}

// Records the state before telling the host, so IsFullScreen already gives the new answer if it is
// asked while the host handles the message.
void TPlatformImpl::SendHostFullScreen(bool fullScreen) {
  mHostFullScreen = fullScreen;
  mWindows->SendMessage(mHostWindow, host::window::UserMessage(0), fullScreen ? 1 : 0, 0);
}

// ---- The window

void TPlatformImpl::CreateMainWindow() {
  // A host that was attached but has since gone cannot serve as parent, so the process ends with
  // code -1 before a window is made.
  if (mHostWindow != WindowHandle::kNone && !mWindows->IsWindow(mHostWindow)) {
    Log("Error: mExternalWindowParent is lost, exiting!");
    host::os::ExitProcess(-1);
  }
  host::window::WindowDesc desc;
  desc.title = "Lumenvale";
  desc.placement = {0, 0, 480, 360};
  desc.parent = mHostWindow;
  // With a host the window is visible from creation; without one it starts hidden and has to be
  // shown later, for example by a raise request in WindowProc.
  desc.visible = mHostWindow != WindowHandle::kNone;
  desc.procedure = [this](WindowHandle window, MessageId id, std::uintptr_t wParam,
                          std::intptr_t lParam) { return WindowProc(window, id, wParam, lParam); };
  mMainWindow = mWindows->CreateWindow(desc);
  if (mOptions.embeddedTest) {
    mWindows->SetPlacement(mMainWindow, {0, 0, 480, 360});
    mWindows->Show(mMainWindow, host::window::ShowCommand::kShowNormal);
    // In the embedded test the game window acts as its own host, so the code paths that need a
    // host window can run without a separate one.
    mHostWindow = mMainWindow;
  }
  mWindows->SetActiveWindow(mMainWindow);
  if (mMainWindowNote) mMainWindowNote->store(static_cast<std::uint32_t>(mMainWindow));
}

// Sound follows the change at once, but the event waits for GetEvent. The flag is flipped, not
// set, so two changes between calls cancel out: losing and regaining activation before the next
// GetEvent leaves nothing to report.
void TPlatformImpl::ActivationChange(bool active) {
  if (active == mActive) return;
  if (mSound != nullptr) mSound->SetSoundEnabled(active);
  mActivationPending = !mActivationPending;
  mActive = active;
}

// Handles activation of the whole application and goes through ActivationChange first. It has its
// own pending flag, which is set and not flipped, so GetEvent can report this change even when the
// other one has cancelled out. Losing activation suspends only a full-screen game; regaining it
// always lifts the suspension.
void TPlatformImpl::AppActivationChange(bool shown) {
  if (shown == mAppActive) return;
  ActivationChange(shown);
  mAppActive = shown;
  mAppActivePending = true;
  if (mSound != nullptr) mSound->SetSoundEnabled(shown);
  if (!shown) {
    if (IsFullScreen()) mSuspended = true;
  } else {
    mSuspended = false;
  }
}

// Receives what the window system delivers to the game window. Cases that return here keep the
// message from the default procedure; those that break still reach it. Work that the game must see
// is left as a flag for GetEvent, because this procedure can run inside DispatchMessage and other
// window calls.
std::intptr_t TPlatformImpl::WindowProc(WindowHandle window, MessageId id, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
  using host::window::SizeKind;
  switch (id) {
    case MessageId::kDestroy:
      mWindows->PostQuitMessage(0);
      return 0;
    case MessageId::kSize: {
      const auto kind = static_cast<SizeKind>(wParam);
      if (kind == SizeKind::kMinimized) ActivationChange(false);
      if (kind == SizeKind::kRestored || kind == SizeKind::kMaximized || kind == SizeKind::kMaxShow)
        ActivationChange(true);
      break;
    }
    case MessageId::kPaint:
      if (mWindowManager != nullptr) mWindowManager->Invalidate();
      mRepaintPending = true;
      break;
    case MessageId::kClose:
      // The default procedure is skipped, since on Win32 it would destroy the window. The game
      // hears of the request through GetEvent and decides for itself.
      mCloseRequested = true;
      return 0;
    case MessageId::kEraseBackground:
      // A nonzero answer tells the system that the background is done, so it does not paint over
      // the game's picture.
      return 1;
    case MessageId::kActivateApp:
      AppActivationChange(wParam == 1);
      break;
    case MessageId::kMouseActivate:
      if (!mOptions.embedded) {
        // Starts the guard that ConvertButton applies, so that the click that activates the window
        // is not also taken as a click in the game. Embedded games do not use it.
        mClickGuard = true;
        mClickGuardStart = GetTime();
      }
      break;
    case MessageId::kWindowPosChanged: {
      // In this message lParam holds the size and wParam the position, each as two halves. A zero
      // width or height counts as hidden, as does a position beyond the limit.
      const int width = host::window::LowHalf(lParam);
      const int height = host::window::HighHalf(lParam);
      const int x = host::window::LowHalf(static_cast<std::intptr_t>(wParam));
      const int y = host::window::HighHalf(static_cast<std::intptr_t>(wParam));
      const bool visible = width != 0 && height != 0 && x >= kHiddenBelow && y >= kHiddenBelow;
      if (visible) {
        mSuspended = false;
        // Only hiding done by this case is undone here; an ordinary move of a visible window does
        // not cause an activation change.
        if (mHiddenByMove) {
          AppActivationChange(true);
          mHiddenByMove = false;
        }
      } else {
        mSuspended = true;
        AppActivationChange(false);
        mHiddenByMove = true;
      }
      break;
    }
    case MessageId::kSetCursor:
      // Over the client area the engine draws its own cursor.
      if (host::window::LowHalf(lParam) == static_cast<int>(HitTest::kClient) && !mSystemArrowShown &&
          mCursorSlots != nullptr) {
        // Returning 1 marks the message as handled, so the default procedure does not put the
        // window's own cursor back.
        ApplyCursorVisibility();
        return 1;
      }
      break;
    case MessageId::kHitTest: {
      const auto hit = static_cast<std::int32_t>(mWindows->DefaultProcedure(window, id, wParam, lParam));
      // Hits on the size box and on codes 9 to 18 are reported as nowhere, so the system starts no
      // action of its own from them; other hits pass unchanged.
      if (hit == static_cast<std::int32_t>(HitTest::kSize) || (hit >= 9 && hit <= 18))
        return static_cast<std::intptr_t>(HitTest::kNowhere);
      return hit;
    }
    case MessageId::kTimer:
    case MessageId::kInitMenuPopup:
      return 0;
    case MessageId::kMouseMove:
      mMousePosition = lParam;
      break;
    case MessageId::kMouseLeave:
      // Both tracking requests have ended, so the next mouse move in ConvertMessage must ask for
      // them again.
      mHoverRequested = false;
      mLeaveTracked = false;
      mLeavePending = true;
      return 0;
    default:
      if (id == kHostMessage) {
        if (mGameState) mGameState->SetStateInt("windowmessage", static_cast<int>(wParam));
        return 1;
      }
      if (id == kForwardToHost) {
        mWindows->SendMessage(mHostWindow, id, wParam, lParam);
        return 1;
      }
      if (id == kQuietUserMessage) return 1;
      if (id == kRaiseRequest) {
        if (!mWindows->IsVisible(mMainWindow))
          mWindows->Show(mMainWindow, host::window::ShowCommand::kShowNormal);
        mWindows->SetForegroundWindow(mMainWindow);
        return 0;
      }
      break;
  }
  return mWindows->DefaultProcedure(window, id, wParam, lParam);
}

// ---- The pump

void TPlatformImpl::MousePosition(int& x, int& y) {
  // Unpacks the last stored position and lets the display adjust or note it; without a display the
  // coordinates are those of the window message.
  x = host::window::LowHalf(mMousePosition);
  y = host::window::HighHalf(mMousePosition);
  if (mDisplay != nullptr) mDisplay->TrackMousePosition(x, y);
}

// Gives 1 for Shift, 2 for Control and 3 for both. ConvertMessage adds 8 for an extended key and 4
// for Alt.
std::uint32_t TPlatformImpl::KeyModifiers() const {
  return (mWindows->IsKeyDown(VirtualKey::kControl) ? 2u : 0u) +
         (mWindows->IsKeyDown(VirtualKey::kShift) ? 1u : 0u);
}

// Gives the game at most one event per call, in a fixed order: a lost host, pending notes, then
// one queued message or the tick. Each note clears its flag before returning, so several notes
// take several calls. The event starts as kNothing and can stay so, when the device is being
// restored or a message has no meaning for the game; callers must accept that.
void TPlatformImpl::GetEvent(TPlatformEvent& event) {
  using T = PlatformEventType;
  FillPlatformEvent(event, T::kNothing, 0, 0, 0, 0);

  // 1. A host that went away ends the game.
  if ((IsMorvaPortal() || IsHostedMode()) && mHostWindow != WindowHandle::kNone &&
      !mWindows->IsWindow(mHostWindow)) {
    FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
    return;
  }
  // 2. Once: the host learns that loading is done, then that the session is ready.
  if (mFirstCall) {
    if (mGameState) mGameState->SetStateInt("loadbroadcast", 0);
    // The pause separates the two state messages, so the first call of GetEvent takes at least
    // half a second.
    mSleep(kFirstCallPauseMs);
    if (mGameState) mGameState->SetStateInt("sessionready", 0);
    mFirstCall = false;
  }
  // 3. A handler holds the game paused: only messages move.
  while (mGameState && mGameState->QueryPaused()) {
    // Takes at most one message per round and sleeps between rounds. Messages are dispatched
    // without ConvertMessage, so keys and clicks made during the pause do not become game events;
    // flags set by WindowProc wait until it ends. A quit message leaves the loop at once.
    mSleep(1);
    Message message;
    if (mWindows->PeekMessage(message, host::window::PeekMode::kRemove)) {
      if (message.id == MessageId::kQuit) {
        FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
        return;
      }
      mWindows->DispatchMessage(message);
    }
  }
  // 4. to 11. The notes, one per call.
  if (mActivationPending) {
    mActivationPending = false;
    if (!mActive && mDisplay != nullptr) mDisplay->ClearPendingCount();
    FillPlatformEvent(event, T::kActivation, 0, 0, mActive ? 1 : 0, 0);
    return;
  }
  if (!DeviceReady()) {
    // Only quit is taken from the queue, so the program can still be closed while the device is
    // lost. If the game is suspended or inactive, no restore is tried and the remaining steps go
    // on.
    Message quit;
    if (mWindows->PeekMessage(quit, host::window::PeekMode::kRemove,
                              {MessageId::kQuit, MessageId::kQuit})) {
      FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
      return;
    }
    if (!mSuspended && mActive) {
      mDisplay->Restore();
      return;
    }
  }
  if (mDisplayChanged) {
    mDisplayChanged = false;
    FillPlatformEvent(event, T::kDisplayChanged, 0, 0, 0, 0);
    return;
  }
  if (mRepaintPending) {
    mRepaintPending = false;
    FillPlatformEvent(event, T::kRepaint, 0, 0, 0, 0);
    if (!DeviceReady() && !mSuspended) mDisplay->Restore();
    return;
  }
  if (mAppActivePending) {
    mAppActivePending = false;
    FillPlatformEvent(event, T::kActivation, 0, 0, mAppActive ? 1 : 0, 0);
    return;
  }
  if (mCloseRequested) {
    mCloseRequested = false;
    // Commands that the window script still has queued run before the game hears of the close
    // request.
    if (mWindowManager != nullptr && mWindowScript != nullptr) mWindowScript->RunQueuedCommands();
    FillPlatformEvent(event, T::kCloseRequest, 0, 0, 0, 0);
    return;
  }
  if (mLeavePending) {
    mLeavePending = false;
    int x = 0, y = 0;
    MousePosition(x, y);
    FillPlatformEvent(event, T::kMouseLeave, x, y, 0, 0);
    return;
  }
  // 12. One message, or the frame.
  Message message;
  if (!mWindows->PeekMessage(message, host::window::PeekMode::kRemove)) {
    // The queue is empty, so this call does the frame: sound notifications, the pending present,
    // then the ordinary tasks. The wait comes after the work and keeps an idle loop from spinning.
    if (mDisplay != nullptr && mDisplay->IsFullScreen() && mActive && !mActivationPending)
      mWindows->SetForegroundWindow(mMainWindow);
    if (mSound != nullptr) mSound->DispatchNotifications();
    if (mDisplay != nullptr) mDisplay->PresentPending();
    mTasks.Run(TTaskPass::kOrdinary);
    FillPlatformEvent(event, T::kTick, 0, 0, 0, 0);
    mWindows->WaitMessage(1);
    return;
  }
  // True means that the message was quit and must not be dispatched. Other messages go on to
  // WindowProc as well, even when they have already filled the event, except for right-button
  // messages in an embedded game, which stop here.
  if (ConvertMessage(message, event)) return;
  const bool embeddedRightButton =
      mOptions.embedded && message.window == mMainWindow &&
      (message.id == MessageId::kRightButtonDown || message.id == MessageId::kRightButtonUp);
  if (!embeddedRightButton) mWindows->DispatchMessage(message);
}

// Fills the event from one queued message. The result does not tell whether an event was made: it
// is true only for quit, and false asks GetEvent to dispatch the message as usual.
bool TPlatformImpl::ConvertMessage(const Message& message, TPlatformEvent& event) {
  using T = PlatformEventType;
  const auto keyBits = host::window::KeyParam::Unpack(message.lParam);
  int x = 0, y = 0;
  switch (message.id) {
    case MessageId::kPaint:
      mWindows->ValidateWindow(message.window);
      FillPlatformEvent(event, T::kRepaint, 0, 0, 0, 0);
      // Makes the next mouse move ask for hover tracking again.
      mHoverRequested = false;
      return false;
    case MessageId::kQuit:
      FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
      return true;
    case MessageId::kKeyDown:
    case MessageId::kSysKeyDown: {
      const std::uint32_t extended = keyBits.extended ? 8u : 0u;
      // A system key without Alt held is treated as an ordinary key; only real Alt combinations go
      // on to the cases below.
      if (message.id == MessageId::kKeyDown || !keyBits.altDown) {
        const std::uint32_t data = KeyModifiers() + extended;
        // Insert is reported only with Shift alone. Masking out the extended bit lets data 1 and 9
        // both pass, while plain Insert (0 or 8) and Control+Insert (2 or 10) give no event.
        if (static_cast<VirtualKey>(message.wParam & 0xFF) == VirtualKey::kInsert && (data & ~8u) != 1u)
          return false;
        FillPlatformEvent(event, T::kKeyDown, 0, 0,
                          static_cast<std::uint32_t>(TranslateVirtualKey(message.wParam & 0xFFFF)),
                          data);
        return false;
      }
      const auto key = static_cast<VirtualKey>(message.wParam & 0xFF);
      if (key == VirtualKey::kReturn) {
        // An embedded game without hosted mode ignores Alt+Enter; in hosted mode the toggle goes
        // to the host through SetFullScreen.
        if (mOptions.embedded && !IsHostedMode()) return false;
        if (IsHostedMode()) {
          SetFullScreen(!IsFullScreen());
        } else if (mDisplay != nullptr) {
          mDisplay->SetFullScreen(!mDisplay->IsFullScreen());
        }
        const bool fullScreen = mDisplay != nullptr && mDisplay->IsFullScreen();
        FillPlatformEvent(event, T::kFullScreenToggle, 0, 0, fullScreen ? 1 : 0, 0);
        return false;
      }
      if (key == VirtualKey::kF1) {
        if (mDisplay != nullptr) mDisplay->ToggleDebugOverlay();
        return false;
      }
      // Alt combinations carry the raw virtual-key code, without TranslateVirtualKey, and 4 in the
      // data marks Alt.
      FillPlatformEvent(event, T::kKeyDown, 0, 0, static_cast<std::uint32_t>(message.wParam),
                        4u + KeyModifiers() + extended);
      return false;
    }
    case MessageId::kKeyUp:
      FillPlatformEvent(event, T::kKeyUp, 0, 0,
                        static_cast<std::uint32_t>(TranslateVirtualKey(message.wParam & 0xFFFF)),
                        KeyModifiers());
      return false;
    case MessageId::kChar: {
      // UTF-16 units; a surrogate pair becomes one code point.
      const auto unit = static_cast<std::uint32_t>(message.wParam & 0xFFFF);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        // The first half of a pair gives no event; it waits here for the second half, which comes
        // in a later message.
        mPendingSurrogate = static_cast<char16_t>(unit);
        return false;
      }
      std::uint32_t codePoint = unit;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // A second half with no first half waiting is dropped, as it stands for no character.
        if (mPendingSurrogate == 0) return false;
        // Each half gives ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        codePoint = 0x10000 + ((mPendingSurrogate - 0xD800u) << 10) + (unit - 0xDC00u);
        mPendingSurrogate = 0;
      }
      FillPlatformEvent(event, T::kUnicodeChar, 0, 0, codePoint, 0);
      return false;
    }
    case MessageId::kMouseMove:
      mMousePosition = message.lParam;
      MousePosition(x, y);
      FillPlatformEvent(event, T::kMouseMove, x, y, 0, 0);
      // Tracking is asked for only while no request is active. The flag takes the result of the
      // call, so a failed request is tried again on the next move.
      if (!mHoverRequested)
        mHoverRequested = mWindows->TrackMouse(mMainWindow, static_cast<std::uint32_t>(host::window::MouseTracking::kHover));
      if (!mLeaveTracked)
        mLeaveTracked = mWindows->TrackMouse(mMainWindow, static_cast<std::uint32_t>(host::window::MouseTracking::kLeave));
      return false;
    case MessageId::kCaptureChanged:
      // lParam names the window that gains the capture. If it is another one, the game is told
      // that the mouse left, with 0, 0 as the position.
      if (static_cast<WindowHandle>(message.lParam) != mMainWindow)
        FillPlatformEvent(event, T::kMouseLeave, 0, 0, 0, 0);
      return false;
    case MessageId::kMouseHover:
      // A hover request is used up when it fires, so it is renewed here for the next hover.
      mHoverRequested = mWindows->TrackMouse(mMainWindow, static_cast<std::uint32_t>(host::window::MouseTracking::kHover));
      MousePosition(x, y);
      FillPlatformEvent(event, T::kMouseHover, x, y, 0, 0);
      return false;
    default:
      if (IsButtonOrWheel(message.id)) return ConvertButton(message, event);
      return false;
  }
}

// Turns a button or wheel message into an event. It returns false in each case, so GetEvent still
// dispatches the message, including clicks dropped by the guard.
bool TPlatformImpl::ConvertButton(const Message& message, TPlatformEvent& event) {
  using T = PlatformEventType;
  // Clicks right after the window was activated by the mouse are dropped;
  // the first release ends the guard (and is dropped too when it is early).
  if (mClickGuard) {
    // With activation at 1000, a press at 1100 and its release at 1200 are both dropped, and the
    // release ends the guard. A release at 1500 ends it too but is reported, since 500 is not
    // below 400.
    if (IsButtonUp(message.id)) mClickGuard = false;
    if (GetTime() - mClickGuardStart < kClickGuardMs) return false;
  }
  // On Win32 a wheel message holds screen coordinates, unlike the button messages, so the last
  // known window position is kept for it.
  if (message.id != MessageId::kMouseWheel) mMousePosition = message.lParam;
  int x = 0, y = 0;
  MousePosition(x, y);
  const std::uint32_t modifiers = GetMouseModifiers(message.wParam);
  auto other = [&](OtherButton code, std::uint32_t data) {
    FillPlatformEvent(event, T::kOtherButton, x, y, static_cast<std::uint32_t>(code), data);
  };
  auto press = [&] {
    // A child window does not gain the keyboard focus by being clicked, so it is set by hand when
    // there is a host. The capture lets the release arrive even when the pointer has left the
    // window.
    if (mHostWindow != WindowHandle::kNone) mWindows->SetFocus(mMainWindow);
    mWindows->SetCapture(mMainWindow);
  };
  switch (message.id) {
    case MessageId::kLeftButtonDown:
      press();
      FillPlatformEvent(event, T::kLeftButtonDown, x, y, 0, modifiers);
      break;
    case MessageId::kRightButtonDown:
      press();
      other(OtherButton::kRightDown, modifiers);
      break;
    case MessageId::kMiddleButtonDown:
      press();
      other(OtherButton::kMiddleDown, modifiers);
      break;
    case MessageId::kExtraButtonDown:
      press();
      // The button is named by its held-button bit or by the high half.
      if (host::window::HasFlag(message.wParam, MouseKeyFlag::kExtraButton1) ||
          host::window::HighHalf(static_cast<std::intptr_t>(message.wParam)) == 1)
        other(OtherButton::kExtra1Down, 0);
      else if (host::window::HasFlag(message.wParam, MouseKeyFlag::kExtraButton2) ||
               host::window::HighHalf(static_cast<std::intptr_t>(message.wParam)) == 2)
        other(OtherButton::kExtra2Down, 0);
      break;
    case MessageId::kMouseWheel:
      // Only the sign of the turn is used: one message gives one event, however large the turn.
      other(host::window::HighHalf(static_cast<std::intptr_t>(message.wParam)) > 0
                ? OtherButton::kWheelForward
                : OtherButton::kWheelBackward,
            modifiers);
      break;
    case MessageId::kLeftButtonUp:
      mWindows->ReleaseCapture();
      FillPlatformEvent(event, T::kLeftButtonUp, x, y, 0, 0);
      break;
    case MessageId::kRightButtonUp:
      mWindows->ReleaseCapture();
      other(OtherButton::kRightUp, 0);
      break;
    case MessageId::kMiddleButtonUp:
      mWindows->ReleaseCapture();
      other(OtherButton::kMiddleUp, modifiers);
      break;
    default:
      break;
  }
  return false;
}

// ---- Services

std::uint32_t TPlatformImpl::GetTime() const {
  // Time since construction without the time the bridge counts as paused. With a tick of 5000, a
  // start of 1000 and 700 paused, the result is 3300. TickMs is the clock to use when pauses must
  // count.
  const std::uint32_t paused = mBridge ? mBridge->PausedTime() : 0;
  return mTick() - mStartTime - paused;
}

bool TPlatformImpl::IsActive() {
  const WindowHandle foreground = mWindows->GetForegroundWindow();
  // On its own, the game window must itself be in the foreground. In hosted mode it is a child, so
  // the loop climbs from it through its parents and accepts a match with any of them.
  if (!IsHostedMode()) return foreground == mMainWindow;
  for (WindowHandle w = mMainWindow; w != WindowHandle::kNone; w = mWindows->GetParent(w))
    if (w == foreground) return true;
  return false;
}

bool TPlatformImpl::IsFullScreen() {
  if (IsHostedMode()) return mHostFullScreen;
  return mDisplay != nullptr && mDisplay->IsFullScreen();
}

// In hosted mode the wish goes to the host, the display is kept windowed and the result is true
// whatever the host does. Otherwise the display's answer is returned, or false without a display.
bool TPlatformImpl::SetFullScreen(bool fullScreen) {
  if (IsHostedMode()) {
    SendHostFullScreen(fullScreen);
    if (mDisplay != nullptr) mDisplay->SetFullScreen(false);
    return true;
  }
  return mDisplay != nullptr && mDisplay->SetFullScreen(fullScreen);
}

void TPlatformImpl::SetWindowTitle(const std::string& utf8) { mWindows->SetTitle(mMainWindow, utf8); }

bool TPlatformImpl::SetClipboardText(const std::string& text) { return mWindows->SetClipboardText(text); }

std::string TPlatformImpl::GetClipboardText() {
  return mWindows->HasClipboardText() ? mWindows->GetClipboardText() : std::string();
}

void TPlatformImpl::OpenURL(const std::string& address) {
  std::string program;
  if (mOptions.embedded) {
    const auto at = mOptions.commandLine.find("-host=");
    if (at != std::string::npos) {
      // Skips the six characters of "-host=" and takes the text up to the next blank, at most 259
      // characters. In "-host=browser.exe -x" start is 6 and end is 17, giving "browser.exe". With
      // no blank after it, end is npos, the difference is huge and the limit, or the end of the
      // string, applies.
      const auto start = at + 6;
      const auto end = mOptions.commandLine.find_first_of(" \t\r\n", start);
      program = mOptions.commandLine.substr(start, std::min<std::size_t>(end - start, 259));
    }
  }
  if (!host::os::OpenUrl(address, program)) Log("Not opening %s: not a web address", address.c_str());
}

void TPlatformImpl::Exit(int exitCode) { mWindows->PostQuitMessage(exitCode); }

void TPlatformImpl::ShowCursor(bool visible) {
  if (visible == mCursorVisible) return;
  // Remembered even without cursor slots; StartRenderer applies it when they are made.
  mCursorVisible = visible;
  if (mCursorSlots) mCursorSlots->ShowCursor(visible);
}

// Ignored before the renderer has started, as there are no slots to hold the texture. While the
// system arrow is shown the slot is still filled, but the window's cursor is left alone until
// ShowSystemArrow(false).
void TPlatformImpl::SetCursor(std::shared_ptr<TTexture> texture, std::int32_t hotX, std::int32_t hotY,
                              bool second) {
  if (!mCursorSlots) return;
  mCursorSlots->SetCursor(std::move(texture), hotX, hotY, second ? TCursorSlot::kSecond : TCursorSlot::kNormal);
  // The window's own cursor goes: the engine draws the cursor.
  if (!mSystemArrowShown) mWindows->SetWindowCursor(mMainWindow, host::window::CursorHandle::kNone);
  ApplyCursorVisibility();
}

void TPlatformImpl::ShowSystemArrow(bool show) {
  if (show == mSystemArrowShown) return;
  // Set before the calls below, because SetCursor and ApplyCursorVisibility look at it: while it
  // is true they leave the arrow in place, and when it turns false ApplyCursorVisibility can work
  // again.
  mSystemArrowShown = show;
  if (show) {
    ShowCursor(false);
    mWindows->SetWindowCursor(mMainWindow, mWindows->ArrowCursor());
    mWindows->SetCursor(mWindows->ArrowCursor());
    return;
  }
  mWindows->SetWindowCursor(mMainWindow, host::window::CursorHandle::kNone);
  ShowCursor(true);
  RestoreCursors();
  ApplyCursorVisibility();
}

void TPlatformImpl::ApplyCursorVisibility() {
  if (mSystemArrowShown) return;
  // The system cursor is used only when each condition holds, including a second slot that has one
  // and a windowed game. Otherwise the window gets no system cursor and the engine's own drawing
  // is what shows.
  const bool system = mCursorVisible && mCursorSlots && mCursorSlots->HasSystemSecondCursor() &&
                      mSystemCursor != host::window::CursorHandle::kNone && !IsFullScreen();
  mWindows->SetCursor(system ? mSystemCursor : host::window::CursorHandle::kNone);
}

// Called by the cursor slots through the maker set in StartRenderer. False means that no system
// cursor was made and that an earlier one is still in place.
bool TPlatformImpl::MakeSystemCursor(const std::shared_ptr<TTexture>& texture, std::int32_t hotX,
                                     std::int32_t hotY) {
  if (!(TPlatformConfig::GetConfig(kSettingActiveX, "0") == "1")) return false;
  // A 32x32 system cursor from the texture's top-left corner.
  constexpr int kSide = 32;
  host::window::CursorImage image;
  image.width = image.height = kSide;
  image.hotX = hotX;
  image.hotY = hotY;
  // Starts fully transparent, so a texture smaller than 32x32 leaves the rest of the cursor clear.
  image.argb.assign(static_cast<std::size_t>(kSide * kSide), 0);
  std::uint32_t* pixels = nullptr;
  std::int32_t pitch = 0;
  if (!texture || !texture->Lock(&pixels, &pitch)) return false;
  const int width = std::min(kSide, static_cast<int>(texture->GetWidth()));
  const int height = std::min(kSide, static_cast<int>(texture->GetHeight()));
  for (int y = 0; y < height; ++y) {
    // The pitch counts pixels, not bytes, because it is added to a pointer to 32-bit values. The
    // target rows are always 32 wide: row 2 starts at element 64 even when the texture is
    // narrower.
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    std::copy(row, row + width, image.argb.begin() + y * kSide);
  }
  texture->Unlock();
  const auto cursor = mWindows->CreateCursor(image);
  if (cursor == host::window::CursorHandle::kNone) return false;
  // The old cursor is given up only after the new one exists, so a failure above leaves it usable.
  // This object owns the handle, and the destructor frees the last one.
  if (mSystemCursor != host::window::CursorHandle::kNone) mWindows->DestroyCursor(mSystemCursor);
  mSystemCursor = cursor;
  mWindows->SetCursor(cursor);
  return true;
}
