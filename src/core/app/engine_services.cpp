/*
 * Builds, connects and takes down the engine's parts around one TPlatformImpl. The constructor
 * makes what needs no device: the volume shares, the assets and texts, the window manager and the
 * cursor thread; sound, renderer, window script and game state start on request. SetDisplay opens
 * the display on the renderer StartRenderer made and does nothing without one. StartRenderer and
 * StartSound publish their parts through plain pointers (mDisplay, mSound, mCursorDisplay), which
 * the Stop methods clear before they destroy the parts. The cursor thread reads mCursorDisplay
 * under mCursorDisplayMutex.
 */
#include "core/app/engine_services.h"

#include <cstdlib>

#include "core/app/cursor_thread.h"
#include "core/app/environment_value.h"
#include "core/app/frame_files_presenter.h"
#include "core/app/main_window.h"
#include "core/app/platform_display.h"
#include "core/app/platform_sound.h"
#include "core/app/platform_window_host.h"
#include "core/app/texel_offset_calibration.h"
#include "core/app/platform_impl.h"
#include "core/app/vec_draw_calibration.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/webhost/qrb_morva_handler.h"
#include "core/render/cursor/cursor_slots.h"
#include "core/render/renderer/debug_overlay.h"
#include "core/render/renderer/screen_vec_draw.h"
#include "core/render/renderer/renderer.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/string_table.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "host/display/sdl/sdl_presenter.h"
#include "host/os/clock.h"
#include "host/os/process_exit.h"

using host::window::MessageId;
using host::window::WindowHandle;

// One party's share of the sound manager's master volume (kept here while
// sound is not running, and handed over when it starts). Each party that
// mutes has its own share, so none of them undoes another's mute.
class PlatformMasterVolume : public IMasterVolume {
 public:
  PlatformMasterVolume(TPlatformImpl& platform, TMasterVolumeShare share)
      : mPlatform(platform), mShare(share) {}
  float GetMasterVolume() override { return mVolume; }
  void SetMasterVolume(float volume) override {
    mVolume = volume;
    // The sound is looked up at each call and not kept, since it may start or stop at any time
    // between two calls; without one the value waits in mVolume for StartSound.
    if (TPlatformSound* sound = mPlatform.Services().Sound())
      sound->Manager()->SetMasterShare(mShare, volume);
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
    // `high` is widened without its sign: 0xFFFFFFFF arrives as 4294967295, not as -1, where
    // intptr_t has 64 bits.
    mPlatform.Windows().PostMessage(mPlatform.Window().HostWindow(), host::window::UserMessage(0),
                                    low, static_cast<std::intptr_t>(high));
  }
  std::uint32_t TickMs() override { return mPlatform.TickMs(); }
  void ShowPauseCursor() override { mPlatform.Window().ShowSystemArrow(true); }
  void RestoreGameCursor() override { mPlatform.Window().ShowSystemArrow(false); }
  void ReleaseMouseCapture() override { mPlatform.Windows().ReleaseCapture(); }
  float GetMasterVolume() override { return mVolume.GetMasterVolume(); }
  void SetMasterVolume(float volume) override { mVolume.SetMasterVolume(volume); }

 private:
  TPlatformImpl& mPlatform;
  // Initialised from mPlatform, which must therefore stay declared before it.
  PlatformMasterVolume mVolume{mPlatform, TMasterVolumeShare::kWebHost};
};

