#include "base/text/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
  const char* label;
  std::string bytes;
  int length;  // 0: malformed
  char32_t value;
};

TEST(Utf8Test, DecodesWellFormedSequencesAndRefusesTheRest) {
  const DecodeCase cases[] = {
      {"ascii", "A", 1, U'A'},
      {"nul", std::string(1, '\0'), 1, 0},
      {"two bytes", "\xC3\xA9", 2, 0xE9},
      {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"largest", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"stray continuation", "\x80", 0, 0},
      {"overlong two", "\xC0\xAF", 0, 0},
      {"overlong three", "\xE0\x80\xAF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"cut short by the end", "\xE2\x82", 0, 0},
      {"cut short by ascii", "\xE2\x41", 0, 0},
  };
  for (const DecodeCase& c : cases) {
    char32_t value = 0;
    const int length =
        base::DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.c_str()), value);
    EXPECT_EQ(length, c.length) << c.label;
    if (c.length != 0) {
      EXPECT_EQ(value, c.value) << c.label;
    }
  }
}

TEST(Utf8Test, EncodesEachLengthAndRoundTripsThroughUtf16) {
  std::string out;
  for (char32_t c : {U'A', char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}})
    base::AppendUtf8(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

  char16_t units[2];
  ASSERT_EQ(base::EncodeUtf16(0x1F600, units), 2);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
  ASSERT_EQ(base::EncodeUtf16(0xFFFF, units), 1);
  EXPECT_EQ(units[0], 0xFFFF);

  EXPECT_EQ(base::Utf16ToUtf8(u"A\u00E9\U0001F600", base::UnpairedSurrogate::kReplace),
            "A\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Utf8Test, UnpairedSurrogatesAreReplacedOrKeptAsAsked) {
  const char16_t lone[] = {0xDC00, u'x', 0xD800, 0};
  EXPECT_EQ(base::Utf16ToUtf8(lone, base::UnpairedSurrogate::kReplace),
            "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(base::Utf16ToUtf8(lone, base::UnpairedSurrogate::kEncode), "\xED\xB0\x80x\xED\xA0\x80");
}

// A place counts lines from 1 and characters from 1: a byte-order mark takes
// no column, a UTF-8 sequence one, and an offset past the end is the end.
// The counter made for many offsets gives every place the single count gives.
TEST(Utf8Test, PlacesCountLinesAndCharactersAlikeForOneOffsetOrMany) {
  const std::string text = "\xEF\xBB\xBF" "ab\nc\xC3\xA9" "d\n";
  const struct {
    size_t offset;
    int line, column;
  } cases[] = {
      {0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {4, 1, 2}, {5, 1, 3}, {6, 2, 1},
      {8, 2, 3}, {9, 2, 3}, {10, 2, 4}, {11, 3, 1}, {100, 3, 1},
  };
  const base::Utf8TextPlaces places(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const base::TextPlace once = base::PlaceInUtf8Text(text, c.offset);
    EXPECT_EQ(once.line, c.line);
    EXPECT_EQ(once.column, c.column);
    const base::TextPlace many = places.At(c.offset);
    EXPECT_EQ(many.line, c.line);
    EXPECT_EQ(many.column, c.column);
  }
}

// Long lines, characters of two to four bytes across every byte boundary,
// a byte-order mark and offsets asked in any order: the counter made for
// many offsets agrees with the single count at every byte.
TEST(Utf8Test, PlacesOnLongLinesAgreeAtEveryOffsetInAnyOrder) {
  std::string text = "\xEF\xBB\xBF";
  const char* const pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80"};
  for (int i = 0; i < 700; ++i) {
    text += pieces[(i * 7) % 5];
    if (i == 400) text += '\n';
  }
  const base::Utf8TextPlaces places(text);
  // From the end back to the start, and one past the end.
  for (size_t left = text.size() + 2; left > 0; --left) {
    const size_t offset = left - 1;
    const base::TextPlace once = base::PlaceInUtf8Text(text, offset);
    const base::TextPlace many = places.At(offset);
    ASSERT_EQ(many.line, once.line) << offset;
    ASSERT_EQ(many.column, once.column) << offset;
  }
  EXPECT_EQ(places.At(text.size()).line, 2);
}

}  // namespace
