#include "core/platform/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <string>

#include "core/platform/log/failure.h"
#include "support/descriptor_limit.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBanner =
    "\r\n\r\n\r\n\r\n ****************** LOG WRAP AROUND ******************\r\n\r\n\r\n\r\n";

// Whether text starts with a ctime text (such as "Sun Dec 13 15:09:27 2026")
// followed by ": ".
bool StartsWithTime(const std::string& text) {
  const std::string shape = "Aaa Aaa _9 99:99:99 9999: ";
  if (text.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool ok = shape[i] == 'A'   ? std::isupper(c)
                    : shape[i] == 'a' ? std::islower(c)
                    : shape[i] == '9' ? std::isdigit(c)
                    : shape[i] == '_' ? (c == ' ' || std::isdigit(c))
                                      : c == static_cast<unsigned char>(shape[i]);
    if (!ok) return false;
  }
  return true;
}

class LogTest : public testing::Test {
 protected:
  void TearDown() override { SetLogFile(nullptr); }
  std::string LogFile() const { return (mFolder / "logfile.txt").string(); }
  std::string ReadLog() const { return test_support::ReadWholeFile(LogFile()); }

  test_support::TempFolder mRoot{"logtest"};
  fs::path mFolder = mRoot / "logs";
};

TEST_F(LogTest, LinesCarryTheTimeAndEndInCrLf) {
  SetLogFile(mFolder.c_str());
  EXPECT_TRUE(fs::is_directory(mFolder));
  EXPECT_STREQ(GetLogFilePath().CStr(), LogFile().c_str());
  EXPECT_FALSE(fs::exists(LogFile()));  // the first line creates it
  Log("hello %d", 5);
  Log("two\nlines");
  const std::string text = ReadLog();
  EXPECT_TRUE(StartsWithTime(text)) << text;
  EXPECT_TRUE(StartsWithTime(text.substr(35))) << text;
  EXPECT_EQ(text.size(), 2 * 26 + std::string("hello 5\r\ntwo\r\nlines\r\n").size());
  EXPECT_EQ(text.substr(26, 9), "hello 5\r\n");
  EXPECT_EQ(text.substr(text.size() - 12), "two\r\nlines\r\n");
}

TEST_F(LogTest, StartingTheLogDeletesTheOldFile) {
  fs::create_directories(mFolder);
  std::ofstream(LogFile()) << "old contents";
  SetLogFile(mFolder.c_str());
  EXPECT_FALSE(fs::exists(LogFile()));
  Log("new");
  EXPECT_EQ(ReadLog().substr(24), ": new\r\n");
}

// A log that opened and then cannot take its lines (a full disk, a limit on
// file sizes) is said on standard error once, with the system's reason; a
// log started anew says it again when it fails again.
TEST_F(LogTest, LinesThatCannotBeWrittenAreSaidOnce) {
  for (int run = 0; run < 2; ++run) {
    SetLogFile(mFolder.c_str());
    Log("fits");
    testing::internal::CaptureStderr();
    {
      // (larger than what standard error's capture takes)
      test_support::FileSizeLimit full(512);
      for (int i = 0; i < 12; ++i) Log("a line that does not fit any more %d", i);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The log \"" + LogFile() + "\" cannot be written (File too large): its lines are lost\n");
    EXPECT_EQ(ReadLog().substr(24, 8), ": fits\r\n");
  }
}

// A log file that cannot be opened (the process is short of descriptors, a
// folder stands in its place) loses its lines, and the player hears it
// once, with the system's reason, not once a line; once the log takes a
// line again, a later loss is said again.
TEST_F(LogTest, LinesThatCannotBeOpenedAreSaidLostOnce) {
  const struct {
    const char* what;
    const char* reason;
    bool folderInPlace;  // else short of descriptors
  } cases[] = {
      {"short of descriptors", "Too many open files", false},
      {"a folder in the file's place", "Is a directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLogFile(mFolder.c_str());
    Log("first");
    const std::string said = "The log \"" + LogFile() + "\" cannot be written (" + c.reason +
                             "): its lines are lost\n";
    for (int spell = 0; spell < 2; ++spell) {
      testing::internal::CaptureStderr();
      if (c.folderInPlace) {
        fs::remove(LogFile());
        fs::create_directory(LogFile());
        for (int i = 0; i < 3; ++i) Log("lost %d", i);
        fs::remove(LogFile());
      } else {
        test_support::DescriptorLimit none(0);
        for (int i = 0; i < 3; ++i) Log("lost %d", i);
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), said) << spell;
      Log("back %d", spell);
      EXPECT_EQ(ReadLog().find("lost"), std::string::npos);
      EXPECT_NE(ReadLog().find(": back " + std::to_string(spell) + "\r\n"), std::string::npos);
    }
  }
}

// A log removed or emptied while the game runs goes on at its (new) end:
// no hole of zero bytes where the old lines were; the last line of a
// process that ends at once follows there too.
TEST_F(LogTest, ALogRemovedOrEmptiedGoesOnAtItsEnd) {
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "emptied");
    SetLogFile(mFolder.c_str());
    for (int i = 0; i < 20; ++i) Log("an earlier line %d", i);
    if (removed)
      fs::remove(LogFile());
    else
      fs::resize_file(LogFile(), 0);
    Log("after");
    LogLastLine("the end");
    const std::string text = ReadLog();
    EXPECT_EQ(text.find('\0'), std::string::npos);
    ASSERT_EQ(text.size(), 2 * 26 + std::string("after\r\nthe end\r\n").size()) << text;
    EXPECT_EQ(text.substr(24, 9), ": after\r\n");
    EXPECT_EQ(text.substr(33 + 24), ": the end\r\n");
  }
}