// The window host comes before the window manager, which is made on it. The cursor thread comes
// last because it may call its function at once, and that function uses members of this object.
TEngineServices::TEngineServices(TPlatformImpl& platform) : mPlatform(platform) {
  mWebHostEffects = std::make_unique<PlatformWebHostEffects>(platform);
  mGameStateVolume = std::make_unique<PlatformMasterVolume>(platform, TMasterVolumeShare::kGameState);
  mAssetManager = std::make_unique<TAssetManager>();
  TAssetManager::SetInstance(mAssetManager.get());
  mStringTable = std::make_unique<TStringTable>(TSettingsStore::Global());
  mWindowHost = std::make_unique<TPlatformWindowHost>(platform);
  mWindowManager = std::make_unique<TWindowManager>(*mWindowHost);
  Log("Window manager created");
  // The cursor thread keeps the software mouse image at the pointer while
  // the main thread is busy between frames.
  mCursorThread = std::make_unique<TCursorThread>([this] {
    // Held for the whole move, not just for reading the pointer: StopRenderer, which takes the
    // same mutex to clear it, so waits until a running move is over before it destroys the
    // display. While the pointer is null the answer is false and the thread keeps to its slow
    // pace.
    std::lock_guard<std::mutex> lock(mCursorDisplayMutex);
    return mCursorDisplay != nullptr && mCursorDisplay->MoveMouseImageBetweenFrames();
  });
}

// The thread goes first, as its function reads this object. Each step does nothing when its part
// is already gone, so the parts may also have been stopped one by one beforehand. The bridge, made
// with *mWebHostEffects, is declared after it and so is released before it.
TEngineServices::~TEngineServices() {
  StopCursorThread();
  DestroyWindowManager();
  StopSound();
  StopRenderer();
  DestroyGameState();
  ReleaseTextsAndAssets();
}

void TEngineServices::StopCursorThread() { mCursorThread.reset(); }

void TEngineServices::ReleaseTextsAndAssets() {
  mStringTable.reset();
  // A second call ends here and leaves the global instance alone. Otherwise the instance is
  // cleared before the cache is freed, so that it never points at a destroyed one. StringTable()
  // and AssetManager() dereference these pointers and must not be called from here on.
  if (mAssetManager == nullptr) return;
  TAssetManager::SetInstance(nullptr);
  mAssetManager.reset();
}

// ---- Engine windows

void TEngineServices::CreateWindowScript() {
  // Needs the window manager and keeps a script that is already there; a repeated call changes
  // nothing.
  if (mWindowManager == nullptr || mWindowScript != nullptr) return;
  mWindowScript = std::make_unique<TWindowScript>(*mWindowManager, *mWindowHost);
  mWindowManager->SetScript(mWindowScript.get());
  Log("Window script created");
}

void TEngineServices::DestroyWindowManager() {
  if (mWindowManager != nullptr) {
    mWindowManager.reset();
    Log("Window manager destroyed");
  }
  if (mWindowScript != nullptr) {
    mWindowScript.reset();
    Log("Window script destroyed");
  }
}

// ---- Sound

void TEngineServices::StartSound(host::audio::DeviceKind kind) {
  if (mPlatformSound != nullptr) return;
  RegisterOggDataSource();
  mPlatformSound = std::make_unique<TPlatformSound>(kind);
  // The manager gets both shares only after Start. A share nobody has set is handed over as 1, its
  // initial value; one set to 0 earlier silences the sound from here on.
  mPlatformSound->Start();
  // A mute set before sound started carries over.
  mPlatformSound->Manager()->SetMasterShare(TMasterVolumeShare::kWebHost,
                                            mWebHostEffects->GetMasterVolume());
  mPlatformSound->Manager()->SetMasterShare(TMasterVolumeShare::kGameState,
                                            mGameStateVolume->GetMasterVolume());
  // The port is published last, when both shares are in place.
  mSound = mPlatformSound.get();
  Log("Sound manager started");
}

void TEngineServices::StopSound() {
  if (mPlatformSound == nullptr) return;
  // Whoever asks for the port while the sound is being destroyed already gets null.
  mSound = nullptr;
  mPlatformSound.reset();
  Log("Sound manager stopped");
}

// ---- Display

