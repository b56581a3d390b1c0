/*
 * Checks the conversions between UTF-8 and UTF-16, well-formed and malformed. Most tests walk
 * tables or short literals: one character decoded to its code point, whole texts taken to wide
 * form and back, and broken input turned into U+FFFD. The last test pins the shared buffer behind
 * Utf8ToWide, which is why the others copy its result before calling it again.
 */
#include "core/platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8Test, DecodeChar) {
  struct Case {
    const char* bytes;
    uint32_t expected;
  };
  // Only the first character counts, and empty or malformed input gives 0. E2 82 AC yields 0x2000
  // + 0x80 + 0x2C = 0x20AC; C3 41 fails because 0x41 is no continuation byte.
  for (const Case& c : std::vector<Case>{{"A", 0x41},
                                         {"", 0},
                                         {"\xC3\xA9", 0xE9},
                                         {"\xE2\x82\xAC", 0x20AC},
                                         {"\xF0\x9F\x98\x80", 0x1F600},
                                         {"\xA9", 0},
                                         {"\xC3\x41", 0},
                                         {"\xE2\x82", 0},  // cut short by the NUL
                                         {"\xC3\xA9rest", 0xE9}})
    EXPECT_EQ(Utf8DecodeChar(c.bytes), c.expected) << c.bytes;
}

TEST(Utf8Test, WideConversionsRoundTrip) {
  struct Case {
    const char* utf8;
    std::u16string wide;
  };
  for (const Case& c : std::vector<Case>{{"abc", u"abc"},
                                         {"\xC3\xA9", u"\u00E9"},
                                         {"\xE2\x82\xAC", u"\u20AC"},
                                         {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
                                         {"/home/\xE6\x97\xA5\xE6\x9C\xAC", u"/home/\u65E5\u672C"}}) {
    EXPECT_EQ(std::u16string(Utf8ToWide(c.utf8)), c.wide) << c.utf8;
    EXPECT_STREQ(WideToUtf8(c.wide.c_str()).CStr(), c.utf8);
  }
}

TEST(Utf8Test, MalformedTextBecomesReplacementCharacters) {
  // The literal is split because "\xFFb" would take the b as another hex digit.
  EXPECT_EQ(std::u16string(Utf8ToWide("a\xFF" "b")), u"a\uFFFDb");
  EXPECT_EQ(std::u16string(Utf8ToWide("\xC0\xAF")), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(std::u16string(Utf8ToWide("\xED\xA0\x80")), u"\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(std::u16string(Utf8ToWide("\xE2\x82")), u"\uFFFD\uFFFD");  // cut short
  // Neither surrogate has its partner: 0xD800 is followed by 'y' and 0xDC00 by the terminator, so
  // each becomes EF BF BD, the UTF-8 form of U+FFFD.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
  EXPECT_STREQ(WideToUtf8(lone).CStr(), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(Utf8Test, WideBufferIsReusedAndEmptyTextIsEmpty) {
  const char16_t* first = Utf8ToWide("first text");
  const char16_t* second = Utf8ToWide("\xC3\xA9");
  // Both calls return the same address, so the first pointer now reads the second text.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(first), u"\u00E9");
  EXPECT_EQ(std::u16string(Utf8ToWide(TString())), u"");
  EXPECT_EQ(WideLength(u"abc"), 3u);
  EXPECT_EQ(WideLength(nullptr), 0u);
  // Null stays distinguishable from empty: a null pointer gives a null string, u"" one of length
  // 0.
  EXPECT_TRUE(WideToUtf8(nullptr).IsNull());
  EXPECT_EQ(WideToUtf8(u"").Length(), 0u);
}

}  // namespace
