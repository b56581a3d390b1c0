#include "core/platform/log/content_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/platform/log/log.h"
#include "core/platform/xml/xml_located_document.h"
#include "support/temp_folder.h"

namespace {

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class ContentErrorTest : public testing::Test {
 protected:
  void SetUp() override {
    ForgetContentErrors();
    SetLogFile(mRoot.Path().c_str());
  }
  void TearDown() override {
    SetLogFile(nullptr);
    ForgetContentErrors();
  }
  std::string ReadLog() const { return test_support::ReadWholeFile(mRoot / "logfile.txt"); }

  test_support::TempFolder mRoot{"content-error"};
};

// The error line names the file, the line and column it knows, and the
// reason, on standard error and in the log, and a repeat is not written.
TEST_F(ContentErrorTest, AnErrorIsNamedOnceWithItsPlaceOnStandardErrorAndInTheLog) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReportContentError("strings.xml", 9, 40, "the row is cut off"));
  EXPECT_FALSE(ReportContentError("strings.xml", 9, 40, "the row is cut off"));
  EXPECT_TRUE(ReportContentError("settings.xml", 3, 0, "no closing tag"));
  EXPECT_TRUE(ReportContentError("fx/sparks.lua", 0, 0, "cannot be read"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "strings.xml:9:40: the row is cut off\n"
                 "settings.xml:3: no closing tag\n"
                 "fx/sparks.lua: cannot be read\n");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("strings.xml:9:40: the row is cut off\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("strings.xml:9:40", log.find("strings.xml:9:40") + 1), std::string::npos)
      << log;
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReportContentError("strings.xml", 9, 40, "the row is cut off"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "strings.xml:9:40: the row is cut off\n");
}

// Each different fault is named once, whatever numbers its text holds: a
// script failing at one line with a frame counter in its message, or one
// raising such a text with no place, is named once; a second fault at the
// same place, or with no place at all, is named as well. A file the reader
// cannot place is one fault, whatever is said of it.
TEST_F(ContentErrorTest, EachDifferentFaultIsNamedOnceWhateverItsNumbers) {
  testing::internal::CaptureStderr();
  for (int frame = 1; frame <= 50; ++frame) {
    EXPECT_EQ(ReportLuaError(TString::Format("fx/sparks.lua:12: frame %d", frame)), frame == 1);
    EXPECT_EQ(ReportLuaError(TString::Format("storm %d", frame)), frame == 1);
    EXPECT_EQ(ReportLuaError(TString::Format("a table: 0x%x left at %d", 0x5e00 + frame, frame)),
              frame == 1);
  }
  EXPECT_TRUE(ReportLuaError("fx/sparks.lua:12: another fault at that line"));
  EXPECT_TRUE(ReportLuaError("fx/sparks.lua:13: another line"));
  EXPECT_TRUE(ReportContentError("images/cut.png", 0, 0, "Read Error"));
  EXPECT_FALSE(ReportContentError("images/cut.png", 0, 0, "the file cannot be opened"));
  EXPECT_TRUE(ReportLuaError("second, another fault"));
  // A script's file known, its errors raised without a line (error(text,
  // 0)) are told apart by their words as those with no file are.
  for (int click = 1; click <= 3; ++click) {
    EXPECT_EQ(ReportLuaError(TString::Format("no save slot %d", click), "scenes/a.lua"),
              click == 1);
    EXPECT_EQ(ReportLuaError("no network", "scenes/a.lua"), click == 1);
  }
  EXPECT_TRUE(ReportLuaError("not enough memory"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fx/sparks.lua:12: frame 1\n"
            "(unknown file): storm 1\n"
            "(unknown file): a table: 0x5e01 left at 1\n"
            "fx/sparks.lua:12: another fault at that line\n"
            "fx/sparks.lua:13: another line\n"
            "images/cut.png: Read Error\n"
            "(unknown file): second, another fault\n"
            "scenes/a.lua: no save slot 1\n"
            "scenes/a.lua: no network\n"
            "The game's scripts ran out of memory (not enough memory)\n");
  EXPECT_EQ(ReadLog().find("frame 2"), std::string::npos) << ReadLog();
}

// Only numbers are left out of what tells faults apart: names that hold a
// digit followed by letters (door2a, door2b) are two faults, while a
// counter written as a fraction or with an exponent, and an address, are
// numbers whatever their digits.
TEST_F(ContentErrorTest, NamesThatDifferInALetterAfterADigitAreDifferentFaults) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"no object named door2a", "no object named door2b", false},
      {"cannot open scenes/room1a.lua", "cannot open scenes/room1b.lua", false},
      {"the 1st try failed", "the 2nd try failed", false},
      {"no object named door2", "no object named door3", true},
      {"took 1.5 s", "took 12.25 s", true},
      {"reached 1e+20", "reached 3.5E-7", true},
      {"a table: 0x5e01", "a table: 0xbeef", true},
  };
  for (const Case& c : cases) {
    ForgetContentErrors();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReportLuaError(c.first)) << c.first;
    EXPECT_EQ(ReportLuaError(c.second), !c.same) << c.second;
    testing::internal::GetCapturedStderr();
  }
}

