/*
 * Checks that a character source reads one UTF-8 character at a time, returning its lead byte and
 * filling in its bytes and their count. Each text is read through TGetCharString, then put back
 * whole.
 */
#include "core/platform/xml/getchar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/platform/xml/getcharstring.h"

namespace {

TEST(TGetChar, Utf8CharactersAndStepBack) {
  struct Case {
    const char* text;
    int lead;
    int count;
  };
  const Case cases[] = {
      {"a", 'a', 1},
      {"\xC3\xA9", 0xC3, 2},
      {"\xE2\x82\xAC", 0xE2, 3},
      {"\xF0\x9F\x98\x80", 0xF0, 4},
      {"\xA9", 0xA9, 1},          // a stray continuation byte stands alone
      {"\xE2\x82", 0xE2, 2},      // cut short by the end of input
      {"", -1, 1},
  };
  for (const auto& c : cases) {
    TGetCharString source(c.text, std::strlen(c.text));
    uint8_t bytes[4] = {};
    int count = 0;
    EXPECT_EQ(source.GetUtf8Char(bytes, count), c.lead) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    // At the end of input the count is still 1, but there is no byte to compare or put back.
    if (c.lead < 0) continue;
    EXPECT_EQ(std::memcmp(bytes, c.text, count), 0);
    source.UnGetBuffer(bytes, count);
    EXPECT_EQ(source.Position(), 0u);
  }
}

}  // namespace
