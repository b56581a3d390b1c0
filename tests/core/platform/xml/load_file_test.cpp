#include <gtest/gtest.h>

#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/xml/getcharfile.h"
#include "core/platform/xml/xmlnode.h"
#include "support/platform_test.h"
#include "support/zxml_block_builder.h"
#include "xml_test_util.h"

namespace {

using test_support::ZxmlOf;

// Files of the user data folder, which is the test folder.
class XmlLoadFileTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetDataFolders(mRoot.c_str(), "", "");
  }
  void WriteUserFile(const std::string& name, const std::string& bytes) { Put(name, bytes); }
};

// A file reads the same plain or compressed, from disk or memory; its
// encoding is told by its whole text (UTF-8 under a single-byte declaration
// is read as UTF-8; Latin-1 bytes are turned into UTF-8).
TEST_F(XmlLoadFileTest, ReadsPlainAndCompressedFilesFromDiskAndMemory) {
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"<settings><vsync>0</vsync><name v=\"x y\"/></settings>",
       "(settings(vsync'0' name{v=\"x y\"}))"},
      {"<?xml encoding=\"ISO-8859-1\"?><s>caf\xC3\xA9</s>",
       "(?xml{encoding=\"ISO-8859-1\"} s'caf\xC3\xA9')"},
      {"<?xml encoding=\"ISO-8859-1\"?><s>caf\xE9</s>",
       "(?xml{encoding=\"ISO-8859-1\"} s'caf\xC3\xA9')"},
  };
  for (const auto& c : cases) {
    const std::string compressed = ZxmlOf(c.text);
    WriteUserFile("plain.xml", c.text);
    WriteUserFile("packed.xml", compressed);
    RegisterMemoryFileAs("memory/plain.xml", c.text.data(), static_cast<unsigned>(c.text.size()));
    RegisterMemoryFileAs("memory/packed.xml", compressed.data(),
                         static_cast<unsigned>(compressed.size()));
    for (const char* name :
         {"user:plain.xml", "user:packed.xml", "memory/plain.xml", "memory/packed.xml"}) {
      TXmlNode document;
      EXPECT_TRUE(document.LoadFile(name)) << name;
      EXPECT_EQ(DumpXml(document), c.expected) << name;
    }
  }
}

TEST_F(XmlLoadFileTest, MissingOrDamagedFilesGiveAnEmptyDocument) {
  std::string damaged = ZxmlOf("<a>b</a>");
  damaged.resize(damaged.size() - 3);
  WriteUserFile("damaged.xml", damaged);
  WriteUserFile("header.xml", "ZXML\x05");
  for (const char* name : {"user:missing.xml", "user:damaged.xml", "user:header.xml", "nothing"}) {
    TXmlNode document;
    EXPECT_FALSE(document.LoadFile(name)) << name;
    EXPECT_FALSE(document.HasChildren()) << name;
  }
}

// The file source reads in blocks; tokens cut by a block boundary, and the
// steps back across it, must read exactly as from memory.
TEST_F(XmlLoadFileTest, BlockBoundariesDoNotChangeTheTree) {
  std::string body;
  for (int i = 0; body.size() < 20000; ++i) {
    body += "<e" + std::to_string(i % 7) + " k=v" + std::to_string(i) + "/>";
    body += "w\xC3\xA9" + std::to_string(i) + "=x ";
    body += "<t a=\"q\">" + std::string(i % 13, 'z') + "</t>";
  }
  for (size_t shift = 0; shift < 12; ++shift) {
    const std::string text = "<r>" + std::string(shift, ' ') + body + "</r>";
    WriteUserFile("big.xml", text);
    TXmlNode fromFile;
    ASSERT_TRUE(fromFile.LoadFile("user:big.xml"));
    EXPECT_EQ(DumpXml(fromFile), ParseAndDump(text)) << shift;
  }
  // Every placement of "a/>" and "a=" around the first block boundary.
  for (size_t length = 16370; length < 16390; ++length) {
    const std::string text = "<r " + std::string(length - 3, 'a') + "/><s " +
                             std::string(length % 5 + 1, 'b') + "=c>t</s></r>";
    WriteUserFile("edge.xml", text);
    TXmlNode fromFile;
    ASSERT_TRUE(fromFile.LoadFile("user:edge.xml"));
    EXPECT_EQ(DumpXml(fromFile), ParseAndDump(text)) << length;
  }
}

TEST_F(XmlLoadFileTest, FileSourceStepsBackRewindsAndReopens) {
  WriteUserFile("abc.txt", "abc");
  TGetCharFile source("user:abc.txt");
  ASSERT_TRUE(source.IsOpen());
  EXPECT_EQ(source.UnGetChar('a'), -1);
  EXPECT_EQ(source.GetChar(), 'a');
  EXPECT_EQ(source.GetChar(), 'b');
  EXPECT_EQ(source.UnGetChar('b'), 'b');
  EXPECT_EQ(source.GetChar(), 'b');
  EXPECT_EQ(source.GetChar(), 'c');
  EXPECT_EQ(source.GetChar(), -1);
  source.Rewind();
  EXPECT_EQ(source.GetChar(), 'a');
  EXPECT_TRUE(source.Reopen());
  EXPECT_EQ(source.GetChar(), 'a');

  TGetCharFile none("user:none.txt");
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.GetChar(), -1);
  EXPECT_EQ(none.UnGetChar('x'), -1);
}

}  // namespace
