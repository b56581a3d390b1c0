#include "core/render/text/string_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "support/named_pipe_reader.h"
#include "support/temp_folder.h"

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
  // The message begins with a blank, after the log's time and ": ".
  EXPECT_NE(log.Text().find(":  ##### : Missing string for label 'sale'"), std::string::npos)
      << log.Text();
}

TEST_F(StringTableTest, StringTestMasksEveryByteButBlanks) {
  Load(Row("hello", "Hello World") + Row("accent", "\xC3\xA9t\xC3\xA9"));
  settings.SetConfig(kSettingStringTest, "1");
  EXPECT_STREQ(Get("hello").CStr(), "xxxxx xxxxx");
  EXPECT_STREQ(Get("accent").CStr(), "xxxxx");
}

// A text of a few hundred kilobytes (a credits page, a book in a game) comes
// back whole, each escape filled in its place, plain or masked.
TEST_F(StringTableTest, ALongTextExpandsWhole) {
  std::string stored;
  std::string expected;
  for (int i = 0; stored.size() < 300000; ++i) {
    const std::string line = "line " + std::to_string(i) + ": ";
    stored += line + "%1% of %title%, 100%% sure\n";
    expected += line + "the player of The %1% Game, 100% sure\n";
  }
  Load(Row("title", "The %1% Game") + Row("book", stored));
  const TString text = Get("book", "the player");
  ASSERT_EQ(text.Length(), expected.size());
  EXPECT_TRUE(std::string(text.CStr()) == expected);
  settings.SetConfig(kSettingStringTest, "1");
  std::string masked = expected;
  for (char& c : masked) c = c == ' ' ? ' ' : 'x';
  EXPECT_TRUE(std::string(Get("book", "the player").CStr()) == masked);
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
  // Nor can a table that yields nothing at all be what its author meant:
  // empty, blank or without rows, it is named as a damaged one is.
  RegisterMemoryFileAs("strings_empty.xml", "", 0);
  RegisterMemoryFileAs("strings_blank.xml", " \n\t\r\n", 5);
  const std::string rowless = "<?xml version=\"1.0\"?><Workbook><Table></Table></Workbook>";
  RegisterMemoryFileAs("strings_rowless.xml", rowless.data(), static_cast<unsigned>(rowless.size()));
  const struct {
    const char* name;
    const char* reported;
  } damaged_files[] = {
      {"strings_empty.xml", "strings_empty.xml: the string table is empty: it holds no strings\n"},
      {"strings_blank.xml",
       "strings_blank.xml: the string table holds no strings: it is damaged or not a string "
       "table\n"},
      {"strings_rowless.xml",
       "strings_rowless.xml: the string table holds no strings: it is damaged or not a string "
       "table\n"},
      {"strings_bad.xml",
       "strings_bad.xml: the compressed string table is damaged (stream inflates to more than "
       "the plain size of 4 bytes) and gives no strings\n"},
      {"strings_junk.xml",
       "strings_junk.xml: the string table holds no strings: it is damaged or not a string "
       "table\n"},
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
       {"strings.xml", "strings_packed.xml", "strings_bad.xml", "strings_junk.xml",
        "strings_empty.xml", "strings_blank.xml", "strings_rowless.xml"}) {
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
            "strings_cut.xml:4:56: warning: the text of 'c' is not closed; the row is left out\n");
  ASSERT_NE(table.Find("b"), nullptr);
  EXPECT_STREQ(table.Find("b")->CStr(), "two");
  EXPECT_EQ(table.Find("c"), nullptr);
  EXPECT_EQ(table.Size(), 2u);
  for (int frame = 0; frame < 5; ++frame) EXPECT_STREQ(Get("c").CStr(), "#####");
  const std::string text = log.Text();
  const std::string missing = ":  ##### : Missing string for label 'c'";
  ASSERT_NE(text.find(missing), std::string::npos) << text;
  EXPECT_EQ(text.find(missing, text.find(missing) + 1), std::string::npos) << text;
  // Cut before the text's cell: the last row has lost its text.
  const std::string before = whole.substr(0, whole.find("three") - 3);
  RegisterMemoryFileAs("strings_cut.xml", before.data(), static_cast<unsigned>(before.size()));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(table.LoadAll("strings_cut.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_cut.xml:4:59: warning: the file ends inside a tag or a text: it is cut "
            "short\n");
  EXPECT_EQ(table.Find("c"), nullptr);
  EXPECT_EQ(table.Size(), 2u);
  RegisterMemoryFileAs("strings_cut.xml", nullptr, 0);
}

// A label the table lacks, or whose text has an escape that cannot be
// filled, shows "#####" and is said once per label, in the log and on
// standard error with the table's file, however often it is asked for:
// labels that differ only in their digits are different labels. The record
// of them is bounded, and says once that it is full. A table that holds no
// label was named as it was read, and its labels add nothing.
TEST_F(StringTableTest, AMissingLabelIsNamedOncePerLabel) {
  ForgetContentErrors();
  const std::string text = Row("a", "one") + Row("score", "%9%");
  RegisterMemoryFileAs("strings_some.xml", text.data(), static_cast<unsigned>(text.size()));
  ASSERT_TRUE(table.LoadAll("strings_some.xml"));
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame)
    for (const char* label : {"level1_title", "level2_title", "score", "a"})
      EXPECT_STREQ(Get(label).CStr(), *label == 'a' ? "one" : "#####") << label;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_some.xml: the string table has no label 'level1_title': its text shows as "
            "\"#####\"\n"
            "strings_some.xml: the string table has no label 'level2_title': its text shows as "
            "\"#####\"\n"
            "strings_some.xml: the text of the label 'score' holds an escape that cannot be "
            "filled: it shows as \"#####\"\n");
  const std::string logged = log.Text();
  for (const char* label : {"level1_title", "level2_title", "score"}) {
    const std::string line = std::string(":  ##### : Missing string for label '") + label + "'";
    ASSERT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find(line), logged.rfind(line)) << logged;
  }

  // Labels of a script's making, each new and long: the record of those said
  // stays bounded. Once it is full that is said once, and the labels after
  // it are not named, however often they are asked for.
  const std::string pad(1000, 'x');
  testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 6000; ++i)
      EXPECT_STREQ(Get(("made_" + std::to_string(i) + pad).c_str()).CStr(), "#####");
  const std::string many = testing::internal::GetCapturedStderr();
  const std::string full = "strings_some.xml: so many labels are missing that the record of them "
                           "is full (1024 KiB): the labels missing from now on are not named; "
                           "their texts show as \"#####\"\n";
  EXPECT_EQ(test_support::CountOccurrences(many, full), 1) << many.substr(0, 2000);

  const std::string none = "<Workbook></Workbook>";
  RegisterMemoryFileAs("strings_none.xml", none.data(), static_cast<unsigned>(none.size()));
  testing::internal::CaptureStderr();
  table.LoadAll("strings_none.xml");
  EXPECT_STREQ(Get("level1_title").CStr(), "#####");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_none.xml: the string table holds no strings: it is damaged or not a string "
            "table\n");
  RegisterMemoryFileAs("strings_some.xml", nullptr, 0);
  RegisterMemoryFileAs("strings_none.xml", nullptr, 0);
  ForgetContentErrors();
}

