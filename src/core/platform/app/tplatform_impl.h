#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <string>

#include "core/platform/app/platform_ports.h"
#include "core/platform/app/tplatform_event.h"
#include "core/platform/gamestate/tgame_state.h"
#include "core/platform/text/tstring.h"
#include "base/math/random.h"
#include "core/platform/tasks/task_list.h"
#include "core/platform/webhost/web_host_bridge.h"
#include "host/audio/sound_device.h"
#include "host/display/display_system.h"
#include "host/window/window_system.h"

class PlatformWebHostEffects;
class TAssetManager;
class TCursorSlots;
class TCursorThread;
class TPlatformDisplay;
class TPlatformSound;
class TFontCache;
class TRenderer;
class TScreenVecDraw;
class TStringTable;
class TTexture;
class TTextureContext;
class TLvMiniVecDraw;
class TPlatformWindowHost;
class TWindowManager;
class TWindowScript;

// The platform's own side: the game window and its procedure, the event
// pump that turns the window's messages into TPlatformEvents, and the
// services behind TPlatform (time, title, cursor, clipboard, addresses).
// Main thread only.
class TPlatformImpl {
 public:
  // How the process was started.
  struct Options {
    std::string commandLine;
    bool embedded = false;      // "-wnd=" or "--axtest": the game lives in a host window
    bool embeddedTest = false;  // "--axtest": the game's own window stands in for the host
    bool hostedByProgram = false;  // "-pq="
  };

  TPlatformImpl(std::unique_ptr<host::window::WindowSystem> windows, Options options);
  ~TPlatformImpl();
  TPlatformImpl(const TPlatformImpl&) = delete;
  TPlatformImpl& operator=(const TPlatformImpl&) = delete;

  host::window::WindowSystem& Windows() { return *mWindows; }
  const Options& GetOptions() const { return mOptions; }
  void SetOptions(const Options& options) { mOptions = options; }

  // A later copy of the game asks this one to show its window: posted from
  // another thread to the game window, which raises itself.
  static constexpr host::window::MessageId kRaiseRequest = host::window::UserMessage(0x3F00);
  // Where the game window's handle is published for that thread.
  void SetMainWindowNote(std::shared_ptr<std::atomic<std::uint32_t>> note) {
    mMainWindowNote = std::move(note);
  }

  // ---- Hosting
  // Takes the host window that "-wnd=" names; false when it names no window.
  bool AttachHostWindow(std::uint64_t nativeId);
  host::window::WindowHandle HostWindow() const { return mHostWindow; }
  // The web-host bridge for a host switch (the game state must exist).
  void SelectPortal(WebPortal portal);
  WebHostBridge* Bridge() { return mBridge.get(); }
  bool IsMorvaPortal() const { return mBridge && mBridge->IsMorva(); }
  // Sends user message 0 with the flag to the host's window (hosted mode).
  void SendHostFullScreen(bool fullScreen);
  bool GetHostFullScreen() const { return mHostFullScreen; }

  // ---- The window
  // Makes the game window: a hidden top-level window titled "Lumenvale", or
  // a child of the host window. A host window that went away ends the
  // process with -1.
  void CreateMainWindow();
  host::window::WindowHandle MainWindow() const { return mMainWindow; }
  // The window procedure.
  std::intptr_t WindowProc(host::window::WindowHandle window, host::window::MessageId id,
                           std::uintptr_t wParam, std::intptr_t lParam);

  // ---- The pump
  // One event per call: a note, one converted message, or the frame (tasks
  // run, tick, a wait of at most 1 ms).
  void GetEvent(TPlatformEvent& event);

  // ---- Services
  std::uint32_t GetTime() const;
  bool IsActive();
  bool IsFullScreen();
  bool SetFullScreen(bool fullScreen);
  void SetWindowTitle(const std::string& utf8);
  bool SetClipboardText(const std::string& text);
  std::string GetClipboardText();
  // Only http and https addresses open, through an argument vector.
  void OpenURL(const std::string& address);
  // Ends the loop: the pump answers quit.
  void Exit(int exitCode);
  // Shows or hides the engine's cursor over the game window.
  void ShowCursor(bool visible);
  bool IsCursorVisible() const { return mCursorVisible; }
  // A cursor image with its hot spot: the normal cursor, or with `second`
  // the second cursor, which is shown instead of the normal one while it is
  // set. A null normal cursor shows the built-in cursor. The engine draws the
  // cursor itself: over the client area the system shows none. In an
  // embedded game ("activex" is "1") the second cursor becomes a system
  // cursor. Needs the renderer; before it there is nothing to show.
  void SetCursor(std::shared_ptr<TTexture> texture, std::int32_t hotX, std::int32_t hotY, bool second);
  // The system's arrow instead of the engine's cursor (a host paused the
  // game), or the engine's cursor back.
  void ShowSystemArrow(bool show);

