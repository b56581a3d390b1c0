#pragma once

#include <functional>

namespace host::os {

// Called with the exit code instead of ending the process. A hook that wants
// to stop the exit (tests) throws; when it returns, the process ends anyway.
using ExitHook = std::function<void(int exitCode)>;

// Installs the hook (an empty one restores plain exiting); returns the old one.
ExitHook SetExitHook(ExitHook hook);

// Ends the process with the code, through the hook when one is installed.
[[noreturn]] void ExitProcess(int exitCode);

}  // namespace host::os
