#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/app/engine_services.h"
#include "core/app/event_pump.h"
#include "core/app/main_window.h"
#include "core/platform/events/platform_event.h"
#include "host/window/window_system.h"

// The running engine's platform: it holds the window system, how the
// process was started and the clock, and owns the three parts the engine
// runs on: the game window (TMainWindow), the event pump (TEventPump) and
// the engine's services (TEngineServices). The rest of the engine reaches
// them through the calls below. Main thread only.
class TPlatformImpl {
 public:
  // How the process was started.
  struct Options {
    std::string commandLine;
    bool embedded = false;         // "-wnd=" or "--axtest": the game lives in a host window
    bool embeddedTest = false;     // "--axtest": the game's own window stands in for the host
    bool hostedByProgram = false;  // "-pq="
    // The folder the game was started in: folders the environment names
    // relative to where the player stands are taken from it.
    std::string startFolder;
  };

  TPlatformImpl(std::unique_ptr<host::window::WindowSystem> windows, Options options);
  ~TPlatformImpl();
  TPlatformImpl(const TPlatformImpl&) = delete;
  TPlatformImpl& operator=(const TPlatformImpl&) = delete;

  host::window::WindowSystem& Windows() { return *mWindows; }
  const Options& GetOptions() const { return mOptions; }
  void SetOptions(const Options& options) { mOptions = options; }

  // The three parts.
  TMainWindow& Window() { return *mWindow; }
  TEventPump& Pump() { return *mPump; }
  TEngineServices& Services() { return *mServices; }

  // ---- Time and the main thread
  // Milliseconds since the platform was made, less the time a web host
  // held the game paused.
  std::uint32_t GetTime() const;
  // The millisecond tick and the sleep the pump uses (tests replace them).
  void SetTickSource(std::function<std::uint32_t()> tick) { mTick = std::move(tick); }
  void SetSleep(std::function<void(std::uint32_t)> sleep) { mSleep = std::move(sleep); }
  // What opens a web address with a program (tests replace it).
  using UrlOpener = std::function<bool(const std::string& address, const std::string& program)>;
  void SetUrlOpener(UrlOpener opener) { mOpenUrl = std::move(opener); }
  std::uint32_t TickMs() const { return mTick(); }
  void Sleep(std::uint32_t ms) { mSleep(ms); }
  TTaskList& Tasks() { return mTasks; }
  bool SetClipboardText(const std::string& text);
  std::string GetClipboardText();
  // Only http and https addresses open, through an argument vector. A
  // full-screen game is minimised first, so that the browser can be seen.
  void OpenURL(const std::string& address);
  // Ends the loop: the pump answers quit.
  void Exit(int exitCode);
  // The process's exit code when the game ends as it should: 0, or what a
  // failure of the run set (a frame-count run that could not write its
  // frames: the run was for them).
  void SetFailedRunExitCode(int exitCode) { mFailedRunExitCode = exitCode; }
  int FailedRunExitCode() const { return mFailedRunExitCode; }

  // ---- The game window
  static constexpr host::window::MessageId kRaiseRequest = TMainWindow::kRaiseRequest;
  void SetMainWindowNote(std::shared_ptr<std::atomic<std::uint32_t>> note) {
    mWindow->SetMainWindowNote(std::move(note));
  }
  bool AttachHostWindow(std::uint64_t nativeId) { return mWindow->AttachHostWindow(nativeId); }
  host::window::WindowHandle HostWindow() const { return mWindow->HostWindow(); }
  void SendHostFullScreen(bool fullScreen) { mWindow->SendHostFullScreen(fullScreen); }
  bool GetHostFullScreen() const { return mWindow->GetHostFullScreen(); }
  void CreateMainWindow() { mWindow->CreateMainWindow(); }
  host::window::WindowHandle MainWindow() const { return mWindow->MainWindow(); }
  bool IsActive() { return mWindow->IsActive(); }
  bool IsFullScreen() { return mWindow->IsFullScreen(); }
  bool SetFullScreen(bool fullScreen) { return mWindow->SetFullScreen(fullScreen); }
  void SetWindowTitle(const std::string& utf8) { mWindows->SetTitle(mWindow->MainWindow(), utf8); }
  void ShowCursor(bool visible) { mWindow->ShowCursor(visible); }
  bool IsCursorVisible() const { return mWindow->IsCursorVisible(); }
  void SetCursor(std::shared_ptr<TTexture> texture, std::int32_t hotX, std::int32_t hotY,
                 bool second) {
    mWindow->SetCursor(std::move(texture), hotX, hotY, second);
  }
  void ShowSystemArrow(bool show) { mWindow->ShowSystemArrow(show); }
  // Notes of the window, read by the pump (exposed for tests).
  bool IsWindowActive() const { return mWindow->Notes().active; }
  bool IsSuspended() const { return mWindow->Notes().suspended; }
  // Set by the display after it changed mode: the pump reports it.
  void NoteDisplayChanged() { mWindow->Notes().displayChanged = true; }

