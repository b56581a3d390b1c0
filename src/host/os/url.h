#pragma once

#include <string>
#include <string_view>

namespace host::os {

// True for an address that starts with "http://" or "https://" (any letter
// case) and holds no control characters.
bool IsWebAddress(std::string_view address);

// The program that opens web addresses in the user's browser.
inline constexpr const char* kDefaultUrlLauncher = "xdg-open";

// Opens a web address in the user's browser: the program (searched on PATH;
// kDefaultUrlLauncher when empty) is started with the address as its one argument,
// without a shell. Other addresses are refused. True when the program started.
bool OpenUrl(const std::string& address, const std::string& program = {});

}  // namespace host::os
