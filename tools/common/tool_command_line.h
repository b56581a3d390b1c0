#pragma once
// The command line of a developer program: what it says of itself for
// --help, and the refusal of a call it cannot serve, so that no program
// takes "--help" or a misspelt option for the name of a file to write.

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace tool_command_line {

// What a program is and how it is called.
struct ToolDescription {
  std::string_view name;      // the program's name, as messages begin with it
  std::string_view synopsis;  // the arguments after the name, e.g. "<folder> <pack.lvp>"
  std::string_view purpose;   // what it does, one or more lines ending in '\n'
  int minOperands = 0;        // arguments that are not options
  int maxOperands = 0;
  // Options the program reads itself, by their leading text ("--embed",
  // "--memory-limit="); any other argument beginning with '-' is refused.
  std::vector<std::string_view> options = {};
};

// Checks argv against the description (and readies the program: a limit on
// file sizes then fails a write instead of ending the program, and any
// other failure ends it as tool_failure_end says). Answers nothing when the program
// goes on; otherwise the exit status it ends with: 0 after "--help" or "-h"
// (the usage on standard output), 2 after a call it cannot serve (the
// reason and the usage on standard error). Either way nothing was written.
std::optional<int> Check(const ToolDescription& tool, int argc, char** argv);

// Writes "usage: <name> <synopsis>" and the purpose.
void PrintUsage(const ToolDescription& tool, std::FILE* to);

// The name of the program that called Check last ("tool" before any), for
// messages of code that several programs share.
const char* ProgramName();

}  // namespace tool_command_line
