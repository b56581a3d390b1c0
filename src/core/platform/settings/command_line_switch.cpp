#include "core/platform/settings/command_line_switch.h"

std::size_t FindSwitch(std::string_view commandLine, std::string_view name) {
  bool quoted = false;
  bool argumentStart = true;
  for (std::size_t at = 0; at < commandLine.size(); ++at) {
    if (argumentStart && commandLine.substr(at, name.size()) == name) return at;
    const char c = commandLine[at];
    if (c == '"') quoted = !quoted;
    argumentStart = !quoted && (c == ' ' || c == '\t');
  }
  return std::string_view::npos;
}
