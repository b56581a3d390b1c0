#include "core/platform/xml/xml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlCheckTest, WellFormedDocumentsPass) {
  for (const char* text : {
           "<a/>",
           "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE a [<!ENTITY x \"y\">]>\n<a "
           "b='1' c=\"2\">"
           "t &amp; <![CDATA[<not a tag>]]><d/></a>\n",
           "<Row><Data>a</Data></Row>\n<Row><Data>b</Data></Row>",  // rows without a table
       }) {
    EXPECT_FALSE(FindXmlError(text)) << text << ": " << FindXmlError(text)->reason;
  }
}

// The first fault, where it is (line and column counted in characters) and
// what it is.
TEST(XmlCheckTest, TheFirstFaultIsPlacedAndNamed) {
  const struct {
    std::string text;
    int line;
    int column;
    const char* reason;
  } cases[] = {
      {"<a>\n <b>x</b>\n <c>y", 3, 6, "the file ends inside <c> (opened at line 3, column 2)"},
      {"<a><b></a>", 1, 7, "</a> where <b> (opened at line 1, column 4) should close"},
      {"<a>\n\xC3\xA9t\xC3\xA9 <b x=1/></a>", 2, 10,
       "the value of the attribute 'x' is not quoted"},
      {"<a><b x=\"1></b></a>", 1, 9, "the value of the attribute 'x' is not closed"},
      {"<a><b", 1, 4, "the tag <b> is not closed"},
      {"<a></b", 1, 4, "the end tag </b> is not closed"},
      {"</a>", 1, 1, "</a> closes no element"},
      {"junk", 1, 1, "text outside the document's element"},
      {"<a>< b</a>", 1, 4, "'<' starts no tag"},
      {"<a><!-- open", 1, 4, "a comment (<!--) is not closed"},
      {"", 1, 1, "the file holds no XML element"},
  };
  for (const auto& c : cases) {
    const std::optional<XmlError> error = FindXmlError(c.text);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_EQ(error->column, c.column) << c.text;
    EXPECT_EQ(error->reason, c.reason) << c.text;
  }
}

TEST(XmlCheckTest, TheCompleteElementsBeforeTheFaultAreKept) {
  const std::string text = "<T><Row><D>a</D></Row><Row/><Row><D>b</D></R";
  const size_t fault = FindXmlError(text)->offset;
  EXPECT_EQ(text.substr(0, EndOfLastElementBefore(text, "Row", fault)),
            "<T><Row><D>a</D></Row><Row/>");
  EXPECT_EQ(text.substr(0, EndOfLastElementBefore(text, "", fault)),
            "<T><Row><D>a</D></Row><Row/><Row><D>b</D>");
  EXPECT_EQ(EndOfLastElementBefore(text, "Row", 5), 0u);
}

}  // namespace
