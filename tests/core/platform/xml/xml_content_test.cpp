#include "core/platform/xml/xml_content.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/xml/zxml_block.h"
#include "support/platform_test.h"
#include "support/zxml_block_builder.h"

namespace {

using test_support::Deflate;
using test_support::ZxmlBlock;
using test_support::ZxmlOf;

class XmlContentTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetDataFolders(mRoot.c_str(), "", "");
  }
};

struct ContentCase {
  const char* name;
  std::string bytes;  // the file's bytes; empty for a file that is not there
  XmlContentRules rules;
  XmlContentFault fault;
  std::string text;
};

TEST_F(XmlContentTest, ReadsAndInflatesAFile) {
  std::string damaged = ZxmlOf("<a>b</a>");
  damaged.resize(damaged.size() - 3);
  const std::string zeroed("<a>b</a>\0<", 10);
  const ContentCase cases[] = {
      {"plain.xml", "<a>b</a>", {}, XmlContentFault::kNone, "<a>b</a>"},
      {"packed.xml", ZxmlOf("<a><b/></a>"), {}, XmlContentFault::kNone, "<a><b/></a>"},
      {"missing.xml", "", {}, XmlContentFault::kCannotOpen, ""},
      {"damaged.xml", damaged, {}, XmlContentFault::kDamagedBlock, ""},
      {"large.xml", "<a>bcd</a>", {9}, XmlContentFault::kTooLarge, ""},
      {"limit.xml", "<a>bcd</a>", {10}, XmlContentFault::kNone, "<a>bcd</a>"},
      // A compressed document is held to the bound by its text, which it
      // can make thousands of times longer than itself, and by what its
      // header claims before anything is inflated.
      {"packed-large.xml", ZxmlOf(std::string(100, ' ') + "<a/>"), {50}, XmlContentFault::kTooLarge,
       ""},
      {"packed-claims.xml", ZxmlBlock(Deflate("<a/>"), 51), {50}, XmlContentFault::kTooLarge, ""},
      {"packed-limit.xml", ZxmlOf(std::string(46, ' ') + "<a/>"), {50}, XmlContentFault::kNone,
       std::string(46, ' ') + "<a/>"},
      {"open.xml", "<a><b>", {}, XmlContentFault::kNone, "<a><b>"},
      // A zero byte ends the text only where the rules say so.
      {"zeroed.xml", zeroed, {100, true}, XmlContentFault::kNone, "<a>b</a>"},
      {"zero.xml", zeroed, {}, XmlContentFault::kNone, zeroed},
  };
  for (const ContentCase& c : cases) {
    if (!c.bytes.empty()) Put(c.name, c.bytes);
    const XmlContent content = ReadXmlContentFile(TString("user:") + c.name, c.rules);
    EXPECT_EQ(content.fault, c.fault) << c.name;
    EXPECT_EQ(content.text, c.text) << c.name;
    EXPECT_EQ(content.compressed, c.bytes.rfind("ZXML", 0) == 0) << c.name;
    if (c.fault == XmlContentFault::kTooLarge) {
      EXPECT_EQ(content.fileSize, content.compressed ? ZxmlClaimedPlainSize(c.bytes.data(), c.bytes.size())
                                                     : c.bytes.size())
          << c.name;
    }
  }
}

TEST_F(XmlContentTest, TakesBytesInMemoryTheSameWay) {
  const XmlContent packed = ReadXmlContent(ZxmlOf("<a>b</a>"));
  EXPECT_EQ(packed.fault, XmlContentFault::kNone);
  EXPECT_EQ(packed.text, "<a>b</a>");
  // A damaged block's reason comes back to the reader, which names it with
  // the file, instead of going to the log on its own.
  const XmlContent cut = ReadXmlContent("ZXML\x05");
  EXPECT_EQ(cut.fault, XmlContentFault::kDamagedBlock);
  EXPECT_EQ(cut.damage, "header truncated (5 bytes)");
}

}  // namespace
