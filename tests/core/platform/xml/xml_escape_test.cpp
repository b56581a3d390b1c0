/*
 * Checks escaping of text for XML and its reversal. XmlEscape writes markup characters as named
 * entities, and tabs and bytes above 0x7F as numeric references, one per byte. The unescape
 * functions shorten the text in place and report its new length, and the last test ties both
 * directions together.
 */
#include "core/platform/xml/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlEscape, EntitiesAndByteReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"\xC3\xA9", "&#195;&#169;"},
      {"\t", "&#9;"},
      {"a<b", "a&lt;b"},
      {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
      {"plain text 123 ~\x7F", "plain text 123 ~\x7F"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_STREQ(XmlEscape(text).CStr(), escaped) << text;
  }
}

struct UnescapeCase {
  std::string input;
  std::string output;
  // Whether the text begins with a reference that was decoded; "&&amp;" does not, as its first '&'
  // stays literal.
  bool entityAtStart;
};

TEST(XmlUnescape, DecodesInPlace) {
  const UnescapeCase cases[] = {
      {"1 &lt; 2 &amp; 3", "1 < 2 & 3", false},
      {"&lt;b&gt;", "<b>", true},
      {"&#233;", "\xE9", true},
      {"&#195;&#169;", "\xC3\xA9", true},
      // Above 255 a reference is its character; hexadecimal ones count too
      // (safer-content.md: "&#65;" and "&#x41;" both read as "A"); one to no
      // character gives nothing.
      {"&#65;&#x41;&#x20AC;", "AA\xE2\x82\xAC", true},
      {"&#8364;", "\xE2\x82\xAC", true},
      {"&#x20ac;&#X1F600;", "\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"&#x41;&#xe9;", "A\xE9", true},
      {"&#0;x", "x", true},
      {"&#99999999999999;x", "x", true},
      {"&#xD800;x", "x", true},
      // Without digits, or with anything between them and the ";", the "&"
      // is no reference.
      {"&#-23;", "&#-23;", false},
      {"&#;", "&#;", false},
      {"&#x;", "&#x;", false},
      {"&#12", "&#12", false},
      {"a&#12 b;", "a&#12 b;", false},
      {"&amp", "&amp", false},
      {"&", "&", false},
      {"&&amp;", "&&", false},
      {"x&quot;&apos;", "x\"'", false},
  };
  for (const auto& c : cases) {
    std::string buffer = c.input;
    // Preset to the opposite of the expected answer, so the test fails unless the call writes the
    // flag.
    bool atStart = !c.entityAtStart;
    const size_t length = XmlUnescapeBytes(buffer.data(), buffer.size(), &atStart);
    // Only the first length bytes are the result; the buffer itself keeps its old size.
    EXPECT_EQ(std::string(buffer.data(), length), c.output) << c.input;
    EXPECT_EQ(atStart, c.entityAtStart) << c.input;
  }
}

TEST(XmlUnescape, StringFormDecodesTheGivenLength) {
  TString text("a&amp;b&amp;c");
  // The rest, "&amp;c", lies beyond the given length and is dropped: the string ends after the 3
  // decoded characters.
  int length = 7;  // "a&amp;b"
  XmlUnescape(text, length);
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(text.CStr(), "a&b");
}

TEST(XmlUnescape, EscapeThenUnescapeGivesTheSameBytes) {
  std::string all;
  // Starts at 1 because a zero byte would end the C string. Byte 0xE9 travels as "&#233;" and
  // comes back as the same single byte, since references up to 255 decode to bytes.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  TString escaped = XmlEscape(all.c_str());
  int length = static_cast<int>(escaped.Length());
  XmlUnescape(escaped, length);
  EXPECT_EQ(std::string(escaped.CStr(), length), all);
}

}  // namespace
