/*
 * Pins which bytes stop a text being plain: a lead byte or an inner NUL does, a lone continuation
 * byte does not.
 */
#include "core/platform/image/plain_ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainAscii, LeadBytesAndNulsAreNotPlain) {
  struct Case {
    const char* label;
    TString text;
    bool plain;
  } cases[] = {
      {"english word", "hello", true},
      {"empty", "", true},
      {"lead byte 0xC3", "caf\xC3\xA9", false},
      {"continuation byte alone", "\xA9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainAscii(c.text), c.plain) << c.label;
  // The length 3 carries the text past its NUL.
  EXPECT_FALSE(IsPlainAscii("a\0b", 3)) << "a NUL inside the text";
}

}  // namespace
