#pragma once

#include <cstddef>
#include <string_view>

// Where a switch of the command line begins: the first argument that begins
// with `name` (at the start of the text, or after a blank that is not inside
// double quotes), so that a switch is never found inside another argument's
// value ("-wd=/games-wnd=1/game" holds no "-wnd="); npos when no argument
// begins with it. The arguments a program is started with come joined by
// blanks, each holding a blank quoted (JoinArguments), so every argument
// begins where this looks.
std::size_t FindSwitch(std::string_view commandLine, std::string_view name);
