/*
 * Converts between code points, UTF-8 and UTF-16, and turns byte offsets into lines and columns.
 * PlaceInUtf8Text scans from the start of the text at each call. Utf8TextPlaces scans when it is
 * built and then answers from two tables, the line starts and the character counts per block, so a
 * lookup is a binary search and two short counts.
 */
#include "base/text/utf.h"

#include <algorithm>

namespace base {
namespace {

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

int DecodeUtf8(const unsigned char* bytes, char32_t& out) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  int length;
  char32_t value;
  char32_t minimum;
  // C0 and C1 could start only overlong forms, and F5 upwards only values past U+10FFFF; they end
  // in the last branch with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;  // also stops at a NUL
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 gives 0, below 0x800, ED A0 80 gives the
  // surrogate D800, and F4 90 80 80 gives 0x110000. `out` is untouched on failure.
  if (value < minimum || value > 0x10FFFF || IsSurrogate(value)) return 0;
  out = value;
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int EncodeUtf16(char32_t c, char16_t* out) {
  if (c < 0x10000) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  // Leaves 20 bits, ten for each unit: U+1F600 becomes 0xF600, then D83D and DE00.
  c -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 | (c >> 10));
  out[1] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  return 2;
}

std::string Utf16ToUtf8(std::u16string_view text, UnpairedSurrogate unpaired) {
  std::string out;
  // A unit makes at most three bytes and a pair four, so this covers the longest result.
  out.reserve(3 * text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(c) && unpaired == UnpairedSurrogate::kReplace) {
      c = kReplacementCharacter;
    }
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

// Bytes of a leading byte-order mark, which is no part of the text.
size_t Utf8MarkLength(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

// Whether a byte begins a character: every byte but a UTF-8 continuation
// byte, a malformed one too.
bool BeginsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

// The columns that the bytes [from, to) of one line add.
int ColumnsBetween(std::string_view text, size_t from, size_t to) {
  int columns = 0;
  for (size_t i = from; i < to; ++i)
    if (BeginsCharacter(text[i])) ++columns;
  return columns;
}

}  // namespace

TextPlace PlaceInUtf8Text(std::string_view text, size_t offset) {
  TextPlace place;
  const size_t end = offset < text.size() ? offset : text.size();
  size_t lineStart = Utf8MarkLength(text);
  // Stops before the offset, so a "\n" belongs to the line it ends.
  for (size_t i = lineStart; i < end; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      lineStart = i + 1;
    }
  }
  place.column = 1 + ColumnsBetween(text, std::min(lineStart, end), end);
  return place;
}

Utf8TextPlaces::Utf8TextPlaces(std::string_view text, size_t singleBytesFrom)
    : mText(text), mSingleBytesFrom(singleBytesFrom) {
  // Entries rise, as the binary search in At needs, and the first exists even for an empty text.
  mLineStarts.push_back(Utf8MarkLength(text));
  for (size_t i = mLineStarts.front(); i < text.size(); ++i)
    if (text[i] == '\n') mLineStarts.push_back(i + 1);
  mCharactersBeforeBlock.reserve(text.size() / kBlockBytes + 1);
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % kBlockBytes == 0) mCharactersBeforeBlock.push_back(characters);
    if (BeginsCharacterAt(i)) ++characters;
  }
  // The loop makes entries only for offsets inside the text, but At may ask for its end: 256 bytes
  // get entries for 0 and 128 there and for 256 here.
  if (text.size() % kBlockBytes == 0) mCharactersBeforeBlock.push_back(characters);
}

bool Utf8TextPlaces::BeginsCharacterAt(size_t i) const {
  return i >= mSingleBytesFrom || BeginsCharacter(mText[i]);
}

// `offset` is at most the text's size. Offset 300 starts from the count before byte 256 and adds
// bytes 256 to 299.
size_t Utf8TextPlaces::CharactersBefore(size_t offset) const {
  const size_t block = offset / kBlockBytes;
  size_t characters = mCharactersBeforeBlock[block];
  for (size_t i = block * kBlockBytes; i < offset; ++i)
    if (BeginsCharacterAt(i)) ++characters;
  return characters;
}

TextPlace Utf8TextPlaces::At(size_t offset) const {
  const size_t end = offset < mText.size() ? offset : mText.size();
  // The line is the number of line starts at or before the offset (the
  // first line's start, which a byte-order mark may put after it, counts
  // always).
  const size_t line = static_cast<size_t>(
      std::upper_bound(mLineStarts.begin() + 1, mLineStarts.end(), end) - mLineStarts.begin());
  // For an offset inside the byte-order mark the line start lies after it; unless held to `end`,
  // the mark's first byte would be subtracted and the column fall below 1.
  const size_t lineStart = std::min(mLineStarts[line - 1], end);
  return {static_cast<int>(line),
          static_cast<int>(1 + CharactersBefore(end) - CharactersBefore(lineStart))};
}

}  // namespace base
