#include "core/platform/xml/xml_escape.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Entity {
  std::string_view name;  // the text after "&"
  char character;
};

constexpr Entity kEntities[] = {
    {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''},
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number at `text` as atoi reads it (leading white space, a sign,
// digits), saturated at the int range. Stops at `end`.
int ReadDecimal(const char* text, const char* end) {
  while (text < end && IsSpace(*text)) ++text;
  bool negative = false;
  if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
  long long value = 0;
  while (text < end && *text >= '0' && *text <= '9') {
    value = value * 10 + (*text++ - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

TString XmlEscape(const char* text) {
  if (text == nullptr) return TString("");
  const size_t length = std::strlen(text);
  std::string out;
  out.reserve(2 * length);
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const Entity* entity = nullptr;
    for (const Entity& e : kEntities) {
      if (e.character == text[i]) entity = &e;
    }
    if (entity != nullptr) {
      out += '&';
      out += entity->name;
    } else if (byte < 32 || byte > 127) {
      out += "&#";
      out += std::to_string(byte);
      out += ';';
    } else {
      out += text[i];
    }
  }
  return TString(out.data(), static_cast<int>(out.size()));
}

size_t XmlUnescapeBytes(char* bytes, size_t length, bool* entityAtStart) {
  if (entityAtStart != nullptr) *entityAtStart = false;
  // The bytes from `read` on are still as given: the result is written
  // behind them.
  const XmlAmpersandReader ampersands(std::string_view(bytes, length));
  size_t write = 0;
  for (size_t read = 0; read < length;) {
    if (bytes[read] == '&') {
      const XmlAmpersand taken = ampersands.At(read);
      if (taken.kind != XmlAmpersand::Kind::kPlain) {
        if (read == 0 && entityAtStart != nullptr) *entityAtStart = true;
        bytes[write++] = taken.byte;
        read = taken.end;
        continue;
      }
    }
    bytes[write++] = bytes[read++];
  }
  bytes[write] = '\0';
  return write;
}

void XmlUnescape(TString& text, int& length, bool* entityAtStart) {
  size_t count = length < 0 ? 0 : static_cast<size_t>(length);
  if (count > text.Length()) count = text.Length();
  std::string buffer(text.CStr(), count);
  const size_t decoded = XmlUnescapeBytes(buffer.data(), count, entityAtStart);
  if (decoded != text.Length()) text = TString(buffer.data(), static_cast<int>(decoded));
  length = static_cast<int>(decoded);
}

XmlAmpersandReader::XmlAmpersandReader(std::string_view bytes)
    : mBytes(bytes), mLastSemicolon(bytes.rfind(';')) {}

XmlAmpersand XmlAmpersandReader::At(size_t at) const {
  const std::string_view bytes = mBytes;
  const char* data = bytes.data();
  if (at + 1 < bytes.size() && bytes[at + 1] == '#') {
    if (mLastSemicolon == std::string_view::npos || mLastSemicolon < at + 2)
      return {XmlAmpersand::Kind::kPlain, at + 1, '&'};
    const size_t semicolon = bytes.find(';', at + 2);
    const int value = ReadDecimal(data + at + 2, data + bytes.size());
    const std::string_view digits = bytes.substr(at + 2, semicolon - at - 2);
    bool plain = !digits.empty();
    for (const char d : digits) plain = plain && d >= '0' && d <= '9';
    plain = plain && value >= 1 && value <= 255;
    return {plain ? XmlAmpersand::Kind::kByteReference : XmlAmpersand::Kind::kOtherReference,
            semicolon + 1, static_cast<char>(value & 0xFF)};
  }
  const std::string_view rest = bytes.substr(at + 1);
  for (const Entity& e : kEntities)
    if (rest.substr(0, e.name.size()) == e.name)
      return {XmlAmpersand::Kind::kEntity, at + 1 + e.name.size(), e.character};
  return {XmlAmpersand::Kind::kPlain, at + 1, '&'};
}
