#include "core/render/text/string_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"

namespace {

// The engine log, written to a fresh folder while the object lives.
class LogFolder {
 public:
  LogFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "strings-XXXXXX").string();
    if (mkdtemp(pattern.data())) mFolder = pattern;
    SetLogFile(mFolder.c_str());
  }
  ~LogFolder() {
    SetLogFile(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }
  std::string Text() const {
    std::ifstream in(mFolder / "logfile.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path mFolder;
};

std::string Row(const std::string& label, const std::string& text) {
  return "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data>" + text +
         "</Data></Cell></Row>\n";
}

class StringTableTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) { table.LoadText(text.data(), text.size()); }
  TString Get(const char* label, const TString& a1 = TString()) const {
    return table.GetString(label, a1);
  }

  TSettingsStore settings;
  TStringTable table{settings};
  LogFolder log;
};

TEST_F(StringTableTest, ExpandsEscapes) {
  Load(Row("score", "Score: %1%") + Row("pct", "100%% sure") + Row("second", "[%2%]") +
       Row("title", "The %1% Game") + Row("welcome", "Welcome to %title%!") +
       Row("end", "100%") + Row("argref", "[%1%]") + Row("zero", "%0%") +
       Row("sixth", "%6%") + Row("big", "%99999999999999999999%"));
  struct Case {
    const char* label;
    TString argument;
    const char* expected;
  };
  const Case cases[] = {
      {"score", "250", "Score: 250"},
      {"pct", "", "100% sure"},
      {"second", "", "[]"},
      {"welcome", "", "Welcome to The %1% Game!"},  // inserted as stored
      {"end", "", "100%"},
      {"argref", "%%", "[%]"},
      {"argref", "%title%", "[The %1% Game]"},
      {"argref", "%5 off", "#####"},
      {"argref", "%missing%", "#####"},
      {"zero", "", "#####"},
      {"sixth", "", "#####"},
      {"big", "", "#####"},
      {"nosuchlabel", "", "#####"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Get(c.label, c.argument).CStr(), c.expected) << c.label << " " << c.argument.CStr();
  }
}

TEST_F(StringTableTest, UnclosedPercentIsLoggedAndTheRestLookedUp) {
  Load(Row("end", "100%") + Row("sale", "50% off") + Row(" off", "OFF"));
  EXPECT_STREQ(Get("end").CStr(), "100%");
  EXPECT_NE(log.Text().find("Non-matched percent (%) escape found in string end, '100%'"),
            std::string::npos);
  // " off" is looked up as a label, then copied as plain bytes as well.
  EXPECT_STREQ(Get("sale").CStr(), "50OFF off");
  TStringTable other(settings);
  const std::string only = Row("sale", "50% off");
  other.LoadText(only.data(), only.size());
  EXPECT_STREQ(other.GetString("sale").CStr(), "#####");
  // The line is the log's time, ": " and the message, without a blank before it.
  EXPECT_NE(log.Text().find(": ##### : Missing string for label 'sale'"), std::string::npos)
      << log.Text();
}

TEST_F(StringTableTest, StringTestMasksEveryByteButBlanks) {
  Load(Row("hello", "Hello World") + Row("accent", "\xC3\xA9t\xC3\xA9"));
  settings.SetConfig(kSettingStringTest, "1");
  EXPECT_STREQ(Get("hello").CStr(), "xxxxx xxxxx");
  EXPECT_STREQ(Get("accent").CStr(), "xxxxx");
}

TEST_F(StringTableTest, ScansRowsAndCells) {
  Load("<Workbook><Row><Cell><Data>only</Data></Cell></Row>"
       "<Row></Row>"
       "<Row><Cell><Data>a&amp;b</Data></Cell><Cell><Data>&lt;x&gt; &#65;</Data></Cell>"
       "<Cell><Data>ignored</Data></Cell></Row>"
       "<Row><Cell><Data>first</Data></Cell><Cell><Data>one</Data></Cell></Row>"
       "<Row><Cell><Data>first</Data></Cell><Cell><Data>two</Data></Cell></Row>");
  ASSERT_NE(table.Find("only"), nullptr);
  EXPECT_STREQ(table.Find("only")->CStr(), "");
  ASSERT_NE(table.Find("a&b"), nullptr);
  EXPECT_STREQ(table.Find("a&b")->CStr(), "<x> A");
  EXPECT_STREQ(table.Find("first")->CStr(), "two");
  EXPECT_EQ(table.Size(), 3u);
}

