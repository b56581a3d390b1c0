/*
 * Checks where the last complete element before a fault ends, for a given name or, with an empty
 * name, for any element.
 */
#include "core/platform/xml/xml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlCheckTest, TheCompleteElementsBeforeTheFaultAreKept) {
  const std::string text = "<T><Row><D>a</D></Row><Row/><Row><D>b</D></R";
  const size_t fault = text.size() - 3;  // the end tag cut short
  EXPECT_EQ(text.substr(0, EndOfLastElementBefore(text, "Row", fault)),
            "<T><Row><D>a</D></Row><Row/>");
  EXPECT_EQ(text.substr(0, EndOfLastElementBefore(text, "", fault)),
            "<T><Row><D>a</D></Row><Row/><Row><D>b</D>");
  // Offset 5 lies inside the first Row's start tag, so no Row has ended yet and the result is 0.
  EXPECT_EQ(EndOfLastElementBefore(text, "Row", 5), 0u);
  EXPECT_EQ(EndOfLastElementBefore("<a></b", "", 6), 0u);
}

}  // namespace
