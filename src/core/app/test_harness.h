#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/os/dynamic_library.h"

namespace host::window {
class WindowSystem;
}

// The optional test-harness library (see test_harness_hook.h). Start-up makes
// one of these first, lets it load the harness, which may replace the command
// line, and after the game's main routine tells the harness's window that the
// game is quitting. The object keeps the library loaded while it lives, so it
// is destroyed after everything else start-up made.
class TTestHarness {
 public:
  // The library's name as game code knows it; looked for as "lvHarness.so".
  static constexpr const char* kLibraryName = "lvHarness.dll";

  // Where start-up looks for the library: beside the executable, then in the
  // executable's "assets" folder. Native code is loaded only from the
  // installation, never from data folders, packs or the current folder.
  static std::vector<std::string> InstallationPaths();

  // Tries the paths in order; the first library that loads and exports the
  // hook is kept and its hook is called with `commandLine`, which becomes a
  // copy of the text the hook put in its place (if it did). A missing file
  // is passed over silently; a file that fails to load is logged; a library
  // without the hook is closed again and changes nothing. Answers whether a
  // hook ran. Called once.
  bool LoadTestHarness(const std::vector<std::string>& paths, std::string& commandLine);

  // Whether a harness library is loaded.
  bool IsLoaded() const { return mLibrary.IsOpen(); }
  // The native id of the harness's window that the hook answered (0: none).
  std::uint64_t WindowId() const { return mWindowId; }

  // Posts the quit message (kQuit, wParam 0, lParam 0) to the harness's
  // window, reached as a window of another program. Nothing happens without
  // a harness window or when its id no longer names a window.
  void PostQuitToWindow(host::window::WindowSystem& windows) const;

 private:
  host::os::DynamicLibrary mLibrary;
  std::uint64_t mWindowId = 0;
};
