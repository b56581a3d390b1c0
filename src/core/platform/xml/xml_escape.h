#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/platform/text/string.h"

// The character forms of XML text: the five named entities ("&amp;", "&lt;",
// "&gt;", "&quot;", "&apos;") and character references ("&#233;", "&#xE9;").

// Escapes a text for writing: the five special characters become their
// entities, every byte below 32 or above 127 a decimal reference of its own
// (so each byte of a multi-byte UTF-8 character is written separately).
TString XmlEscape(const char* text);
// The same, appended to `out`.
void XmlEscapeAppend(std::string& out, std::string_view text);

// Decodes entities and character references in the first `length` bytes of
// `bytes`, in place. A decimal reference to 1 to 255 ("&#233;") is that one
// byte, so that each byte XmlEscape wrote comes back as it was; a
// hexadecimal one ("&#xE9;") too. A reference to a number above 255
// ("&#8364;") is that character in UTF-8; one to 0 or to no character
// gives nothing. An "&" that begins no entity or reference (a reference
// needs its digits and then ";") stays as it is. A NUL is stored after the
// result. Returns the new length; `entityAtStart` (when given) tells
// whether an entity stood at position 0.
size_t XmlUnescapeBytes(char* bytes, size_t length, bool* entityAtStart);

// The same on a string: decodes its first `length` bytes (at most its
// length) and sets `length` to the decoded length.
void XmlUnescape(TString& text, int& length, bool* entityAtStart = nullptr);

// How XmlUnescapeBytes takes the "&" at `at` of a token's bytes.
struct XmlAmpersand {
  enum class Kind {
    kEntity,          // one of the five named entities
    kByteReference,   // "&#n;", n a decimal number from 1 to 255: the byte n
    kOtherReference,  // a hexadecimal reference, or one above 255: its
                      // byte or its character
    kNoCharacter,     // a reference to 0 or to no character: nothing
    kPlain,           // an "&" that stays as written
  };
  Kind kind;
  size_t end;     // just past what it takes
  char bytes[4];  // what it gives
  int count;      // how many of them
};

// Reads the "&"s of one token's bytes as XmlUnescapeBytes takes them.
class XmlAmpersandReader {
 public:
  explicit XmlAmpersandReader(std::string_view bytes) : mBytes(bytes) {}
  // How the "&" at `at` is taken.
  XmlAmpersand At(size_t at) const;

 private:
  std::string_view mBytes;
};
