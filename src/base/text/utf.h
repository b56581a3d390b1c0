#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The UTF-8 and UTF-16 encodings of Unicode code points.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length of the well-formed UTF-8 sequence at `bytes` (1 to 4) with its code
// point in `out`, or 0 when the bytes there do not start one: overlong forms,
// surrogates, values above U+10FFFF and sequences cut short are malformed.
// Reads no further than the first byte that breaks the sequence, so a NUL
// terminator is never passed.
int DecodeUtf8(const unsigned char* bytes, char32_t& out);

// Appends the UTF-8 form of a code point up to U+10FFFF (a surrogate value is
// written as its three bytes like any other).
void AppendUtf8(std::string& out, char32_t c);

// Writes a code point up to U+10FFFF as one UTF-16 unit, or as a surrogate
// pair above U+FFFF; answers the number of units written.
int EncodeUtf16(char32_t c, char16_t* out);

// What a UTF-16 to UTF-8 conversion makes of a surrogate without its partner.
enum class UnpairedSurrogate {
  kReplace,  // U+FFFD in its place
  kEncode,   // its own three-byte form
};

// The UTF-8 form of UTF-16 text; a high surrogate followed by a low one is
// one character.
std::string Utf16ToUtf8(std::u16string_view text, UnpairedSurrogate unpaired);

// Where a byte of a text is: its line and column, both counted from 1.
struct TextPlace {
  int line = 1;
  int column = 1;
};

// The place of byte `offset` of a UTF-8 text (an offset past the end is the
// end). Columns count characters: the continuation bytes of a sequence add
// none, and every other byte, a malformed one too, adds one. A UTF-8
// byte-order mark at the start takes no column. Every report of a place in
// a content file counts this way.
TextPlace PlaceInUtf8Text(std::string_view text, size_t offset);

// The same places for many offsets of one text, in any order, each found
// in time independent of the length of its line: the characters before
// every kBlockBytes-th byte are counted once, so a text written on one line
// costs no more than one of many lines. From byte `singleBytesFrom` on
// (when given), every byte is one character: a text whose declaration
// names a single-byte encoding (ISO-8859-1, windows-1252) from there. The
// text must outlive it.
class Utf8TextPlaces {
 public:
  explicit Utf8TextPlaces(std::string_view text, size_t singleBytesFrom = std::string_view::npos);
  TextPlace At(size_t offset) const;

 private:
  static constexpr size_t kBlockBytes = 128;

  // Whether byte `i` begins a character.
  bool BeginsCharacterAt(size_t i) const;
  // The characters (bytes that are not UTF-8 continuation bytes, and every
  // byte of the single-byte part) of the text before byte `offset`.
  size_t CharactersBefore(size_t offset) const;

  std::string_view mText;
  size_t mSingleBytesFrom;
  std::vector<size_t> mLineStarts;
  // The characters before byte i * kBlockBytes, for each i.
  std::vector<size_t> mCharactersBeforeBlock;
};

}  // namespace base