namespace {
// Where frames go: the game window under SDL2; memory otherwise, also
// written as PNG files when the environment names a folder for them.
std::shared_ptr<host::display::Presenter> MakePresenter(TPlatformImpl& platform, WindowHandle window) {
  // An SDL backend either yields a presenter or ends the process with code 1; the other backends
  // go on to the frame files or to plain memory.
  host::window::WindowSystem& windows = platform.Windows();
  if (std::string(windows.BackendName()) == "sdl") {
    std::string error, fallback;
    auto* native = static_cast<SDL_Window*>(windows.NativeWindow(window));
    if (auto presenter = host::display::sdl::SdlPresenter::Create(native, &error, &fallback)) {
      // A fallback text can come along with a presenter that works: it is logged and the game goes
      // on.
      if (!fallback.empty())
        LogError("The game window shows its frames through SDL's software renderer: %s",
                 fallback.c_str());
      presenter->SetTooLargeReport([](const std::string& words) { LogError("%s", words.c_str()); });
      return presenter;
    }
    // A game on a display never runs unseen.
    LogError("The game window cannot show frames (%s); the game ends", error.c_str());
    host::os::ExitProcess(1);
  }
  if (auto files = TFrameFilesPresenter::FromEnvironment(platform.GetOptions().startFolder)) {
    // An unset or empty count variable passes without a word. Only a text that ReadCount refuses
    // is reported, together with files->count, the number used in its place.
    if (const char* count = std::getenv(TFrameFilesPresenter::kCountVariable);
        count != nullptr && *count != '\0' && !TFrameFilesPresenter::ReadCount(count))
      SayEnvironmentValueNotUnderstood(
          TFrameFilesPresenter::kCountVariable, count, "a whole number from 1",
          TString::Format("%u frame files are written", files->count).CStr());
    Log("Presented frames are written to %s (%u files)", files->folder.c_str(), files->count);
    return std::make_shared<TFrameFilesPresenter>(
        *files, [] { return host::os::TimeMs(); },
        [&platform, &windows, window](bool written) {
          // Both outcomes post the close, so the run ends through the message queue either way; a
          // failed write also sets exit code 1 first.
          if (written) {
            Log("The last frame file is written: closing");
          } else {
            // The run was for its frames: it failed, whatever the game does.
            platform.SetFailedRunExitCode(1);
          }
          windows.PostMessage(window, MessageId::kClose, 0, 0);
        });
  }
  return std::make_shared<host::display::memory::MemoryPresenter>();
}
}  // namespace

