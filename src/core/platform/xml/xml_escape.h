#pragma once

#include <cstddef>
#include <string_view>

#include "core/platform/text/string.h"

// The character forms of XML text: the five named entities ("&amp;", "&lt;",
// "&gt;", "&quot;", "&apos;") and decimal byte references ("&#233;").

// Escapes a text for writing: the five special characters become their
// entities, every byte below 32 or above 127 a decimal reference of its own
// (so each byte of a multi-byte UTF-8 character is written separately).
TString XmlEscape(const char* text);

// Decodes entities and byte references in the first `length` bytes of
// `bytes`, in place. A reference "&#n;" becomes the byte n & 0xFF (the number
// read as atoi reads it, so "&#x41;" gives 0); "&#" without a later ";" stays
// as it is. A NUL is stored after the result. Returns the new length;
// `entityAtStart` (when given) tells whether an entity stood at position 0.
size_t XmlUnescapeBytes(char* bytes, size_t length, bool* entityAtStart);

// The same on a string: decodes its first `length` bytes (at most its
// length) and sets `length` to the decoded length.
void XmlUnescape(TString& text, int& length, bool* entityAtStart = nullptr);

// How XmlUnescapeBytes takes the "&" at `at` of a token's bytes.
struct XmlAmpersand {
  enum class Kind {
    kEntity,          // one of the five named entities
    kByteReference,   // "&#n;", n a decimal number from 1 to 255: the byte n
    kOtherReference,  // any other "&#" with a ";" later in the token (a
                      // hexadecimal one, 0, a number above 255, letters
                      // before the ";"): the byte of the leading decimal
                      // number's low 8 bits, all up to the ";" taken
    kPlain,           // an "&" that stays as written
  };
  Kind kind;
  size_t end;  // just past what it takes
  char byte;   // what it gives
};

// Reads the "&"s of one token's bytes as XmlUnescapeBytes takes them.
class XmlAmpersandReader {
 public:
  explicit XmlAmpersandReader(std::string_view bytes);
  // How the "&" at `at` is taken.
  XmlAmpersand At(size_t at) const;

 private:
  std::string_view mBytes;
  // Where the last ";" stands (npos for none): a "&#" after it has no ";" to
  // end it and stays as written, known without searching the rest of the
  // bytes again for each "&#" of a long run.
  size_t mLastSemicolon;
};
