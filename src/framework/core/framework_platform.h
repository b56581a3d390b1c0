#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/platform/tasks/task_list.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_binding.h"

// What the framework core asks of the platform it runs on: its task list and
// time, the display, the cursor, the window title and the end of the program.
// The application shell implements it over its devices; tests record calls.
class IFrameworkPlatform {
 public:
  struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
  };

  virtual ~IFrameworkPlatform() = default;

  // The task list that timed tasks of the framework join.
  virtual TTaskList& GetTaskList() = 0;
  // Milliseconds of platform time.
  virtual uint32_t GetTime() = 0;
  // Ends the main loop with the exit code (posts the quit event).
  virtual void Exit(int32_t code) = 0;
  virtual DisplayMode GetDisplayMode() = 0;
  // Sets the display mode (and sizes the viewport and the root window).
  virtual void SetDisplay(int32_t width, int32_t height, bool fullScreen) = 0;
  // Shows or hides the system cursor over the game window.
  virtual void ShowCursor(bool show) = 0;
  virtual void SetWindowTitle(const TString& title) = 0;
  // Makes the named image the normal cursor; false when it cannot be loaded.
  virtual bool SetCursor(const TString& imageName, const VPoint& hotSpot) = 0;
  // Switches the renderer's debug overlay.
  virtual void ToggleDebugOverlay() = 0;

  // The services below have plain defaults, so a host that lacks a device
  // still works: the display mode's flag, a switch through SetDisplay, no
  // sound, no string files, no window script.

  virtual bool IsFullScreen() { return GetDisplayMode().fullScreen; }
  // Switches between window and full screen; false when the switch failed.
  virtual bool SetFullScreen(bool fullScreen) {
    const DisplayMode mode = GetDisplayMode();
    SetDisplay(mode.width, mode.height, fullScreen);
    return IsFullScreen() == fullScreen;
  }
  // Sets the volume (0 to 1) of a sound group (1000 effects and voice, 1001
  // music), or the master volume.
  virtual void SetSoundGroupVolume(int32_t group, float level) { (void)group, (void)level; }
  virtual void SetMasterVolume(float level) { (void)level; }
  // Reloads the string table from the file (and the extra string files of
  // the user and common folders) and tells the window toolkit.
  virtual void LoadStrings(const TString& file) { (void)file; }
  // Whether the game window is the foreground window (always, without one).
  virtual bool IsActive() { return true; }
  // The system clipboard as UTF-8 text (empty, and false on a write, where
  // there is none).
  virtual bool SetClipboardText(const TString& text) {
    (void)text;
    return false;
  }
  virtual TString GetClipboardText() { return TString(); }
};

// The string table as the framework core reads it.
class IStringTable {
 public:
  virtual ~IStringTable() = default;
  // The text of a label (what the table answers for a missing one).
  virtual TString GetString(const TString& label) = 0;
  // The label's text with the arguments substituted.
  virtual TString Expand(const TString& label, const std::vector<TString>& arguments) = 0;
};

// The scene manager as the core object uses it: the main script (whose state
// is the main Lua state), its share of every event, and its command queue.
class IMainSceneManager {
 public:
  virtual ~IMainSceneManager() = default;
  // The main script, created (running "scripts/scenemanager.lua") on first use.
  virtual std::shared_ptr<class VScript> GetScript() = 0;
  virtual bool HandleMessage(const struct TPlatformEvent& event) = 0;
  // Queues a script file to run from the command loop; false when the main
  // script has no working command loop to run it (it failed to load).
  virtual bool RunScript(const TString& name) = 0;
  // As RunScript; `failed` is called once if the script ends in an error
  // (after the error was reported), on a later event at the latest.
  virtual bool RunScriptWatched(const TString& name, std::function<void()> failed) {
    (void)failed;
    return RunScript(name);
  }
  // Queues Lua source as the body of a function that the command loop runs
  // ("gCommandQueue" of the main state); false when it does not compile.
  virtual bool QueueCommand(const TString& text) = 0;
  // Makes the shown texts look their labels up again.
  virtual void ResetLabels() {}
};