TEST_F(StringTableTest, ReadRowKeepsTheCellWhenNoCellIsInTheRow) {
  const std::string_view text = "<Row><Row><Data>x</Data>";
  TString cell("previous");
  EXPECT_FALSE(TStringTable::ReadRow(text, 4, 0, cell));
  EXPECT_STREQ(cell.CStr(), "previous");
  EXPECT_EQ(TStringTable::ReadRow(text, std::nullopt, 0, cell), 18u);
  EXPECT_STREQ(cell.CStr(), "x");
  EXPECT_FALSE(TStringTable::ReadRow(text, std::nullopt, 18, cell));
  EXPECT_STREQ(cell.CStr(), "");
  TString unclosed("kept");
  EXPECT_FALSE(TStringTable::ReadRow("<Data>abc", std::nullopt, 0, unclosed));
  EXPECT_STREQ(unclosed.CStr(), "kept");
}

std::string Zxml(const std::string& text, uint32_t plainSize) {
  uLongf size = compressBound(text.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(text.data()), text.size());
  packed.resize(size);
  std::string block = "ZXML";
  for (uint32_t v : {static_cast<uint32_t>(size), plainSize}) {
    for (int i = 0; i < 4; ++i) block += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  return block + packed;
}

TEST_F(StringTableTest, LoadsFilesPlainAndCompressed) {
  const std::string plain = Row("a", "plain") + Row("b", "kept");
  const std::string text = Row("a", "packed");
  const std::string packed = Zxml(text, static_cast<uint32_t>(text.size()));
  const std::string damaged = Zxml(text, 4);  // inflates to more than it claims
  RegisterMemoryFileAs("strings.xml", plain.data(), static_cast<unsigned>(plain.size()));
  RegisterMemoryFileAs("strings_packed.xml", packed.data(), static_cast<unsigned>(packed.size()));
  RegisterMemoryFileAs("strings_bad.xml", damaged.data(), static_cast<unsigned>(damaged.size()));

  EXPECT_TRUE(table.LoadAll("strings.xml"));
  EXPECT_TRUE(table.LoadFile("strings_packed.xml"));
  EXPECT_STREQ(table.Find("a")->CStr(), "packed");
  EXPECT_STREQ(table.Find("b")->CStr(), "kept");
  // A damaged file adds nothing, and one line says which file it was and
  // why.
  RegisterMemoryFileAs("strings_junk.xml", "junk", 4);
  const struct {
    const char* name;
    const char* reported;
  } damaged_files[] = {
      {"strings_bad.xml",
       "strings_bad.xml: the compressed string table is damaged (stream inflates to more than "
       "the plain size of 4 bytes) and gives no strings\n"},
      {"strings_junk.xml", "strings_junk.xml:1:1: text outside the document's element\n"},
  };
  for (const auto& c : damaged_files) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table.LoadFile(c.name));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported);
  }
  EXPECT_STREQ(table.Find("a")->CStr(), "packed");

  EXPECT_TRUE(table.LoadAll("strings_packed.xml"));
  EXPECT_EQ(table.Find("b"), nullptr);
  EXPECT_FALSE(table.LoadAll("no_such_file.xml"));
  EXPECT_EQ(table.Size(), 0u);
  for (const char* name :
       {"strings.xml", "strings_packed.xml", "strings_bad.xml", "strings_junk.xml"}) {
    RegisterMemoryFileAs(name, nullptr, 0);
  }
}

