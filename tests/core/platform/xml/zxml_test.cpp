#include "core/platform/xml/zxml_block.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "core/platform/xml/txmlnode.h"
#include "xml_test_util.h"

namespace {

void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Deflate(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  packed.resize(size);
  return packed;
}

std::string Block(const std::string& packed, uint32_t plainSize) {
  std::string block = "ZXML";
  PutU32(block, static_cast<uint32_t>(packed.size()));
  PutU32(block, plainSize);
  return block + packed;
}

TEST(Zxml, InflatesAndParsesTheDocument) {
  const std::string block = Block(Deflate("<a>b</a>"), 10);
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
  badChecksum.back() ^= 1;
  struct Case {
    const char* what;
    std::string block;
  };
  const Case cases[] = {
      {"magic only", "ZXML"},
      {"header cut short", Block(packed, size).substr(0, 10)},
      {"stream cut short", Block(packed, size).substr(0, 12 + packed.size() / 2)},
      {"packed size past the data", Block(packed, size).substr(0, 12 + packed.size() - 1)},
      {"plain size claims 4 GB", Block(packed, 0xFFFFFFFFu)},
      {"plain size too small", Block(packed, size - 1)},
      {"plain size zero", Block(packed, 0)},
      {"damaged stream", Block(damaged, size)},
      {"bad checksum", Block(badChecksum, size)},
      {"not zlib at all", Block(std::string(40, 'z'), 100)},
  };
  for (const auto& c : cases) {
    TXmlNode doc;
    EXPECT_FALSE(doc.LoadString(c.block.data(), c.block.size())) << c.what;
    EXPECT_FALSE(doc.HasChildren()) << c.what;
  }
}

TEST(Zxml, LargerPlainSizeThanTheStreamGivesIsAccepted) {
  const std::string block = Block(Deflate("<a>b</a>"), 1000);
  std::string plain;
  EXPECT_TRUE(InflateZxmlBlock(block.data(), block.size(), plain));
  EXPECT_EQ(plain, "<a>b</a>");
}

TEST(Zxml, ExactPlainSizeAcrossManyOutputBlocks) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "<item n=\"" + std::to_string(i) + "\"/>";
  const std::string block = Block(Deflate(text), static_cast<uint32_t>(text.size()));
  std::string plain;
  ASSERT_TRUE(InflateZxmlBlock(block.data(), block.size(), plain));
  EXPECT_EQ(plain, text);
}

}  // namespace
