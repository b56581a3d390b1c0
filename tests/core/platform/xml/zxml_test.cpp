/*
 * Feeds compressed blocks to the XML loader and to the inflating function beneath it. A block is a
 * 12-byte header, which begins with "ZXML" and carries the packed and plain sizes, followed by a
 * zlib stream. The tests build good blocks, then break one property at a time and expect a refusal
 * that leaves the document empty.
 */
#include "core/platform/xml/zxml_block.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/xml/xmlnode.h"
#include "support/zxml_block_builder.h"
#include "xml_test_util.h"

namespace {

using test_support::Deflate;
using test_support::ZxmlBlock;

TEST(Zxml, InflatesAndParsesTheDocument) {
  // The text has 8 bytes; a stated plain size of 10 is an upper bound, not an exact length.
  const std::string block = ZxmlBlock(Deflate("<a>b</a>"), 10);
  TXmlNode doc;
  EXPECT_TRUE(doc.LoadString(block.data(), block.size()));
  EXPECT_EQ(DumpXml(doc), "(a'b')");
}

TEST(Zxml, BadBlocksAddNothing) {
  const std::string text = "<a>" + std::string(3000, 'x') + "</a>";
  const std::string packed = Deflate(text);
  const auto size = static_cast<uint32_t>(text.size());
  std::string damaged = packed;
  damaged[packed.size() / 2] ^= 0x55;
  damaged[packed.size() / 2 + 1] ^= 0x33;
  std::string badChecksum = packed;
  // A zlib stream ends with its Adler-32 checksum, so this leaves the compressed data intact and
  // spoils just the check.
  badChecksum.back() ^= 1;
  struct Case {
    const char* what;
    std::string block;
  };
  const Case cases[] = {
      {"magic only", "ZXML"},
      {"header cut short", ZxmlBlock(packed, size).substr(0, 10)},
      {"stream cut short", ZxmlBlock(packed, size).substr(0, 12 + packed.size() / 2)},
      {"packed size past the data", ZxmlBlock(packed, size).substr(0, 12 + packed.size() - 1)},
      {"plain size claims 4 GB", ZxmlBlock(packed, 0xFFFFFFFFu)},
      {"plain size too small", ZxmlBlock(packed, size - 1)},
      {"plain size zero", ZxmlBlock(packed, 0)},
      {"damaged stream", ZxmlBlock(damaged, size)},
      {"bad checksum", ZxmlBlock(badChecksum, size)},
      {"not zlib at all", ZxmlBlock(std::string(40, 'z'), 100)},
  };
  for (const auto& c : cases) {
    TXmlNode doc;
    EXPECT_FALSE(doc.LoadString(c.block.data(), c.block.size())) << c.what;
    EXPECT_FALSE(doc.HasChildren()) << c.what;
  }
}

TEST(Zxml, LargerPlainSizeThanTheStreamGivesIsAccepted) {
  const std::string block = ZxmlBlock(Deflate("<a>b</a>"), 1000);
  std::string plain;
  EXPECT_TRUE(InflateZxmlBlock(block.data(), block.size(), plain));
  EXPECT_EQ(plain, "<a>b</a>");
}

TEST(Zxml, ExactPlainSizeAcrossManyOutputBlocks) {
  std::string text;
  // The text comes to 838,890 bytes, 12 per item plus its digits, and the stated size leaves no
  // spare byte at the end.
  for (int i = 0; i < 50000; ++i) text += "<item n=\"" + std::to_string(i) + "\"/>";
  const std::string block = ZxmlBlock(Deflate(text), static_cast<uint32_t>(text.size()));
  std::string plain;
  ASSERT_TRUE(InflateZxmlBlock(block.data(), block.size(), plain));
  EXPECT_EQ(plain, text);
}

}  // namespace