  TTaskList& Tasks() { return mTasks; }
  // ---- Sound
  // Makes the sound device of the kind and starts the sound manager and its
  // service thread; the game state's mute and the event pump reach it.
  void StartSound(host::audio::DeviceKind kind);
  // Stops the service thread and releases the manager and the device.
  void StopSound();
  // The running sound; null before StartSound and after StopSound.
  TPlatformSound* Sound() { return mPlatformSound.get(); }

  // ---- Display
  // Makes the renderer on the display device that suits the window backend
  // (the SDL2 presenter on the game window, or memory, with frames written
  // as PNG files when the environment asks for it). The display itself
  // opens with SetDisplay. `restoreTasks` run after a display restore.
  void StartRenderer(TTaskList& restoreTasks);
  // The renderer and its display device go (before the window).
  void StopRenderer();
  // Null before StartRenderer and after StopRenderer.
  TRenderer* Renderer() { return mRenderer.get(); }
  // What textures are made and loaded with: the renderer, the settings and
  // the platform's asset cache. Made with the renderer and dropped before
  // it; textures that outlive it stop drawing.
  const std::shared_ptr<TTextureContext>& TextureContext() const { return mTextureContext; }
  // The vector rasteriser that draws into the frame (text, the overlay);
  // null before StartRenderer and after StopRenderer.
  TLvMiniVecDraw* VectorDrawer();
  host::display::DisplaySystem* DisplaySystem() { return mDisplaySystem.get(); }
  // Opens (or re-opens) the display: in hosted mode the host learns the
  // full-screen wish and the game stays windowed; an embedded game scales
  // to its host window's width. Starts the window's 250 ms timer and sets
  // the cursors again.
  void SetDisplay(std::uint32_t width, std::uint32_t height, bool fullScreen);
  // Stores the viewport scale drawing on the display uses now (1 without a
  // display and while drawing into a texture) and answers whether the game
  // is embedded, which is when text scales its font size by it too.
  bool GetViewportScale(float* scale);
  // The display's size and mode (hosted: the full-screen flag the host was sent).
  void GetDisplayMode(std::uint32_t& width, std::uint32_t& height, bool& fullScreen);
  // Set by the display after it changed mode: the pump reports it.
  void NoteDisplayChanged() { mDisplayChanged = true; }
  // Shows the game cursors again (after the display changed).
  void RestoreCursors();
  // The cursors; null before StartRenderer and after StopRenderer.
  TCursorSlots* CursorSlots() { return mCursorSlots.get(); }

  // ---- Texts and assets
  // The string table, empty until the game's tables are loaded.
  TStringTable& StringTable() { return *mStringTable; }
  // Empties the string table and loads `file`, then the "user:" and
  // "common:" string tables (names beginning with "string" that hold
  // ".xml"); the window script's label flag is set when `file` loaded.
  // False when `file` could not be loaded.
  bool LoadStringTables(const TString& file = "strings.xml");
  TAssetManager& AssetManager() { return *mAssetManager; }

  // ---- Engine windows
  // The window manager, made with the platform; null once destroyed.
  TWindowManager* WindowManager() { return mWindowManager.get(); }
  TWindowScript* WindowScript() { return mWindowScript.get(); }
  // Makes the engine window script with the built-in window library and
  // installs it in the window manager.
  void CreateWindowScript();
  // The window manager with the window tree, then the window script: windows
  // and queued messages hold values of the script's Lua state.
  void DestroyWindowManager();
  TRandom& Random() { return mRandom; }
  TGameState* GameState() { return mGameState.get(); }
  void CreateGameState();
  void DestroyGameState();

  // ---- Seams
  void SetDisplay(IPlatformDisplay* display) { mDisplay = display; }
  void SetSound(IPlatformSound* sound) { mSound = sound; }
  // The millisecond tick and the sleep the pump uses (tests replace them).
  void SetTickSource(std::function<std::uint32_t()> tick) { mTick = std::move(tick); }
  void SetSleep(std::function<void(std::uint32_t)> sleep) { mSleep = std::move(sleep); }
  std::uint32_t TickMs() const { return mTick(); }