// Rows are read as the scan finds them, whatever XML around them says:
// a text stops at its first "<" (said, with its place, when that "<" begins
// no end tag); a row is left out only when its label or text is not closed.
TEST_F(StringTableTest, RowsAreReadAsTheScanFindsThem) {
  const std::string head = "<?xml version=\"1.0\"?>\n<Workbook>\n<Worksheet><Table>\n";
  const std::string tail = "</Table></Worksheet>\n</Workbook>\n";
  const struct {
    const char* label;
    std::string row;
    const char* r2;    // its text, or null when it is left out
    const char* said;  // standard error
  } cases[] = {
      {"a bare attribute value",
       "<Row ss:Height=13.5><Cell><Data>r2</Data></Cell><Cell><Data>two</Data></Cell></Row>\n",
       "two", ""},
      {"a bare attribute name",
       "<Row hidden><Cell><Data>r2</Data></Cell><Cell><Data>two</Data></Cell></Row>\n", "two", ""},
      {"no </Row> and no </Cell>", "<Row><Cell><Data>r2</Data><Cell><Data>two</Data>\n", "two",
       ""},
      {"an end tag in another case",
       "<Row><Cell><Data>r2</data></Cell><Cell><Data>two</DATA></Cell></Row>\n", "two", ""},
      {"markup in a text", Row("r2", "Line one<br>Line two"), "Line one",
       "strings_rows.xml:5:71: warning: the text of 'r2' ends at a '<' that begins no end tag; it "
       "is read up to there\n"},
      {"a comment in a text", Row("r2", "Hello<!-- note -->World"), "Hello",
       "strings_rows.xml:5:68: warning: the text of 'r2' ends at a '<' that begins no end tag; it "
       "is read up to there\n"},
      {"a '<' in a text", Row("r2", "a<b"), "a",
       "strings_rows.xml:5:64: warning: the text of 'r2' ends at a '<' that begins no end tag; it "
       "is read up to there\n"},
      {"a text cut by the next row", "<Row><Cell><Data>r2</Data></Cell><Cell><Data>two\n", "two\n",
       "strings_rows.xml:6:1: warning: the text of 'r2' ends at a '<' that begins no end tag; it "
       "is read up to there\n"},
      {"a label without its '>'", "<Row><Cell><Data ss:Type=\"String\"\n", nullptr,
       "strings_rows.xml:5:12: warning: the first cell of the row is not closed; the row is left "
       "out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetContentErrors();
    const std::string text = head + Row("r1", "one") + c.row + Row("r3", "three") + tail;
    RegisterMemoryFileAs("strings_rows.xml", text.data(), static_cast<unsigned>(text.size()));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table.LoadAll("strings_rows.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    ASSERT_NE(table.Find("r1"), nullptr);
    EXPECT_STREQ(table.Find("r1")->CStr(), "one");
    ASSERT_NE(table.Find("r3"), nullptr);
    EXPECT_STREQ(table.Find("r3")->CStr(), "three");
    const TString* r2 = table.Find("r2");
    EXPECT_EQ(std::string(r2 != nullptr ? r2->CStr() : "(left out)"),
              std::string(c.r2 != nullptr ? c.r2 : "(left out)"));
  }
  RegisterMemoryFileAs("strings_rows.xml", nullptr, 0);
}

// A row commented out is read like any other, since the scan does not
// know comments: a later row of a label replaces the earlier one, and a
// "<!--" ends a text as any "<" does. The first such row is said once. A
// row before a comment keeps its text.
TEST_F(StringTableTest, RowsInCommentsAreRead) {
  const std::string text =
      "<Table>" + Row("a", "A") + Row("b", "B") +
      "<!-- <Row><Cell><Data>c</Data></Cell><Cell><Data>Old</Data></Cell></Row> -->\n" + "<!-- " +
      Row("a", "Older") + " -->" + "<!--" + Row("d", "D") + "-->" + Row("e", "E") +
      "<Row><Cell><Data>f</Data></Cell><!-- <Cell><Data>no</Data></Cell> --><Cell><Data>F<!-- x "
      "-->G</Data></Cell></Row></Table>";
  RegisterMemoryFileAs("strings_commented.xml", text.data(), static_cast<unsigned>(text.size()));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(table.LoadAll("strings_commented.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_commented.xml:3:6: warning: this row is inside a comment (<!--) and is read "
            "all the same\n");
  std::string read;
  for (const TString& label : table.Labels())
    read += std::string(label.CStr()) + "=" + table.Find(label)->CStr() + " ";
  EXPECT_EQ(read, "a=Older b=B c=Old d=D e=E f=no ");
  // A comment that is not closed runs to the end; its rows are read too.
  ForgetContentErrors();
  const std::string open = Row("a", "A") + "<!-- " + Row("b", "B");
  RegisterMemoryFileAs("strings_commented.xml", open.data(), static_cast<unsigned>(open.size()));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(table.LoadAll("strings_commented.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_commented.xml:2:6: warning: this row is inside a comment (<!--) and is read "
            "all the same\n");
  EXPECT_EQ(table.Size(), 2u);
  RegisterMemoryFileAs("strings_commented.xml", nullptr, 0);
}

// A table declared in a single-byte encoding is read as the XML readers
// read such text: turned into UTF-8, or read as UTF-8 when its whole text is
// UTF-8 (its declaration named once, with its place). Text with UTF-8 and
// bytes that are not is read as declared, and said.
TEST_F(StringTableTest, ATableIsReadInItsDeclaredEncoding) {
  const struct {
    const char* label;
    std::string head;
    std::string text;  // the text of the row 'a'
    const char* read;
    const char* said;
  } cases[] = {
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "caf\xE9", "caf\xC3\xA9",
       ""},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", "\x93Hi\x94",
       "\xE2\x80\x9CHi\xE2\x80\x9D", ""},
      {"UTF-8 under a Latin-1 declaration", "<?xml version='1.0' encoding='iso-8859-1'?>\n",
       "caf\xC3\xA9", "caf\xC3\xA9",
       "strings_encoded.xml:1:1: warning: the document is declared ISO-8859-1, but its text is "
       "UTF-8: it is read as UTF-8 (the declaration should say UTF-8, or be left out)\n"},
      {"UTF-8 and Latin-1 bytes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
       "caf\xC3\xA9 \xE9", "caf\xC3\x83\xC2\xA9 \xC3\xA9",
       "strings_encoded.xml:2:72: warning: UTF-8 text in a document declared ISO-8859-1; it is "
       "read as ISO-8859-1, a byte a character, as declared\n"},
      {"no declaration", "", "caf\xC3\xA9", "caf\xC3\xA9", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetContentErrors();
    const std::string text = c.head + "<Table>" + Row("a", c.text) + "</Table>";
    RegisterMemoryFileAs("strings_encoded.xml", text.data(), static_cast<unsigned>(text.size()));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table.LoadAll("strings_encoded.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    ASSERT_NE(table.Find("a"), nullptr);
    EXPECT_EQ(std::string(table.Find("a")->CStr()), c.read);
  }
  RegisterMemoryFileAs("strings_encoded.xml", nullptr, 0);
}

// A table that ends in a DOS end-of-file byte is not cut short: its last
// row, a label alone, stores an empty text, and nothing is said.
TEST_F(StringTableTest, AnEndOfFileByteAfterTheTableCutsNothing) {
  const std::string text = "<Workbook><Table>\n" + Row("a", "one") +
                           "<Row><Cell><Data>b</Data></Cell></Row>\n</Table></Workbook>\r\n\x1A";
  RegisterMemoryFileAs("strings_eof.xml", text.data(), static_cast<unsigned>(text.size()));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(table.LoadAll("strings_eof.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(table.Find("b"), nullptr);
  EXPECT_STREQ(table.Find("b")->CStr(), "");
  EXPECT_EQ(table.Size(), 2u);
  RegisterMemoryFileAs("strings_eof.xml", nullptr, 0);
}

// The game's table that cannot be opened is named once, however often it
// is loaded (at start-up and again for the language).
TEST_F(StringTableTest, AMissingTableIsNamedOnce) {
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(table.LoadAll("strings_missing.xml"));
  EXPECT_FALSE(table.LoadAll("strings_missing.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "strings_missing.xml: the string table cannot be opened: the game's texts show as "
            "\"#####\"\n");
  EXPECT_NE(log.Text().find("strings_missing.xml: the string table cannot be opened"),
            std::string::npos);
  ForgetContentErrors();
}

// A named pipe in the table's place is never opened (opening it would wait
// for a writer for ever): it is named once, and the game goes on without
// its texts.
TEST_F(StringTableTest, ANamedPipeInTheTablesPlaceIsRefusedUnread) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("strings-pipe-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "strings.xml").c_str(), 0600), 0);
  SetDataFolders(folder.c_str(), "", "");
  IndexAssetFolder(folder.c_str(), "user:");
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  bool loaded = true;
  EXPECT_TRUE(test_support::EndsWithoutWaitingOn(
      (folder / "strings.xml").string(), [&] { loaded = table.LoadAll("user:strings.xml"); }));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "user:strings.xml: the string table is a named pipe, not a file, and is not read: the "
            "game's texts show as \"#####\"\n");
  ForgetContentErrors();
  ClearAssetIndex();
  SetDataFolders("", "", "");
  std::filesystem::remove_all(folder);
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
