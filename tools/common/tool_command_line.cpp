#include "tool_command_line.h"

#include <string>

#include "tool_failure_end.h"

namespace tool_command_line {
namespace {
std::string gProgramName = "tool";

bool IsHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h";
}

bool IsOption(std::string_view argument) {
  // A lone "-" names standard input or output, as usual.
  return argument.size() > 1 && argument.front() == '-';
}

bool IsKnownOption(const ToolDescription& tool, std::string_view argument) {
  for (std::string_view option : tool.options) {
    if (argument.substr(0, option.size()) == option) return true;
  }
  return false;
}

int Refuse(const ToolDescription& tool, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", gProgramName.c_str(), reason.c_str());
  PrintUsage(tool, stderr);
  return 2;
}
}  // namespace

void PrintUsage(const ToolDescription& tool, std::FILE* to) {
  std::fprintf(to, "usage: %.*s %.*s\n%.*s", static_cast<int>(tool.name.size()), tool.name.data(),
               static_cast<int>(tool.synopsis.size()), tool.synopsis.data(),
               static_cast<int>(tool.purpose.size()), tool.purpose.data());
}

std::optional<int> Check(const ToolDescription& tool, int argc, char** argv) {
  gProgramName = std::string(tool.name);
  // Memory that runs out, an uncaught exception or a standard output that
  // cannot be written ends the program with 1 and words, not an abort or a
  // signal.
  tool_failure_end::Install(tool.name);
  int operands = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (IsHelp(argument)) {
      PrintUsage(tool, stdout);
      return 0;
    }
    if (IsOption(argument)) {
      if (!IsKnownOption(tool, argument)) return Refuse(tool, "unknown option '" + std::string(argument) + "'");
      continue;
    }
    ++operands;
  }
  if (operands < tool.minOperands) return Refuse(tool, "too few arguments");
  if (operands > tool.maxOperands) return Refuse(tool, "too many arguments");
  return std::nullopt;
}

const char* ProgramName() {
  return gProgramName.c_str();
}

}  // namespace tool_command_line