// What is kept of the faults named is bounded: a game raising new faults
// without end (texts that differ in words, not numbers) has them named
// until the record is full, which is said once; every later one goes to the
// log, counted, and nothing more to standard error.
TEST_F(ContentErrorTest, AFullRecordOfFaultsIsSaidOnceAndTheRestCounted) {
  const auto words = [](int n) {
    std::string text;
    for (; n > 0; n /= 26) text += static_cast<char>('a' + n % 26);
    return text;
  };
  testing::internal::CaptureStderr();
  constexpr int kFaults = 30000;
  for (int i = 1; i <= kFaults; ++i)
    EXPECT_TRUE(ReportLuaError(("fault " + words(i)).c_str())) << i;
  const std::string said = testing::internal::GetCapturedStderr();
  const size_t full =
      said.find("So many different faults were named that the record of them is full");
  ASSERT_NE(full, std::string::npos);
  EXPECT_EQ(said.find('\n', full), said.size() - 1) << "nothing named after the record filled";
  const size_t named = CountOf(said, "(unknown file): fault ");
  EXPECT_GT(named, 1000u);
  EXPECT_LT(named, static_cast<size_t>(kFaults));
  // The log wraps: the last of the faults past the record is in it.
  EXPECT_NE(ReadLog().find("(unknown file): fault " + words(kFaults) + " (fault " +
                           std::to_string(kFaults - named) + " past the record)"),
            std::string::npos);
  // A new run names them afresh.
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReportLuaError(("fault " + words(kFaults)).c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "(unknown file): fault " + words(kFaults) + "\n");
}

// A warning is dropped only where its place and its text repeat: a value
// both given again and not quoted is said twice at one place, each kind of
// form of a file is named once, and a second reading of the same file says
// nothing new. Where the reader adds an error, that error alone is named.
TEST_F(ContentErrorTest, AWarningIsDroppedOnlyWhereItsPlaceAndTextRepeat) {
  const char* const kText = "<k1 x=\"1\" x=2>";
  const char* const kLines[] = {
      "k.xml:1:13: warning: the value of the attribute 'x' is not quoted; it is read as written",
      "k.xml:1:13: warning: the attribute 'x' of <k1> is given again; the first value is read",
      "k.xml:1:15: warning: the file ends before <k1> is closed; it is read as closed there"};
  testing::internal::CaptureStderr();
  for (int reading = 0; reading < 2; ++reading) {
    TXmlLocatedDocument document;
    document.LoadText(kText, std::strlen(kText));
    ContentErrorList report;
    document.AddFaultsTo(report, "k.xml");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(kLines[0]) + "\n" + kLines[1] + "\n" + kLines[2] + "\n");
  const std::string log = ReadLog();
  for (const char* line : kLines) {
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << " in " << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << " once in " << log;
  }
  testing::internal::CaptureStderr();
  {
    TXmlLocatedDocument document;
    document.LoadText(kText, std::strlen(kText));
    ContentErrorList report;
    document.AddFaultsTo(report, "e.xml");
    report.Add({"e.xml", 0, 0, "the file holds no <settings>"});
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "e.xml: the file holds no <settings>\n");
  // An error at that place is a fault of its own, written once.
  EXPECT_TRUE(ReportContentError("k.xml", 1, 13, "an error"));
  EXPECT_FALSE(ReportContentError("k.xml", 1, 13, "an error"));
}

