/*
 * Checks a character source over two bytes of memory: nothing can be stepped back at the start,
 * and reading past the end gives -1.
 */
#include "core/platform/xml/getcharstring.h"

#include <gtest/gtest.h>

namespace {

TEST(TGetCharString, ReadsStepsBackAndRewinds) {
  const char text[] = "ab";
  TGetCharString source(text, 2);
  EXPECT_EQ(source.UnGetChar('x'), -1);
  EXPECT_EQ(source.GetChar(), 'a');
  EXPECT_EQ(source.GetChar(), 'b');
  EXPECT_EQ(source.GetChar(), -1);
  EXPECT_EQ(source.UnGetChar('b'), 'b');
  EXPECT_EQ(source.GetChar(), 'b');
  source.Rewind();
  EXPECT_EQ(source.GetChar(), 'a');
}

}  // namespace