TEST_F(LogTest, WithoutAPathNothingIsWritten) {
  SetLogFile(mFolder.c_str());
  Log("kept");
  SetLogFile(nullptr);
  EXPECT_EQ(GetLogFilePath().Length(), 0u);
  Log("dropped");
  EXPECT_EQ(ReadLog().find("dropped"), std::string::npos);
}

TEST_F(LogTest, AnUnopenableFileLosesTheLineOnly) {
  SetLogFile(mFolder.c_str());
  fs::create_directory(LogFile());  // in the way of the file
  Log("lost");
  fs::remove(LogFile());
  Log("written");
  EXPECT_EQ(ReadLog().substr(24), ": written\r\n");
}

// An error goes to the log and to standard error, where it still arrives
// when no log is written or the file cannot be opened (which is said too).
TEST_F(LogTest, ErrorsGoToStandardErrorAsWell) {
  SetLogFile(mFolder.c_str());
  testing::internal::CaptureStderr();
  LogError("cannot read %s", "x.png");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read x.png\n");
  EXPECT_EQ(ReadLog().substr(24), ": cannot read x.png\r\n");

  fs::remove(LogFile());
  fs::create_directory(LogFile());  // in the way of the file
  testing::internal::CaptureStderr();
  LogError("still seen");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "still seen\nThe log \"" + LogFile() +
                "\" cannot be written (Is a directory): its lines are lost\n");
}

// What is said before the log starts reaches the terminal at once and the
// log when it starts; stopping the log forgets what still waits.
TEST_F(LogTest, EarlyErrorsWaitForTheLog) {
  testing::internal::CaptureStderr();
  LogErrorEarly("dropped %d", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dropped 1\n");
  SetLogFile(nullptr);
  testing::internal::CaptureStderr();
  LogErrorEarly("waits %d", 2);
  SetLogFile(mFolder.c_str());
  LogErrorEarly("at once");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "waits 2\nat once\n");
  const std::string text = ReadLog();
  EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
  EXPECT_EQ(text.substr(24, 11), ": waits 2\r\n") << text;
  EXPECT_EQ(text.substr(text.size() - 11), ": at once\r\n") << text;
}

// The line of a process that ends at once: written after the others with
// the time as every line has it, and only where a log file is written.
TEST_F(LogTest, TheLastLineFollowsTheOthers) {
  LogLastLine("nowhere");
  SetLogFile(mFolder.c_str());
  LogLastLine("before the file");
  EXPECT_FALSE(fs::exists(LogFile()));
  Log("first");
  LogLastLine("the end\n");
  const std::string text = ReadLog();
  ASSERT_EQ(text.size(), 2 * 26 + std::string("first\r\nthe end\r\n").size()) << text;
  EXPECT_TRUE(StartsWithTime(text.substr(33))) << text;
  // The same local time as the line before (made without the C library's
  // time-zone services).
  const auto seconds = [](const std::string& time) {
    return std::stoi(time.substr(11, 2)) * 3600 + std::stoi(time.substr(14, 2)) * 60 +
           std::stoi(time.substr(17, 2));
  };
  EXPECT_EQ(text.substr(33, 10) + text.substr(33 + 19, 5), text.substr(0, 10) + text.substr(19, 5));
  EXPECT_LE(seconds(text.substr(33)) - seconds(text), 1) << text;
  EXPECT_EQ(text.substr(33 + 24), ": the end\r\n");
}

TEST_F(LogTest, WritingWrapsAroundAfter100KiB) {
  SetLogFile(mFolder.c_str());
  const std::string filler(968, 'x');  // lines of 1000 bytes with the time and CR LF
  int lines = 0;
  while (fs::exists(LogFile()) ? fs::file_size(LogFile()) <= 102400 : true) {
    Log("%04d%s", lines++, filler.c_str());
  }
  const auto fullSize = fs::file_size(LogFile());
  EXPECT_EQ(fullSize, 103000u);
  Log("after the wrap");
  std::string text = ReadLog();
  EXPECT_EQ(text.size(), fullSize);  // not truncated
  const size_t bannerLength = std::string(kBanner).size();
  EXPECT_EQ(text.substr(51200, bannerLength), kBanner);
  const size_t lineStart = 51200 + bannerLength;
  EXPECT_EQ(text.substr(lineStart + 24, 18), ": after the wrap\r\n");
  // Later lines follow it; older text beyond stays until overwritten.
  Log("next");
  text = ReadLog();
  EXPECT_EQ(text.substr(lineStart + 42 + 24, 8), ": next\r\n");
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.size(), fullSize);
}

TEST_F(LogTest, FailureReportsGoToTheLog) {
  SetLogFile(mFolder.c_str());
  gFailure->Report("bad index", 42, "particles.cpp");
  gFailure->ReportMessage("plain 100%");
  const std::string text = ReadLog();
  EXPECT_NE(text.find(": particles.cpp(42): bad index\r\n"), std::string::npos);
  EXPECT_NE(text.find(": plain 100%\r\n"), std::string::npos);
}

}  // namespace

// A runaway message is cut to a bounded line, never in the middle of a UTF-8
// character, and the cut is marked; the next line is whole.
TEST_F(LogTest, AnOverlongMessageIsCutAtACharacterBoundary) {
  SetLogFile(mFolder.c_str());
  std::string huge(4095, 'x');
  for (int i = 0; i < 100000; ++i) huge += "\xC3\xA9";  // "é", two bytes each
  Log("%s", huge.c_str());
  Log("after");
  const std::string text = ReadLog();
  const size_t firstEnd = text.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  const std::string first = text.substr(26, firstEnd - 26);
  EXPECT_EQ(first, std::string(4095, 'x') + " [...]");
  EXPECT_EQ(text.substr(text.size() - 7), "after\r\n");
}