TEST_F(ContentErrorTest, LuaMessagesAreSplitIntoFileLineAndReason) {
  const struct {
    const char* message;
    const char* reported;
  } cases[] = {
      {"scenes/title.lua:3: '=' expected near 'x'", "scenes/title.lua:3: '=' expected near 'x'\n"},
      {"C:/game/a.lua:12: boom\nstack trace:\n\t...", "C:/game/a.lua:12: boom\n"},
      {"no place given", "(unknown file): no place given\n"},
      {"a.lua:x: not a line", "(unknown file): a.lua:x: not a line\n"},
      {"a.lua:99999999999: too far", "(unknown file): a.lua:99999999999: too far\n"},
      // The language's own word for memory running out names no file.
      {"not enough memory", "The game's scripts ran out of memory (not enough memory)\n"},
      // A script file run under its path as the chunk name is named by the
      // path; a chunk of code shown that way stays as the language gives it.
      {"[string \"scripts/game/values.lua\"]:3: '}' expected near `x'",
       "scripts/game/values.lua:3: '}' expected near `x'\n"},
      {"[string \"x = = 1\"]:1: unexpected symbol", "[string \"x = = 1\"]:1: unexpected symbol\n"},
      {"[string \"f=x.lua\"]:1: boom", "[string \"f=x.lua\"]:1: boom\n"},
      // The chunk's first line may hold what looks like a place of its own.
      {"[string \"-- saved 12:30:05...\"]:3: unexpected symbol",
       "[string \"-- saved 12:30:05...\"]:3: unexpected symbol\n"},
      // The loader's own failure names the file it could not read.
      {"cannot read scenes/gone.lua: No such file or directory",
       "scenes/gone.lua: the file cannot be read: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    // Each case is named as the first of its run (those of no file would
    // otherwise be named once in all).
    ForgetContentErrors();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReportLuaError(c.message));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported) << c.message;
  }
  // Without a place in the message, the file named by the reader.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReportLuaError("cannot read fx/gone.lua", "fx/gone.lua"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fx/gone.lua: cannot read fx/gone.lua\n");
}