void TEngineServices::StartRenderer(TTaskList& restoreTasks) {
  if (mRenderer != nullptr) return;
  host::window::WindowSystem& windows = mPlatform.Windows();
  const WindowHandle mainWindow = mPlatform.Window().MainWindow();
  // The display system and the platform display are made first because the renderer is built on
  // both. The platform display in turn needs the renderer, which it is given afterwards through
  // SetRenderer.
  mDisplaySystem = std::make_unique<host::display::DisplaySystem>(
      host::display::DefaultDisplayConfig(), MakePresenter(mPlatform, mainWindow));
  // The fall-backs decide against the desktop the player has.
  mDisplaySystem->SetDesktopReader([&windows](host::display::DisplayMode& mode, int32_t& colours) {
    const host::window::ScreenMode desktop = windows.GetDesktopMode();
    // A desktop without a usable size answers false and leaves both outputs untouched.
    if (desktop.width <= 0 || desktop.height <= 0) return false;
    mode.width = static_cast<uint32_t>(desktop.width);
    mode.height = static_cast<uint32_t>(desktop.height);
    // With 8 bits per pixel the palette count below is 1 << 8 = 256; with 16 or 32 it is -1.
    mode.bitsPerPixel = static_cast<uint32_t>(desktop.bitsPerPixel);
    // As a palette count: -1 for more than 256 colours.
    colours = desktop.bitsPerPixel > 8 ? -1 : (1 << desktop.bitsPerPixel);
    return true;
  });
  mPlatformDisplay = std::make_unique<TPlatformDisplay>(mPlatform, restoreTasks);
  mRenderer = std::make_unique<TRenderer>(*mDisplaySystem, windows, *mPlatformDisplay,
                                          TSettingsStore::Global());
  mRenderer->Display().SetGameWindow(mainWindow);
  mPlatformDisplay->SetRenderer(mRenderer.get());
  mDisplay = mPlatformDisplay.get();
  {
    // The cursor thread has been running since the constructor, so the pointer is set under the
    // mutex, and only once the display has its renderer.
    std::lock_guard<std::mutex> lock(mCursorDisplayMutex);
    mCursorDisplay = mPlatformDisplay.get();
  }
  mTextureContext =
      TTextureContext::Create(*mRenderer, TSettingsStore::Global(), mAssetManager.get());
  mCursorSlots = std::make_unique<TCursorSlots>(*mTextureContext);
  mCursorSlots->SetSystemCursorMaker(
      [this](const std::shared_ptr<TTexture>& texture, std::int32_t hotX, std::int32_t hotY) {
        return mPlatform.Window().MakeSystemCursor(texture, hotX, hotY);
      });
  // A cursor hidden before the slots were made stays hidden in them.
  if (!mPlatform.Window().IsCursorVisible()) mCursorSlots->ShowCursor(false);
  // The debug overlay (Alt+F1) writes with the built-in font.
  mOverlayFonts = std::make_unique<TFontCache>(DefaultFontImage());
  mOverlayDraw = std::make_unique<TScreenVecDraw>(*mRenderer);
  // The overlay is given the fonts and the drawer by dereference, so both stay members here and
  // StopRenderer removes the overlay before it frees either.
  mRenderer->SetDebugOverlay(std::make_unique<TDebugOverlay>(*mOverlayFonts, mOverlayDraw->Drawer(),
                                                             TSettingsStore::Global()));
  Log("Renderer created");
}

void TEngineServices::StopRenderer() {
  if (mRenderer == nullptr) return;
  {
    // Waits for a move in progress; later ones find null and leave the display alone.
    std::lock_guard<std::mutex> lock(mCursorDisplayMutex);
    mCursorDisplay = nullptr;
  }
  mDisplay = nullptr;
  // The overlay holds the rasteriser, which draws through the renderer.
  mRenderer->SetDebugOverlay(nullptr);
  mOverlayDraw.reset();
  // Each part goes before the one it was made from: the slots before the texture context, that
  // before the renderer, the renderer before the platform display and the display system. The
  // overlay's fonts are kept until the renderer is gone.
  mCursorSlots.reset();
  mTextureContext.reset();
  mRenderer.reset();
  mOverlayFonts.reset();
  mPlatformDisplay.reset();
  mDisplaySystem.reset();
  Log("Renderer destroyed");
}

TLvMiniVecDraw* TEngineServices::VectorDrawer() {
  return mOverlayDraw ? &mOverlayDraw->Drawer() : nullptr;
}

void TEngineServices::SetDisplay(std::uint32_t width, std::uint32_t height, bool fullScreen) {
  if (mRenderer == nullptr) return;
  TMainWindow& window = mPlatform.Window();
  const TPlatformImpl::Options& options = mPlatform.GetOptions();
  // The host is sent the wish as it was asked; the flag is dropped only afterwards, so that the
  // display here opens windowed.
  if (options.hostedByProgram) {
    window.SendHostFullScreen(fullScreen);
    fullScreen = false;
  }
  const bool hostWindow = window.HostWindow() != WindowHandle::kNone;
  DisplayPlacement placement;
  placement.hostWindow = hostWindow;
  placement.hosted = options.hostedByProgram;
  placement.embedded = options.embedded;
  // The test for a width of 0 keeps the division below defined.
  if (options.embedded && hostWindow && width != 0) {
    // A host whose width cannot be read leaves the game unscaled.
    const int hostWidth = mPlatform.Windows().GetClientRect(window.HostWindow()).Width();
    // A host window 1200 wide around a game 800 wide gives a scale of 1.5.
    if (hostWidth > 0)
      placement.viewportScale = static_cast<float>(hostWidth) / static_cast<float>(width);
    fullScreen = false;
  }
  TPlatformData& display = mRenderer->Display();
  // SetDisplay takes no placement of its own, so the context has to hold it before the display
  // opens.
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
  // Unlike the vector drawer's measurement above, this one is repeated at each SetDisplay.
  CalibrateTexelOffset(*mRenderer, *mTextureContext);
  mPlatform.Windows().SetTimer(window.MainWindow(), 0, 250);
  // The first display shows the built-in cursor until the game sets its own.
  if (!mDefaultCursorSet) {
    // A game that gave the normal slot a texture before its first display keeps that cursor. The
    // flag is set either way, so the built-in one is not tried again later.
    mDefaultCursorSet = true;
    if (mCursorSlots && !mCursorSlots->CursorTexture(TCursorSlot::kNormal))
      window.SetCursor(nullptr, 2, 2, false);
  }
  RestoreCursors();
}

