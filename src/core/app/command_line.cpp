#include "core/app/command_line.h"

#include <cctype>

#include "core/platform/settings/command_line_switch.h"

namespace {
constexpr std::string_view kWorkingFolderSwitch = "-wd=";

// Whether `arg` is a "-wd=" argument whose folder no command line can name
// (UnnameableFolder).
bool NamesUnnameableFolder(std::string_view arg) {
  if (arg.substr(0, kWorkingFolderSwitch.size()) != kWorkingFolderSwitch) return false;
  const std::string_view folder = arg.substr(kWorkingFolderSwitch.size());
  // Without a quote it is quoted when it holds a blank.
  if (folder.find('"') == std::string_view::npos) return false;
  // Quoted by the argument itself, it is read as written; a quote that
  // nothing closes would take in the arguments after it.
  if (folder.front() == '"') return folder.find('"', 1) == std::string_view::npos;
  // Read as it stands, it ends at its first blank.
  return folder.find(' ') != std::string_view::npos;
}
}  // namespace

bool HasSwitch(std::string_view commandLine, std::string_view name) {
  return FindSwitch(commandLine, name) != std::string_view::npos;
}

std::uint64_t ReadHostWindowSwitch(std::string_view commandLine) {
  const auto at = FindSwitch(commandLine, "-wnd=");
  if (at == std::string_view::npos) return 0;
  std::uint64_t value = 0;
  int digits = 0;
  for (std::size_t i = at + 5; i < commandLine.size() && digits < 16; ++i, ++digits) {
    const char c = commandLine[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) break;
    value = value * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(c) - 'a' + 10);
  }
  return value;
}

std::string ReadWorkingFolderSwitch(std::string_view commandLine) {
  const WorkingFolderSpan span = FindWorkingFolder(commandLine);
  if (span.begin == std::string_view::npos) return {};
  std::string_view folder = commandLine.substr(span.begin, span.end - span.begin);
  if (!folder.empty() && folder.front() == '"') {
    folder.remove_prefix(1);
    if (!folder.empty() && folder.back() == '"') folder.remove_suffix(1);
  }
  return std::string(folder);
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) text += ' ';
    const std::string_view arg(argv[i]);
    if (NamesUnnameableFolder(arg)) {
      text += kWorkingFolderSwitch;
      text += "\"\"";
      continue;
    }
    if (arg.find_first_of(" \t") == std::string_view::npos ||
        arg.find('"') != std::string_view::npos) {
      text += arg;
      continue;
    }
    // A switch's value is quoted right after its "=", where its reader
    // looks for the quote.
    const std::size_t equals = arg.find('=');
    const std::size_t valueStart = equals == std::string_view::npos ? 0 : equals + 1;
    text += arg.substr(0, valueStart);
    text += '"';
    text += arg.substr(valueStart);
    text += '"';
  }
  return text;
}

std::string UnnameableFolder(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (NamesUnnameableFolder(arg)) return std::string(arg.substr(kWorkingFolderSwitch.size()));
  }
  return {};
}

bool AsksForUsage(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string UsageLine(std::string_view program) {
  return "usage: " + std::string(program) +
         " [-wd=<game folder>] [--multiple] [options=<key>=<value>&...] [-url=<address>] "
         "[-wnd=<window> [-qrb|-morva|-kix]]";
}
