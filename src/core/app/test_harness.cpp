/*
 * Looks for a library that exports the harness hook, lets the hook replace the command line, and
 * keeps the window id it returns. That id later serves to post a quit message to the window.
 */
#include "core/app/test_harness.h"

#include <utility>

#include "core/app/test_harness_hook.h"
#include "core/platform/log/log.h"
#include "host/os/file_io.h"
#include "host/window/window_system.h"

std::vector<std::string> TTestHarness::InstallationPaths() {
  return host::os::InstalledLibraryPaths(kLibraryName);
}

bool TTestHarness::LoadTestHarness(const std::vector<std::string>& paths,
                                   std::string& commandLine) {
  if (IsLoaded()) return false;
  for (const std::string& path : paths) {
    if (!host::os::FileExists(path)) continue;
    host::os::DynamicLibrary library;
    if (!library.Open(path)) {
      Log("Test harness %s not loaded: %s", path.c_str(), library.LastError().c_str());
      continue;
    }
    auto hook = reinterpret_cast<TestHarnessHook>(library.Symbol(kTestHarnessHookName));
    if (hook == nullptr) continue;  // not a harness: closed with `library`

    const char* line = commandLine.c_str();
    // The hook may point `line` at its own text; a pointer left as it was means the command line
    // stands.
    mWindowId = hook(&line);
    // The hook's text may be gone once the library runs on: copy it now.
    if (line != nullptr && line != commandLine.c_str()) commandLine = std::string(line);
    // Moving the library into the member keeps it loaded, since the local one goes away with this
    // pass of the loop.
    mLibrary = std::move(library);
    return true;
  }
  return false;
}

void TTestHarness::PostQuitToWindow(host::window::WindowSystem& windows) const {
  // An id of zero stands for no window, so nothing is posted.
  if (mWindowId == 0) return;
  const host::window::WindowHandle window = windows.AttachHostWindow(mWindowId);
  if (window == host::window::WindowHandle::kNone) return;
  windows.PostMessage(window, host::window::MessageId::kQuit, 0, 0);
}