// The faults of one reading: the first error is named (by place, where
// asked), or where each is named, each, and either way a warning added
// apart; the other warnings beside an error go to the log alone. Past the
// errors a list names, the others go to the log, counted in one named line.
// A sink takes every report instead.
TEST_F(ContentErrorTest, AListNamesItsFirstOrEachErrorAndLogsTheWarningsBesideThem) {
  const auto fill = [](ContentErrorList& list) {
    list.Add({"pools.xml", 7, 3, "a later fault"});
    list.Add({"pools.xml", 1, 1, "a form", ContentSeverity::kWarning});
    list.Add({"pools.xml", 2, 1, "the first fault"});
    list.AddNamed({"pools.xml", 3, 1, "a kind of form", ContentSeverity::kWarning});
    list.AddApart({"pools.xml", 4, 1, "a fault apart", ContentSeverity::kWarning});
    list.Add({"pools.xml", 2, 9, "a second fault"});
  };
  testing::internal::CaptureStderr();
  {
    ContentErrorList list(ContentErrorList::Order::kByPlace);
    fill(list);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pools.xml:2:1: the first fault\npools.xml:4:1: warning: a fault apart\n");
  const std::string log = ReadLog();
  for (const char* line :
       {"pools.xml:2:1: the first fault", "pools.xml:2:9: a second fault",
        "pools.xml:7:3: a later fault", "pools.xml:1:1: warning: a form",
        "pools.xml:3:1: warning: a kind of form", "pools.xml:4:1: warning: a fault apart"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
  // A fault logged as a later one is still named when it comes first.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReportContentError(ContentError{"pools.xml", 7, 3, "a later fault"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pools.xml:7:3: a later fault\n");

  ForgetContentErrors();
  testing::internal::CaptureStderr();
  {
    ContentErrorList list(ContentErrorList::Order::kByPlace, ContentErrorList::Errors::kEachNamed);
    fill(list);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pools.xml:2:1: the first fault\n"
                                                    "pools.xml:2:9: a second fault\n"
                                                    "pools.xml:4:1: warning: a fault apart\n"
                                                    "pools.xml:7:3: a later fault\n");

  // However many there are (the sounds of a game whose sound folder is
  // gone), each is named.
  testing::internal::CaptureStderr();
  {
    ContentErrorList list(ContentErrorList::Order::kAsAdded, ContentErrorList::Errors::kEachNamed);
    for (size_t i = 0; i < 500; ++i)
      list.Add({"zones/b.lua", static_cast<int>(i + 1), 0, TString::Format("no point p%zu", i)});
  }
  const std::string many = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test_support::CountOccurrences(many, "zones/b.lua:"), 500) << many;
  EXPECT_NE(many.find("zones/b.lua:500: no point p499\n"), std::string::npos) << many;

  static std::vector<std::string> sunk;
  SetContentErrorSink([](const ContentError& error, ContentErrorOutput output) {
    sunk.push_back((output == ContentErrorOutput::kNamed ? "named " : "logged ") +
                   std::string(error.Describe().CStr()));
  });
  testing::internal::CaptureStderr();
  ContentErrorList list;
  list.Add({"zones/a.lua", 4, 0, "no point"});
  list.Add({"zones/a.lua", 3, 0, "a form", ContentSeverity::kWarning});
  list.Add({"zones/a.lua", 2, 0, "no zone"});
  EXPECT_EQ(list.Report(), 3u);
  EXPECT_EQ(list.Report(), 0u);
  SetContentErrorSink(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(sunk, (std::vector<std::string>{"named zones/a.lua:4: no point",
                                            "logged zones/a.lua:3: warning: a form",
                                            "logged zones/a.lua:2: no zone"}));
}

// A file of more faults than a list holds (thousands: a hostile file, or
// one damaged throughout) has the first of them listed, its first error
// named wherever it comes, and the rest counted in one named line.
TEST_F(ContentErrorTest, AListOfManyFaultsCountsThoseItDoesNotList) {
  const size_t faults = ContentErrorList::kMaxListedBytes / 16;
  testing::internal::CaptureStderr();
  {
    ContentErrorList list;
    for (size_t i = 0; i < faults; ++i)
      list.Add({"pools.xml", static_cast<int>(i + 1), 1, "a missing sound",
                ContentSeverity::kWarning});
    list.Add({"pools.xml", 999999, 1, "the one error"});
    EXPECT_EQ(list.Report(), faults + 1);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("pools.xml:999999:1: the one error\npools.xml: warning: ", 0), 0u) << said;
  const size_t count = said.find(" more faults of the file are not listed: the list of a file's "
                                 "faults holds 256 KiB\n");
  ASSERT_NE(count, std::string::npos) << said;
  const size_t leftOut = std::stoul(said.substr(said.rfind(' ', count - 1) + 1));
  ASSERT_GT(leftOut, 0u);
  // The first of them are in the log, each of the others counted.
  const std::string listed = std::to_string(faults - leftOut);
  const std::string notListed = std::to_string(faults - leftOut + 1);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("pools.xml:" + listed + ":1: warning: a missing sound"), std::string::npos);
  EXPECT_EQ(log.find("pools.xml:" + notListed + ":1: warning: a missing sound"), std::string::npos);
  EXPECT_GT(faults - leftOut, 500u) << "a list holds hundreds of faults";
}

}  // namespace
