#include "core/platform/xml/xml_check.h"

#include <algorithm>

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsXmlName(char c) { return IsXmlBlank(c) || c == '/' || c == '>' || c == '=' || c == '<'; }

}  // namespace

size_t EndOfLastElementBefore(std::string_view text, std::string_view name, size_t offset) {
  const std::string_view head = text.substr(0, std::min(offset, text.size()));
  size_t end = 0;
  if (name.empty()) {
    // The last end tag that has its ">" before the offset, or an empty
    // element's "/>" after it.
    const size_t lastClose = head.rfind('>');
    if (lastClose == std::string_view::npos) return 0;
    const size_t at = head.rfind("</", lastClose);
    if (at != std::string_view::npos) end = head.find('>', at) + 1;
    const size_t empty = head.rfind("/>");
    if (empty != std::string_view::npos) end = std::max(end, empty + 2);
    return end;
  }
  const std::string endTag = "</" + std::string(name) + ">";
  const size_t found = head.rfind(endTag);
  if (found != std::string_view::npos) end = found + endTag.size();
  // An empty element "<name/>" (or with attributes) after the last end tag.
  // Built by appending rather than as "<" + name: GCC 12 wrongly reports the
  // insertion at the front of a string as an overlapping copy (-Wrestrict,
  // inlined from std::string::insert).
  const std::string start = std::string(1, '<').append(name);
  for (size_t at = head.find(start, end); at != std::string_view::npos;
       at = head.find(start, at + 1)) {
    const size_t close = head.find('>', at);
    if (close == std::string_view::npos) break;
    if (head[close - 1] == '/' && EndsXmlName(head[at + start.size()])) end = close + 1;
  }
  return end;
}
