#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The switches start-up reads from the command line: case-sensitive, found
// anywhere in the text but in the "-wd=" folder's own (FindSwitch).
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
// of its own is taken as written. A "-wd=" folder the text cannot name
// (UnnameableFolder) is written as no folder at all (-wd=""): the game is
// never started in a folder cut out of its name.
std::string JoinArguments(int argc, const char* const* argv);

// The first folder of a "-wd=" argument that no command line can name, as
// given: "-wd=" reads a folder up to a blank, or in double quotes up to the
// next quote, so one holding both a double quote and a blank (or beginning
// with a quote that nothing closes) cannot be read whole. Empty when every
// "-wd=" folder can be named. An argument that quotes its folder itself
// (-wd="/my game") is read as it is written.
std::string UnnameableFolder(int argc, const char* const* argv);

// Whether the arguments ask for the usage: "--help" or "-h" among them.
bool AsksForUsage(int argc, const char* const* argv);

// The program's usage line, for `program` (the name it was started by,
// without its folder).
std::string UsageLine(std::string_view program);