  // Notes, read by the pump (exposed for tests).
  bool IsWindowActive() const { return mActive; }
  bool IsSuspended() const { return mSuspended; }

 private:
  void ActivationChange(bool active);
  void AppActivationChange(bool shown);
  bool ConvertMessage(const host::window::Message& message, TPlatformEvent& event);
  bool ConvertButton(const host::window::Message& message, TPlatformEvent& event);
  void MousePosition(int& x, int& y);
  // The cursor the system shows over the client area: none while the
  // engine draws its own (or the embedded game's system cursor).
  void ApplyCursorVisibility();
  bool MakeSystemCursor(const std::shared_ptr<TTexture>& texture, std::int32_t hotX, std::int32_t hotY);
  bool IsHostedMode() const { return mOptions.hostedByProgram; }
  std::uint32_t KeyModifiers() const;
  bool DeviceReady() { return mDisplay == nullptr || mDisplay->IsDeviceReady(); }

  std::unique_ptr<host::window::WindowSystem> mWindows;
  Options mOptions;
  host::window::WindowHandle mMainWindow = host::window::WindowHandle::kNone;
  host::window::WindowHandle mHostWindow = host::window::WindowHandle::kNone;
  std::function<std::uint32_t()> mTick;
  std::function<void(std::uint32_t)> mSleep;
  std::uint32_t mStartTime = 0;

  bool mActive = true;
  bool mActivationPending = false;
  bool mAppActive = true;
  bool mAppActivePending = false;
  bool mCloseRequested = false;
  bool mSuspended = false;
  bool mRepaintPending = false;
  bool mDisplayChanged = false;
  bool mLeavePending = false;
  bool mHoverRequested = false;
  bool mLeaveTracked = false;
  bool mClickGuard = false;
  std::uint32_t mClickGuardStart = 0;
  bool mHiddenByMove = false;
  bool mFirstCall = true;
  char16_t mPendingSurrogate = 0;
  std::intptr_t mMousePosition = 0;
  bool mHostFullScreen = false;
  bool mFirstDisplayFilled = false;

  bool mCursorVisible = true;
  bool mSystemArrowShown = false;
  bool mDefaultCursorSet = false;
  // The second cursor as a system cursor (embedded games).
  host::window::CursorHandle mSystemCursor = host::window::CursorHandle::kNone;

  std::unique_ptr<TAssetManager> mAssetManager;
  std::unique_ptr<TStringTable> mStringTable;
  // Destroyed in reverse: the renderer before the display's host before
  // the display system.
  std::unique_ptr<host::display::DisplaySystem> mDisplaySystem;
  std::unique_ptr<TPlatformDisplay> mPlatformDisplay;
  std::unique_ptr<TRenderer> mRenderer;
  std::shared_ptr<TTextureContext> mTextureContext;
  std::unique_ptr<TCursorSlots> mCursorSlots;
  // What the renderer's debug overlay draws with: the fonts (outliving the
  // renderer) and the rasteriser that draws into the frame through it.
  std::unique_ptr<TFontCache> mOverlayFonts;
  std::unique_ptr<TScreenVecDraw> mOverlayDraw;
  IPlatformDisplay* mDisplay = nullptr;
  IPlatformSound* mSound = nullptr;
  TTaskList mTasks;
  TRandom mRandom;
  std::unique_ptr<TGameState> mGameState;
  std::unique_ptr<TPlatformSound> mPlatformSound;
  // Destroyed in reverse: the manager before the script before the host.
  std::unique_ptr<TPlatformWindowHost> mWindowHost;
  std::unique_ptr<TWindowScript> mWindowScript;
  std::unique_ptr<TWindowManager> mWindowManager;
  std::unique_ptr<PlatformWebHostEffects> mWebHostEffects;
  // The game state's share of the master volume.
  std::unique_ptr<IMasterVolume> mGameStateVolume;
  std::shared_ptr<WebHostBridge> mBridge;
  std::shared_ptr<std::atomic<std::uint32_t>> mMainWindowNote;
  // The display the cursor thread moves the mouse image on: set once the
  // renderer stands and cleared before it goes, under the mutex the
  // thread's move holds.
  std::mutex mCursorDisplayMutex;
  TPlatformDisplay* mCursorDisplay = nullptr;
  std::unique_ptr<TCursorThread> mCursorThread;
};
