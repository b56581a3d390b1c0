#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The switches start-up reads from the command line: case-sensitive, each
// found as an argument that begins with it (FindSwitch), never inside
// another argument's value.
bool HasSwitch(std::string_view commandLine, std::string_view name);

// "-wnd=": the hexadecimal number right after it (0 when there is none or it
// does not read as one).
std::uint64_t ReadHostWindowSwitch(std::string_view commandLine);

// "-wd=": the folder after it; in double quotes up to the closing quote,
// otherwise up to the first blank. Empty when the switch is absent.
std::string ReadWorkingFolderSwitch(std::string_view commandLine);

// The arguments joined by blanks, as the switches above read them: an
// argument holding a blank is quoted, a switch with a value ("-wd=/my game",
// "options=title=My Game&vsync=1") around its value alone (-wd="/my game"),
// so that the value is read whole; an argument that holds a double quote
// of its own is taken as written.
std::string JoinArguments(int argc, const char* const* argv);

// Whether the arguments ask for the usage: "--help" or "-h" among them.
bool AsksForUsage(int argc, const char* const* argv);

// The program's usage line, for `program` (the name it was started by,
// without its folder).
std::string UsageLine(std::string_view program);
