#pragma once

#include <string>
#include <string_view>

#include "host/os/thread_starter.h"

namespace host::os {

// True for an address that starts with "http://" or "https://" (any letter
// case) and holds no control characters.
bool IsWebAddress(std::string_view address);

// The program that opens web addresses in the user's browser.
inline constexpr const char* kDefaultUrlLauncher = "xdg-open";

// Opens a web address in the user's browser: the program (searched on PATH;
// kDefaultUrlLauncher when empty) is started with the address as its one argument,
// without a shell. Other addresses are refused. True when the program started.
// A thread (started through `start`) collects the program when it ends;
// when the system refuses that thread, the program is collected by a later
// call instead, and `reaperRefusal` (when given) says why.
bool OpenUrl(const std::string& address, const std::string& program = {},
             const ThreadStarter& start = {}, std::string* reaperRefusal = nullptr);

}  // namespace host::os
