#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "base/math/random.h"
#include "core/app/platform_ports.h"
#include "core/platform/gamestate/game_state.h"
#include "core/platform/tasks/task_list.h"
#include "core/platform/text/string.h"
#include "core/platform/webhost/web_host_bridge.h"
#include "host/audio/sound_device.h"
#include "host/display/display_system.h"

class PlatformWebHostEffects;
class TAssetManager;
class TCursorSlots;
class TCursorThread;
class TFontCache;
class TLvMiniVecDraw;
class TPlatformDisplay;
class TPlatformImpl;
class TPlatformSound;
class TPlatformWindowHost;
class TRenderer;
class TScreenVecDraw;
class TStringTable;
class TTextureContext;
class TWindowManager;
class TWindowScript;

// What the running engine owns beside its window: the asset cache and the
// string table, the renderer with its display, cursors and debug overlay,
// the sound, the engine's window manager and window script, the game state
// with the web-host bridge, and the random generator. Made with the
// platform; each part starts and stops on its own. Main thread only.
class TEngineServices {
 public:
  explicit TEngineServices(TPlatformImpl& platform);
  ~TEngineServices();
  TEngineServices(const TEngineServices&) = delete;
  TEngineServices& operator=(const TEngineServices&) = delete;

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
  bool LoadStringTables(const TString& file);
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

  // ---- Game state and hosting
  TGameState* GameState() { return mGameState.get(); }
  void CreateGameState();
  void DestroyGameState();
  // The web-host bridge for a host switch (makes the game state).
  void SelectPortal(WebPortal portal);
  WebHostBridge* Bridge() { return mBridge.get(); }
  bool IsMorvaPortal() const { return mBridge && mBridge->IsMorva(); }
  TRandom& Random() { return mRandom; }

  // ---- Ports: what the window and the pump reach the display and the sound by
  IPlatformDisplay* DisplayPort() { return mDisplay; }
  IPlatformSound* SoundPort() { return mSound; }
  void SetDisplayPort(IPlatformDisplay* display) { mDisplay = display; }
  void SetSoundPort(IPlatformSound* sound) { mSound = sound; }

  // Stops the thread that moves the mouse image between frames.
  void StopCursorThread();
  // The string table and the asset cache go (last of the services, after
  // the renderer that draws with them).
  void ReleaseTextsAndAssets();

 private:
  TPlatformImpl& mPlatform;
  bool mFirstDisplayFilled = false;
  bool mDefaultCursorSet = false;
  std::unique_ptr<PlatformWebHostEffects> mWebHostEffects;
  // The game state's share of the master volume.
  std::unique_ptr<IMasterVolume> mGameStateVolume;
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
  TRandom mRandom;
  std::unique_ptr<TGameState> mGameState;
  std::unique_ptr<TPlatformSound> mPlatformSound;
  // Destroyed in reverse: the manager before the script before the host.
  std::unique_ptr<TPlatformWindowHost> mWindowHost;
  std::unique_ptr<TWindowScript> mWindowScript;
  std::unique_ptr<TWindowManager> mWindowManager;
  std::shared_ptr<WebHostBridge> mBridge;
  // The display the cursor thread moves the mouse image on: set once the
  // renderer stands and cleared before it goes, under the mutex the
  // thread's move holds.
  std::mutex mCursorDisplayMutex;
  TPlatformDisplay* mCursorDisplay = nullptr;
  std::unique_ptr<TCursorThread> mCursorThread;
};