// A file cut in the middle of a row keeps the rows before it; one line
// names the file, the line and column of the damage and what it is. A label
// asked for again and again is logged missing once.
TEST_F(StringTableTest, ACutFileKeepsTheRowsBeforeTheCutAndSaysWhere) {
  const std::string whole = "<Workbook><Table>\n" + Row("a", "one") + Row("b", "two") +
                            Row("c", "three") + "</Table></Workbook>\n";
  const std::string cut = whole.substr(0, whole.find("three") + 2);
  RegisterMemoryFileAs("strings_cut.xml", cut.data(), static_cast<unsigned>(cut.size()));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(table.LoadAll("strings_cut.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_cut.xml:4:64: the file ends inside <Data> (opened at line 4, column 56)\n");
  ASSERT_NE(table.Find("b"), nullptr);
  EXPECT_STREQ(table.Find("b")->CStr(), "two");
  EXPECT_EQ(table.Find("c"), nullptr);
  EXPECT_EQ(table.Size(), 2u);
  for (int frame = 0; frame < 5; ++frame) EXPECT_STREQ(Get("c").CStr(), "#####");
  const std::string text = log.Text();
  const std::string missing = ": ##### : Missing string for label 'c'";
  ASSERT_NE(text.find(missing), std::string::npos) << text;
  EXPECT_EQ(text.find(missing, text.find(missing) + 1), std::string::npos) << text;
  RegisterMemoryFileAs("strings_cut.xml", nullptr, 0);
}

// A damaged row is left out and named with its place; every intact row is
// kept, those after the damage too. Several damaged rows are each left out,
// the first named on standard error, the others in the log.
TEST_F(StringTableTest, ADamagedRowIsLeftOutAndTheOthersKept) {
  const std::string head = "<?xml version=\"1.0\"?>\n<Workbook>\n<Worksheet><Table>\n";
  const std::string tail = "</Table></Worksheet>\n</Workbook>\n";
  const struct {
    const char* label;
    std::string text;
    const char* missing;  // the rows left out, in label order
    const char* said;     // standard error
    const char* logged;   // further in the log, or null
  } cases[] = {
      {"markup in a text",
       head + Row("r1", "one") + Row("r2", "Line one<br>Line two") + Row("r3", "three") +
           Row("r4", "four") + Row("r5", "five") + Row("r6", "six") + tail,
       "r2", "strings_rows.xml:5:83: </Data> where <br> (opened at line 5, column 71) should close\n",
       nullptr},
      {"two damaged rows",
       head + Row("r1", "one") + Row("r2", "a<b") + Row("r3", "three") +
           "<Row><Cell><Data>r4</Data></Cell><Cell><Data x=1>four</Data></Cell></Row>\n" +
           Row("r5", "five") + Row("r6", "six") + tail,
       "r2 r4", "strings_rows.xml:5:64: the tag <b> is not closed\n",
       "strings_rows.xml:7:48: the value of the attribute 'x' is not quoted"},
      {"cut in the last row", head + Row("r1", "one") + Row("r2", "two") + "<Row><Cell><Da", "r3 r4 r5 r6",
       "strings_rows.xml:6:12: the tag <Da> is not closed\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RegisterMemoryFileAs("strings_rows.xml", c.text.data(), static_cast<unsigned>(c.text.size()));
    const size_t logBefore = log.Text().size();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table.LoadAll("strings_rows.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    std::string missing;
    for (const char* label : {"r1", "r2", "r3", "r4", "r5", "r6"})
      if (table.Find(label) == nullptr) missing += (missing.empty() ? "" : " ") + std::string(label);
    EXPECT_EQ(missing, c.missing);
    if (const TString* kept = table.Find("r3")) {
      EXPECT_STREQ(kept->CStr(), "three");
    }
    if (c.logged != nullptr) {
      EXPECT_NE(log.Text().find(c.logged, logBefore), std::string::npos) << log.Text();
    }
  }
  RegisterMemoryFileAs("strings_rows.xml", nullptr, 0);
}

TEST_F(StringTableTest, FlashLabels) {
  Load(Row("flash01_02", "") + Row("flash7", "") + Row("flashy", "") + Row("other", "") +
       Row("flash", "") + Row("flash -3_x", ""));
  std::vector<TString> labels;
  table.GetFlashLabels(labels);
  std::vector<std::string> names;
  for (const TString& l : labels) names.emplace_back(l.CStr());
  EXPECT_EQ(names, (std::vector<std::string>{"flash", "flash -3_x", "flash01_02", "flash7"}));

  Load(Row("FLASH_title", ""));
  labels.clear();
  table.GetFlashLabels(labels);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_STREQ(labels[0].CStr(), "FLASH_title");
}

}  // namespace
