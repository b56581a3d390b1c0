/*
 * Escapes text for XML and decodes references again, with one entity table serving both
 * directions. Escaping goes byte by byte, so a character of several UTF-8 bytes becomes several
 * decimal references. For decoding, XmlAmpersandReader::At judges what stands at one "&", and
 * XmlUnescapeBytes writes what it gives over the same buffer; XmlUnescape does this on a copy of a
 * TString.
 */
#include "core/platform/xml/xml_escape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text/utf.h"

namespace {

struct Entity {
  std::string_view name;  // the text after "&"
  char character;
};

constexpr Entity kEntities[] = {
    {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''},
};

// Above the largest code point: a number that names no character.
constexpr uint32_t kBeyondUnicode = 0x110000;

int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TString XmlEscape(const char* text) {
  if (text == nullptr) return TString("");
  std::string out;
  XmlEscapeAppend(out, text);
  return TString(out.data(), static_cast<int>(out.size()));
}

void XmlEscapeAppend(std::string& out, std::string_view text) {
  out.reserve(out.size() + 2 * text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const Entity* entity = nullptr;
    for (const Entity& e : kEntities) {
      if (e.character == c) entity = &e;
    }
    if (entity != nullptr) {
      out += '&';
      out += entity->name;
    } else if (byte < 32 || byte > 127) {
      // The number is the byte's, not the character's: 0xC3 0xA9 is written as &#195;&#169;, and
      // decoding gives the same two bytes back.
      out += "&#";
      out += std::to_string(byte);
      out += ';';
    } else {
      out += c;
    }
  }
}

// The buffer needs room for length + 1 bytes: when nothing gets shorter, the closing zero lands at
// bytes[length].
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
        // What a reference gives is never longer than the reference.
        for (int i = 0; i < taken.count; ++i) bytes[write++] = taken.bytes[i];
        // Reading goes on behind the reference and what it gave is not looked at again, so
        // &amp;lt; becomes &lt; and not "<".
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
  // Each decoded reference shortens the text, so an equal length means that nothing changed and
  // the string can stay. A `length` below the text's own cuts the text there.
  if (decoded != text.Length()) text = TString(buffer.data(), static_cast<int>(decoded));
  length = static_cast<int>(decoded);
}

XmlAmpersand XmlAmpersandReader::At(size_t at) const {
  const std::string_view bytes = mBytes;
  // The answer for an "&" that begins no reference: the character itself, one byte long. Every
  // failed match below returns it unchanged.
  XmlAmpersand taken{XmlAmpersand::Kind::kPlain, at + 1, {'&'}, 1};
  if (at + 1 < bytes.size() && bytes[at + 1] == '#') {
    // "&#", an optional "x", digits, ";": anything else is no reference.
    size_t i = at + 2;
    const bool hexadecimal = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
    if (hexadecimal) ++i;
    const size_t digits = i;
    uint32_t value = 0;
    // Capping after each digit keeps a long number from wrapping round: &#4294967361; would
    // otherwise come out as 65, an "A".
    for (int d = 0; i < bytes.size() && (d = DigitValue(bytes[i], hexadecimal)) >= 0; ++i)
      value = std::min<uint32_t>(value * (hexadecimal ? 16 : 10) + static_cast<uint32_t>(d),
                                 kBeyondUnicode);
    if (i == digits || i >= bytes.size() || bytes[i] != ';') return taken;
    taken.end = i + 1;
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // The whole reference is still consumed, but it gives no bytes.
    if (value == 0 || value >= kBeyondUnicode || surrogate) {
      taken.kind = XmlAmpersand::Kind::kNoCharacter;
      taken.count = 0;
    } else if (value <= 0xFF) {
      // Up to 0xFF both notations give one raw byte, not UTF-8: &#233; and &#xE9; each give 0xE9.
      // Only the kind tells them apart, decimal being the form that XmlEscapeAppend writes. From
      // 256 on the result is UTF-8, so &#256; gives two bytes.
      taken.kind =
          hexadecimal ? XmlAmpersand::Kind::kOtherReference : XmlAmpersand::Kind::kByteReference;
      taken.bytes[0] = static_cast<char>(value);
    } else {
      taken.kind = XmlAmpersand::Kind::kOtherReference;
      std::string character;
      base::AppendUtf8(character, value);
      taken.count = static_cast<int>(character.size());
      std::memcpy(taken.bytes, character.data(), character.size());
    }
    return taken;
  }
  const std::string_view rest = bytes.substr(at + 1);
  for (const Entity& e : kEntities) {
    // The names include their ";", so "&amp" without one stays plain text, and so does "&AMP;",
    // since case counts.
    if (rest.substr(0, e.name.size()) == e.name) {
      taken.kind = XmlAmpersand::Kind::kEntity;
      taken.end = at + 1 + e.name.size();
      taken.bytes[0] = e.character;
      return taken;
    }
  }
  return taken;
}
