/*
 * Finds switches in the raw command line by substring search. FindSwitch first asks
 * FindWorkingFolder for the span of the folder text, then skips matches that begin inside it.
 */
#include "core/platform/settings/command_line_switch.h"

namespace {
constexpr std::string_view kWorkingFolderSwitch = "-wd=";
}  // namespace

WorkingFolderSpan FindWorkingFolder(std::string_view commandLine) {
  const std::size_t at = commandLine.find(kWorkingFolderSwitch);
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + kWorkingFolderSwitch.size();
  std::size_t end = std::string_view::npos;
  // For -wd="a b" the folder begins at 4 and ends at 9, both quotes included.
  if (begin < commandLine.size() && commandLine[begin] == '"') {
    end = commandLine.find('"', begin + 1);
    if (end != std::string_view::npos) ++end;  // the closing quote belongs to it
  } else {
    end = commandLine.find(' ', begin);
  }
  return {begin, end == std::string_view::npos ? commandLine.size() : end};
}

std::size_t FindSwitch(std::string_view commandLine, std::string_view name) {
  const WorkingFolderSpan folder = FindWorkingFolder(commandLine);
  // Without a folder switch `begin` is npos, so the first match is returned.
  for (std::size_t at = commandLine.find(name); at != std::string_view::npos;
       at = commandLine.find(name, at + 1)) {
    const bool inFolder =
        folder.begin != std::string_view::npos && at >= folder.begin && at < folder.end;
    if (!inFolder) return at;
  }
  return std::string_view::npos;
}