  // ---- The pump
  void GetEvent(TPlatformEvent& event) { mPump->GetEvent(event); }

  // ---- The engine's services
  void StartSound(host::audio::DeviceKind kind) { mServices->StartSound(kind); }
  void StopSound() { mServices->StopSound(); }
  TPlatformSound* Sound() { return mServices->Sound(); }
  void StartRenderer(TTaskList& restoreTasks) { mServices->StartRenderer(restoreTasks); }
  void StopRenderer() { mServices->StopRenderer(); }
  TRenderer* Renderer() { return mServices->Renderer(); }
  const std::shared_ptr<TTextureContext>& TextureContext() const {
    return mServices->TextureContext();
  }
  TLvMiniVecDraw* VectorDrawer() { return mServices->VectorDrawer(); }
  host::display::DisplaySystem* DisplaySystem() { return mServices->DisplaySystem(); }
  void SetDisplay(std::uint32_t width, std::uint32_t height, bool fullScreen) {
    mServices->SetDisplay(width, height, fullScreen);
  }
  bool GetViewportScale(float* scale) { return mServices->GetViewportScale(scale); }
  void GetDisplayMode(std::uint32_t& width, std::uint32_t& height, bool& fullScreen) {
    mServices->GetDisplayMode(width, height, fullScreen);
  }
  void RestoreCursors() { mServices->RestoreCursors(); }
  TCursorSlots* CursorSlots() { return mServices->CursorSlots(); }
  TStringTable& StringTable() { return mServices->StringTable(); }
  bool LoadStringTables(const TString& file = "strings.xml") {
    return mServices->LoadStringTables(file);
  }
  TAssetManager& AssetManager() { return mServices->AssetManager(); }
  TWindowManager* WindowManager() { return mServices->WindowManager(); }
  TWindowScript* WindowScript() { return mServices->WindowScript(); }
  void CreateWindowScript() { mServices->CreateWindowScript(); }
  void DestroyWindowManager() { mServices->DestroyWindowManager(); }
  TRandom& Random() { return mServices->Random(); }
  TGameState* GameState() { return mServices->GameState(); }
  void CreateGameState() { mServices->CreateGameState(); }
  void DestroyGameState() { mServices->DestroyGameState(); }
  void SelectPortal(WebPortal portal) { mServices->SelectPortal(portal); }
  WebHostBridge* Bridge() { return mServices->Bridge(); }
  bool IsMorvaPortal() const { return mServices->IsMorvaPortal(); }

  // ---- Seams: the display and the sound the window and the pump see.
  void SetDisplay(IPlatformDisplay* display) { mServices->SetDisplayPort(display); }
  void SetSound(IPlatformSound* sound) { mServices->SetSoundPort(sound); }

 private:
  std::unique_ptr<host::window::WindowSystem> mWindows;
  Options mOptions;
  std::function<std::uint32_t()> mTick;
  std::function<void(std::uint32_t)> mSleep;
  UrlOpener mOpenUrl;
  // Whether the run was told that opened browsers are collected late.
  bool mUrlCollectingSaid = false;
  std::uint32_t mStartTime = 0;
  int mFailedRunExitCode = 0;
  TTaskList mTasks;
  // Destroyed in reverse: the pump, the window, then the services.
  std::unique_ptr<TEngineServices> mServices;
  std::unique_ptr<TMainWindow> mWindow;
  std::unique_ptr<TEventPump> mPump;
};
