#include "core/app/command_line.h"

#include <cctype>

#include "core/platform/settings/command_line_switch.h"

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
  const auto at = FindSwitch(commandLine, "-wd=");
  if (at == std::string_view::npos) return {};
  std::string_view rest = commandLine.substr(at + 4);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(rest.substr(0, rest.find(' ')));
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) text += ' ';
    const std::string_view arg(argv[i]);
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
