#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The switches start-up reads from the command line: plain, case-sensitive
// substring searches anywhere in the text.
bool HasSwitch(std::string_view commandLine, std::string_view name);

// "-wnd=": the hexadecimal number right after it (0 when there is none or it
// does not read as one).
std::uint64_t ReadHostWindowSwitch(std::string_view commandLine);

// "-wd=": the folder after it; in double quotes up to the closing quote,
// otherwise up to the first blank. Empty when the switch is absent.
std::string ReadWorkingFolderSwitch(std::string_view commandLine);

// The arguments joined by blanks; an argument holding a blank is quoted.
std::string JoinArguments(int argc, const char* const* argv);