bool TEngineServices::GetViewportScale(float* scale) {
  // `scale` may be null when only the answer is wanted.
  if (scale != nullptr)
    *scale = mRenderer != nullptr ? mRenderer->Display().ActiveViewportScale() : 1.0f;
  return mPlatform.GetOptions().embedded;
}

void TEngineServices::GetDisplayMode(std::uint32_t& width, std::uint32_t& height,
                                     bool& fullScreen) {
  // Without a renderer the size stays 0 by 0. For a hosted game the display's own flag says
  // nothing of the host, since SetDisplay opens it windowed, so the window's record replaces it.
  width = height = 0;
  fullScreen = false;
  if (mRenderer != nullptr) mRenderer->Display().GetDisplayMode(width, height, fullScreen);
  if (mPlatform.GetOptions().hostedByProgram) fullScreen = mPlatform.Window().GetHostFullScreen();
}

void TEngineServices::RestoreCursors() {
  if (mCursorSlots) mCursorSlots->RestoreCursors();
}

// ---- Texts and assets

bool TEngineServices::LoadStringTables(const TString& file) {
  // The folders below are searched even when `file` fails; the result and the script flag tell of
  // `file` alone.
  const bool loaded = mStringTable->LoadAll(file);
  if (loaded && mWindowManager != nullptr) mWindowManager->SetScriptFlag(true);
  for (const std::string folder : {"user:", "common:"}) {
    TString cursor;
    // `cursor` holds the file found last and is passed back in to find the next one; empty, it
    // starts the search.
    while (FindNextAssetFile(folder.c_str(), cursor, false)) {
      std::string name = cursor.CStr();
      // The folder prefix is cut off for the test only: "user:strings_de.xml" is tested as
      // "strings_de.xml" and loaded under its full name, while "user:my_strings.xml" is passed
      // over, as "string" must come first.
      if (name.rfind(folder, 0) == 0) name.erase(0, folder.size());
      if (name.rfind("string", 0) == 0 && name.find(".xml") != std::string::npos)
        mStringTable->LoadFile(cursor);
    }
  }
  return loaded;
}

// ---- Game state and hosting

void TEngineServices::CreateGameState() {
  // An existing state is kept, so SelectPortal can call this whether or not the game made one
  // before.
  if (!mGameState) mGameState = std::make_unique<TGameState>();
  mGameState->SetMasterVolume(mGameStateVolume.get());
}

void TEngineServices::DestroyGameState() { mGameState.reset(); }

void TEngineServices::SelectPortal(WebPortal portal) {
  CreateGameState();
  // mBridge keeps the bridge alive on its own, so Bridge() still answers after DestroyGameState.
  // The handler belongs to the game state, which the call above guarantees.
  mBridge = std::make_shared<WebHostBridge>(portal, *mWebHostEffects,
                                            mPlatform.GetOptions().hostedByProgram);
  mGameState->AddHandler(std::make_unique<TQrbMorvaHandler>(mBridge, *mGameState));
}
