/*
 * Checks a node tree from both ends: trees built by hand are written out and compared as text, and
 * parsed trees are queried by name, by index and by iterator. The two meet in the read-back test,
 * where a written document is loaded again and its dump compared. The iterators live in the node,
 * so a walk begins with a reset and goes on until the call returns false.
 */
#include "core/platform/xml/xmlnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/xml/xml_parser.h"
#include "xml_test_util.h"

namespace {

TEST(TXmlNode, WritesTheDocumentForm) {
  TXmlNode display("display");
  display.SetAttribute("lowvram", "1");
  EXPECT_STREQ(display.ToString().CStr(), "<display\n    lowvram=\"1\">\n</display>\n");

  TXmlNode root("root");
  root.OnAttribute("bare", "v", false);
  root.OnText("some text", 9);
  TXmlNode* child = root.AddChild("child");
  // In a quoted value the bytes above 127 are written one reference per byte: C3 A9 becomes
  // &#195;&#169;, not the single number of the character.
  child->SetAttribute("k", "a<b \xC3\xA9");
  child->AddChild("leaf");
  EXPECT_STREQ(root.ToString().CStr(),
               "<root\n"
               "    bare=v>\n"
               "some text\n"
               "    <child\n"
               "        k=\"a&lt;b &#195;&#169;\">\n"
               "        <leaf>\n"
               "        </leaf>\n"
               "    </child>\n"
               "</root>\n");
}

TEST(TXmlNode, WriteAppendsAtThePosition) {
  TXmlNode node("n");
  TString out("head:");
  unsigned position = out.Length();
  // The position goes in as the place to write, here 5, and comes out as the new end; the last
  // argument is the starting indentation in blanks.
  node.Write(out, position, 2);
  EXPECT_STREQ(out.CStr(), "head:  <n>\n  </n>\n");
  EXPECT_EQ(position, out.Length());
}

// The indentation of a deep tree stops growing at the deepest level the
// reader reads, so that the text grows with the nodes, not with the square
// of the depth; a text too long for one string is not written at all.
TEST(TXmlNode, WritingStaysLinearAndWithinOneString) {
  TXmlNode root("n");
  TXmlNode* node = &root;
  // The tree must be deeper than kMaxXmlDepth + 1, or the widest line would show the tree's own
  // depth instead of the limit.
  for (int i = 0; i < 600; ++i) node = node->AddChild("n");
  const TString text = root.ToString();
  const std::string_view written(text.CStr(), text.Length());
  size_t widest = 0;
  // This ends because the text ends with a line feed; without one, find would give npos, npos + 1
  // is 0, and the loop would start over.
  for (size_t line = 0; line < written.size(); line = written.find('\n', line) + 1)
    widest = std::max(widest, written.find_first_not_of(' ', line) - line);
  EXPECT_EQ(widest, 4 * (kMaxXmlDepth + 1));
  EXPECT_TRUE(written.ends_with("\n</n>\n"));

  TString out("head:");
  // Eight characters of room are fewer than the document needs, so the write must fail and leave
  // both the position and the string as they were.
  unsigned position = static_cast<unsigned>(INT32_MAX) - 8;
  EXPECT_FALSE(root.Write(out, position, 0));
  EXPECT_EQ(position, static_cast<unsigned>(INT32_MAX) - 8);
  EXPECT_STREQ(out.CStr(), "head:");
}

TEST(TXmlNode, WrittenDocumentReadsBackTheSame) {
  TXmlNode doc("settings");
  doc.SetAttribute("name", "with \"quotes\" & <marks>");
  doc.SetAttribute("utf8", "\xC3\xA9\xE2\x82\xAC");
  // Not all of this comes back as it went in: the run of three blanks is read as one, while the
  // lone tab stays.
  doc.OnText("two   blanks\tand tab", 20);
  TXmlNode* a = doc.AddChild("a");
  a->SetAttribute("x", "1");
  a->AddChild("b")->OnText("inner", 5);
  doc.AddChild("c");

  TXmlNode back;
  back.LoadString(doc.ToString().CStr());
  EXPECT_EQ(DumpXml(back),
            "(settings{name=\"with \"quotes\" & <marks>\",utf8=\"\xC3\xA9\xE2\x82\xAC\"}"
            "'two blanks\tand tab'(a{x=\"1\"}(b'inner') c))");
}

TEST(TXmlNode, SizeHintGrowsToTheLargestOutput) {
  TXmlNode node("n");
  const std::string big(5000, 'x');
  node.OnText(big.c_str(), static_cast<int>(big.size()));
  const TString first = node.ToString();
  // The 10 is the markup: 4 for "<n>" and its line feed, 1 for the line feed after the text, 5 for
  // "</n>" and its own.
  EXPECT_EQ(first.Length(), 5000u + 10);
  EXPECT_EQ(node.ToString().Capacity(), static_cast<int>(first.Length()) + 1);
}

TEST(TXmlNode, AttributesAndChildrenLookUp) {
  TXmlNode doc;
  doc.LoadString("<r a=1 a=2 b=\"q\"><x/><Y/><x>second</x></r>");
  TXmlNode* r = doc.FindChild("r");
  ASSERT_NE(r, nullptr);
  bool quoted = true;
  EXPECT_STREQ(r->GetAttribute("a", &quoted).CStr(), "1");
  EXPECT_FALSE(quoted);
  quoted = false;
  EXPECT_STREQ(r->GetAttribute("b", &quoted).CStr(), "q");
  EXPECT_TRUE(quoted);
  quoted = true;
  EXPECT_STREQ(r->GetAttribute("missing", &quoted).CStr(), "");
  EXPECT_TRUE(quoted);  // untouched when absent
  EXPECT_EQ(r->FindChild("y"), nullptr);
  EXPECT_NE(r->FindChild("Y"), nullptr);
  EXPECT_EQ(r->FindChild("x"), r->GetChild(0));

  // With two attributes named "a", setting changes the first and adds none; the value also turns
  // from bare to quoted.
  r->SetAttribute("a", "3");
  EXPECT_STREQ(r->GetAttribute("a", &quoted).CStr(), "3");
  EXPECT_TRUE(quoted);
  EXPECT_EQ(r->GetAttributeCount(), 3u);

  std::string names;
  TString name;
  TXmlNode* child = nullptr;
  r->ResetChildIterator();
  while (r->NextChild(name, child)) names += std::string(name.CStr()) + ";";
  EXPECT_EQ(names, "x;Y;x;");
  EXPECT_FALSE(r->NextChild(name, child));

  std::string pairs;
  TString value;
  r->ResetAttributeIterator();
  while (r->NextAttribute(name, value)) pairs += std::string(name.CStr()) + value.CStr() + ";";
  EXPECT_EQ(pairs, "a3;a2;bq;");
}

}  // namespace
