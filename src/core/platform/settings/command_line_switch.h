#pragma once

#include <cstddef>
#include <string_view>

// Where the text of the "-wd=" folder lies in the command line: from just
// after the first "-wd=", up to and with the closing double quote when it
// begins with one (to the end of the text when none closes it), otherwise up
// to the first blank. `begin` is npos when the switch is absent.
struct WorkingFolderSpan {
  std::size_t begin = std::string_view::npos;
  std::size_t end = std::string_view::npos;
};
WorkingFolderSpan FindWorkingFolder(std::string_view commandLine);

// Where a switch of the command line begins: a plain, case-sensitive search
// for `name` anywhere in the whole text ("-options=a=1" and "/options=a=1"
// hold "options="), leaving out only the text of the "-wd=" folder, so that
// a game folder named "/games--multiple" turns on nothing. npos when the
// switch is absent.
std::size_t FindSwitch(std::string_view commandLine, std::string_view name);
