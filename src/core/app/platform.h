#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app/test_harness.h"
#include "core/app/platform_impl.h"
#include "core/platform/settings/platform_config.h"

class TPlatform;
class TPlatformSettingsEffects;

// The game's main routine: runs once the engine is up, returns after quit.
using GameMainRoutine = std::function<void(TPlatform& platform, const char* commandLine)>;
// Makes the window system for a run (the backend's factory; tests pass the
// memory backend).
using WindowSystemFactory = std::function<std::unique_ptr<host::window::WindowSystem>()>;
// The same, telling why when it makes none.
using WindowSystemStarter =
    std::function<std::unique_ptr<host::window::WindowSystem>(std::string& whyNot)>;

// The one object through which the rest of the engine reaches the platform.
// Its construction is the second half of start-up: engine defaults, the
// command line's settings, "::assets/settings.xml", the data folders, the
// asset index, the game state. Reachable through GetInstance while it lives.
class TPlatform : public TPlatformConfig {
 public:
  explicit TPlatform(std::unique_ptr<TPlatformImpl> impl);
  ~TPlatform();
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;

  static TPlatform* GetInstance();

  TPlatformImpl& Impl() { return *mImpl; }
  void CreateMainWindow() { mImpl->CreateMainWindow(); }
  void GetEvent(TPlatformEvent& event) { mImpl->GetEvent(event); }
  std::uint32_t GetTime() const { return mImpl->GetTime(); }
  bool IsActive() { return mImpl->IsActive(); }
  bool IsFullScreen() { return mImpl->IsFullScreen(); }
  bool SetFullScreen(bool fullScreen) { return mImpl->SetFullScreen(fullScreen); }
  void SetWindowTitle(const TString& text) { mImpl->SetWindowTitle(text.CStr()); }
  bool StringToClipboard(const TString& text) { return mImpl->SetClipboardText(text.CStr()); }
  TString GetClipboardText() { return TString(mImpl->GetClipboardText().c_str()); }
  void OpenURL(const char* address) { mImpl->OpenURL(address != nullptr ? address : ""); }
  void Exit(int exitCode) { mImpl->Exit(exitCode); }
  void ShowCursor(bool visible) { mImpl->ShowCursor(visible); }
  // The cursor image with its hot spot; `second` for the second cursor
  // (null there goes back to the normal one, null for the normal cursor
  // shows the built-in image).
  void SetCursor(std::shared_ptr<TTexture> texture, std::int32_t hotX, std::int32_t hotY, bool second) {
    mImpl->SetCursor(std::move(texture), hotX, hotY, second);
  }
  TTaskList* GetTaskList() { return &mImpl->Tasks(); }
  // The task lists own what is added; removing hands the task back (null when
  // it was not listed).
  TTask* AddTask(std::unique_ptr<TTask> task) { return mImpl->Tasks().Add(std::move(task)); }
  std::unique_ptr<TTask> RemoveTask(TTask* task) { return mImpl->Tasks().Remove(task); }
  TTask* AddRestoreTask(std::unique_ptr<TTask> task) { return mRestoreTasks.Add(std::move(task)); }
  std::unique_ptr<TTask> RemoveRestoreTask(TTask* task) { return mRestoreTasks.Remove(task); }
  std::uint32_t GetRandom() { return mImpl->Random().Next(); }

  // Makes the renderer (the display opens later, with SetDisplay).
  void StartRenderer() { mImpl->StartRenderer(mRestoreTasks); }
  // Null before StartRenderer.
  TRenderer* GetRenderer() { return mImpl->Renderer(); }
  // Opens the display at the size and mode: the window manager's screen
  // window is made (once) at that size, the display is set, and the
  // renderer's top viewport becomes the whole display.
  void SetDisplay(std::uint32_t width, std::uint32_t height, bool fullScreen);
  void GetDisplayMode(std::uint32_t& width, std::uint32_t& height, bool& fullScreen) {
    mImpl->GetDisplayMode(width, height, fullScreen);
  }
  bool GetViewportScale(float* scale) { return mImpl->GetViewportScale(scale); }
  TStringTable* GetStringTable() { return &mImpl->StringTable(); }
  // Runs the restore tasks once (after the display and the assets are back).
  void RunRestoreTasks() { mRestoreTasks.Run(TTaskPass::kOrdinary); }
  // The tasks run after a display reset, for those that keep their own.
  TTaskList& GetRestoreTasks() { return mRestoreTasks; }

 private:
  std::unique_ptr<TPlatformImpl> mImpl;
  TTaskList mRestoreTasks;
  // What "vsync" and "viewportscale" do while this platform lives.
  std::unique_ptr<TPlatformSettingsEffects> mSettingsEffects;
};

// The engine's entry: brings the engine up, runs the game's main routine
// and takes the engine down. A second copy of an installation (unless
// multiple copies are allowed, as "--multiple" and "-wnd=" do) asks the
// first to raise its window and ends the process with 0; a "-wnd=" that
// names no window ends it with -1. Answers the process's exit code.
// Before anything else an optional test harness is looked for at
// `testHarnessPaths` (the installation's, unless a test names its own); it
// may replace the command line and hears when the game has quit.
// A "-wd=" folder that cannot be entered, or no window system, and the game
// does not start: before any device is made, the reason goes to the log and
// standard error, and the exit code is 1. A run that failed as it went
// (TPlatformImpl::SetFailedRunExitCode) ends with the code it set.
int PlatformMain(const std::string& commandLine, const GameMainRoutine& gameMain,
                 bool allowMultiple, const WindowSystemStarter& windowSystems,
                 const std::vector<std::string>& testHarnessPaths = TTestHarness::InstallationPaths());
int PlatformMain(const std::string& commandLine, const GameMainRoutine& gameMain,
                 bool allowMultiple, const WindowSystemFactory& windowSystems,
                 const std::vector<std::string>& testHarnessPaths = TTestHarness::InstallationPaths());
