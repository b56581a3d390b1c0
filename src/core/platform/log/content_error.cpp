#include "core/platform/log/content_error.h"

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/platform/log/log.h"

namespace {

std::mutex gReportedMutex;
std::set<std::string> gReported;

// Where Lua's "<chunk>:<line>:" prefix ends: the position of the colon
// after the line number, or npos. The chunk name itself may hold colons
// (a drive or a text chunk), so the last ":<digits>:" before the reason
// on the first line counts.
size_t LuaPositionEnd(std::string_view text, size_t& nameEnd) {
  const size_t lineEnd = std::min(text.find('\n'), text.size());
  size_t found = std::string_view::npos;
  for (size_t colon = text.find(':'); colon < lineEnd; colon = text.find(':', colon + 1)) {
    size_t digits = colon + 1;
    while (digits < lineEnd && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > colon + 1 && digits < lineEnd && text[digits] == ':') {
      nameEnd = colon;
      found = digits;
      break;
    }
  }
  return found;
}

}  // namespace

bool ReportContentError(const TString& file, int line, int column, const TString& reason) {
  TString text = file.IsEmpty() ? TString("(unknown file)") : file;
  if (line > 0) {
    text += TString::Format(":%d", line);
    if (column > 0) text += TString::Format(":%d", column);
  }
  text += ": ";
  text += reason;
  {
    std::lock_guard lock(gReportedMutex);
    if (!gReported.insert(std::string(text.CStr(), text.Length())).second) return false;
  }
  LogError("%s", text.CStr());
  return true;
}

bool ReportLuaError(const TString& message, const TString& file) {
  // One line for the player: a stack trace the handler added stays out.
  std::string_view text(message.CStr(), message.Length());
  text = text.substr(0, text.find("\nstack trace:"));
  size_t nameEnd = 0;
  const size_t end = LuaPositionEnd(text, nameEnd);
  if (end == std::string_view::npos)
    return ReportContentError(file, 0, 0, TString(text.data(), static_cast<int>(text.size())));
  const TString chunk(text.data(), static_cast<int>(nameEnd));
  const int line = std::stoi(std::string(text.substr(nameEnd + 1, end - nameEnd - 1)));
  size_t reason = end + 1;
  if (reason < text.size() && text[reason] == ' ') ++reason;
  return ReportContentError(chunk, line, 0,
                            TString(text.data() + reason, static_cast<int>(text.size() - reason)));
}

void ForgetContentErrors() {
  std::lock_guard lock(gReportedMutex);
  gReported.clear();
}
