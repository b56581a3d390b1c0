#include "core/platform/files/data_folders.h"
#include "core/platform/prefs/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/prefs/legacy_prefs.h"
#include "core/platform/settings/platform_config.h"
#include "prefs_file.h"
#include "support/descriptor_limit.h"
#include "support/file_size_limit.h"
#include "support/named_pipe_reader.h"
#include "support/platform_test.h"

namespace {

constexpr const char* kKey = "Fz8kQw3LmN0p";
constexpr const char* kInstall = "c:/games/qev";

// The user data folder is the test folder.
class TPrefsTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetDataFolders(mRoot.c_str(), "", "");
  }

  std::string PathOf(const std::string& name) const { return Path(name); }
  std::string ReadFile(const std::string& name) const { return Slurp(name); }
  void WriteFile(const std::string& name, const std::string& bytes) const { Put(name, bytes); }
  bool Exists(const std::string& name) const { return mFolder.Exists(name); }
  // Makes "install.txt" readable with the given text (held by the fixture).
  void SetInstallText(const std::string& text) {
    mInstallText = text;
    RegisterMemoryFileAs("install.txt", mInstallText.data(),
                         static_cast<unsigned>(mInstallText.size()));
  }
  std::vector<std::string> Chunks(const std::string& name) const {
    TCipher cipher(kKey);
    return DescribePrefsFile(cipher, ReadFile(name));
  }

  std::string mInstallText;
};

TEST_F(TPrefsTest, ValuesSurviveARestart) {
  {
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kMissing);
    EXPECT_TRUE(prefs.SetPref("volume", "0.75", -1, false));
    EXPECT_TRUE(prefs.SetIntPref("level", 12, 0, false));
    EXPECT_TRUE(prefs.SetPref("name", "Ann \xC3\xA9", 1, false));
    EXPECT_TRUE(prefs.SetPref("empty", "", 1, true));
  }
  TPrefs again(true, kKey, kInstall);
  EXPECT_EQ(again.GetLoadState(), TPrefs::LoadState::kComplete);
  EXPECT_STREQ(again.GetPref("volume", "x", -1).CStr(), "0.75");
  EXPECT_EQ(again.GetIntPref("level", -5, 0), 12);
  EXPECT_STREQ(again.GetPref("name", "x", 1).CStr(), "Ann \xC3\xA9");
  EXPECT_STREQ(again.GetPref("empty", "x", 1).CStr(), "");
  EXPECT_EQ(again.GetUserCount(), 2);
  EXPECT_FALSE(Exists("prefs.dat.new"));
}

// A save keeps the file's permissions (a file its player made private
// stays so, through a link too); a file made new takes the default
// permissions of new files.
TEST_F(TPrefsTest, ASaveKeepsTheFilesPermissions) {
  const mode_t mask = umask(022);
  umask(mask);
  {
    TPrefs prefs(true, kKey, kInstall);
    ASSERT_TRUE(prefs.SetPref("level", "1", -1, true));
  }
  const auto permissions = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat(PathOf(name).c_str(), &info), 0) << name;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(permissions("prefs.dat"), 0666u & ~mask);
  std::filesystem::create_directories(PathOf("synced"));
  std::filesystem::rename(PathOf("prefs.dat"), PathOf("synced/prefs.dat"));
  for (const char* name : {"synced/prefs.dat", "linked.dat"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "linked.dat")
      std::filesystem::create_symlink("synced/prefs.dat", PathOf(name));
    ASSERT_EQ(chmod(PathOf("synced/prefs.dat").c_str(), 0600), 0);
    for (const char* level : {"2", "3"}) {
      TPrefs prefs(true, kKey, kInstall, (std::string("user:") + name).c_str());
      ASSERT_TRUE(prefs.SetPref("level", level, -1, true));
      EXPECT_EQ(permissions("synced/prefs.dat"), 0600u);
    }
  }
  EXPECT_STREQ(
      TPrefs(false, kKey, kInstall, "user:synced/prefs.dat").GetPref("level", "", -1).CStr(), "3");
}

TEST_F(TPrefsTest, OneValueForUserTwoWritesEverySlot) {
  {
    TPrefs prefs(true, kKey, kInstall);
    prefs.SetPref("score", "900", 2, true);
  }
  const std::vector<std::string> expected = {
      "IKEY c:/games/qev", "IKEY c:/games/qev", "USER 0", "USER 1", "USER 2", "USER 3",
      "KVPR score=900"};
  EXPECT_EQ(Chunks("prefs.dat"), expected);

  TPrefs again(true, kKey, kInstall);
  EXPECT_EQ(again.GetUserCount(), 3);
  EXPECT_STREQ(again.GetPref("score", "none", 2).CStr(), "900");
  EXPECT_STREQ(again.GetPref("score", "none", 1).CStr(), "none");
}

TEST_F(TPrefsTest, LookUpsNeverCreateSlots) {
  TPrefs prefs(true, kKey, kInstall);
  prefs.SetPref("g", "global", -1, false);
  EXPECT_STREQ(prefs.GetPref("g", "d", -1).CStr(), "global");
  EXPECT_STREQ(prefs.GetPref("g", "d", 0).CStr(), "d");
  EXPECT_STREQ(prefs.GetPref("g", "d", 7).CStr(), "d");
  EXPECT_STREQ(prefs.GetPref("g", "d", -9).CStr(), "d");
  EXPECT_EQ(prefs.GetIntPref("g", 4, -1), 0);  // not a number
  EXPECT_EQ(prefs.GetIntPref("missing", -4, -1), -4);
  EXPECT_EQ(prefs.GetUserCount(), 0);
}

TEST_F(TPrefsTest, RemovingAUserMovesTheOthersDown) {
  TPrefs prefs(true, kKey, kInstall);
  prefs.SetPref("g", "global", -1, false);
  for (int user = 0; user < 3; ++user) prefs.SetIntPref("id", 100 + user, user, false);
  prefs.RemoveUser(0);
  EXPECT_EQ(prefs.GetUserCount(), 2);
  EXPECT_EQ(prefs.GetIntPref("id", -1, 0), 101);
  EXPECT_EQ(prefs.GetIntPref("id", -1, 1), 102);
  EXPECT_STREQ(prefs.GetPref("g", "", -1).CStr(), "global");
  prefs.RemoveUser(2);
  prefs.RemoveUser(-1);
  EXPECT_EQ(prefs.GetUserCount(), 2);
  EXPECT_FALSE(Exists("prefs.dat"));  // memory only until a save
}

TEST_F(TPrefsTest, OtherInstallationsAreKeptAcrossSaves) {
  TCipher cipher(kKey);
  WriteFile("prefs.dat", BuildPrefsFile(cipher, {InstallChunk("other"), InstallChunk("other"),
                                                 UserChunk(0), ValueChunk("theirs", "1"),
                                                 InstallChunk(kInstall), UserChunk(0),
                                                 ValueChunk("mine", "2")}));
  {
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_STREQ(prefs.GetPref("mine", "", -1).CStr(), "2");
    EXPECT_STREQ(prefs.GetPref("theirs", "none", -1).CStr(), "none");
    prefs.SetPref("mine", "3", -1, true);
  }
  const std::vector<std::string> expected = {"IKEY c:/games/qev", "IKEY c:/games/qev",
                                             "USER 0",            "KVPR mine=3",
                                             "IKEY other",        "USER 0",
                                             "KVPR theirs=1"};
  EXPECT_EQ(Chunks("prefs.dat"), expected);
  TPrefs other(false, kKey, "OTHER");
  EXPECT_STREQ(other.GetPref("theirs", "", -1).CStr(), "1");
}

TEST_F(TPrefsTest, ValueChunksReadBackAsTheirText) {
  TCipher cipher(kKey);
  WriteFile("prefs.dat",
            BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0),
                                    ValueChunk("none", TByteArray{}),
                                    ValueChunk("cut", Bytes(std::string("ab\0cd", 5))),
                                    ValueChunk("bare", Bytes("no nul")),
                                    ValueChunk("twice", "old"), ValueChunk("twice", "new")}));
  TPrefs prefs(false, kKey, kInstall);
  EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kComplete);
  EXPECT_STREQ(prefs.GetPref("none", "d", -1).CStr(), "");
  EXPECT_STREQ(prefs.GetPref("cut", "d", -1).CStr(), "ab");
  EXPECT_STREQ(prefs.GetPref("bare", "d", -1).CStr(), "no nul");
  EXPECT_STREQ(prefs.GetPref("twice", "d", -1).CStr(), "new");
}

struct DamageCase {
  const char* what;
  std::vector<PrefsChunk> tail;  // chunks after a good start
  std::string trailing;          // raw bytes after them
};

// A good start (a global value and one user value), then damage: the reader
// keeps what came before, and the first save keeps the damaged file aside.
TEST_F(TPrefsTest, DamagedFilesKeepWhatWasReadableAndAreNotClobbered) {
  PrefsChunk zeroLength = UserChunk(1);
  zeroLength.lengthOverride = 0;
  PrefsChunk tooLong = ValueChunk("x", "y");
  tooLong.lengthOverride = 0x400001;
  PrefsChunk pastEnd = ValueChunk("x", "y");
  pastEnd.lengthOverride = 4000;
  PrefsChunk oddLength = ValueChunk("x", "y");
  oddLength.lengthOverride = 7;
  TByteArray longKey;
  AppendU16(longKey, 500);
  AppendBytes(longKey, "k", 2);
  const std::vector<DamageCase> cases = {
      {"length 0", {zeroLength, UserChunk(1), ValueChunk("lost", "1")}, ""},
      {"length 4194305", {tooLong}, ""},
      {"length past the end", {pastEnd}, ""},
      {"cipher text not whole blocks", {oddLength}, ""},
      {"user slot 1025", {UserChunk(1025), ValueChunk("lost", "1")}, ""},
      {"user slot out of order", {UserChunk(3), ValueChunk("lost", "1")}, ""},
      {"user slot again", {UserChunk(0), ValueChunk("kept", "lost")}, ""},
      {"short user chunk", {{"USER", {1}}}, ""},
      {"value before its user chunk", {InstallChunk("x"), ValueChunk("lost", "1")}, ""},
      {"key runs past the chunk", {{"KVPR", longKey}}, ""},
      {"unknown tag", {{"ZZZZ", Bytes("data")}}, ""},
      {"truncated header", {}, "KVP"},
      {"garbage", {}, std::string("KVPR\x10\0\0\0", 8) + std::string(16, '\x5A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearAssetIndex();
    std::filesystem::remove(PathOf("prefs.dat.damaged"));
    TCipher cipher(kKey);
    std::vector<PrefsChunk> chunks = {InstallChunk(kInstall), UserChunk(0), ValueChunk("kept", "g"),
                                      UserChunk(1), ValueChunk("user", "u")};
    chunks.insert(chunks.end(), c.tail.begin(), c.tail.end());
    const std::string original = BuildPrefsFile(cipher, chunks) + c.trailing;
    WriteFile("prefs.dat", original);

    TPrefs prefs(true, kKey, kInstall);
    EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kDamaged);
    EXPECT_STREQ(prefs.GetPref("kept", "", -1).CStr(), "g");
    EXPECT_STREQ(prefs.GetPref("user", "", 0).CStr(), "u");
    EXPECT_STREQ(prefs.GetPref("lost", "none", 0).CStr(), "none");
    EXPECT_EQ(ReadFile("prefs.dat"), original);  // loading writes nothing

    ASSERT_TRUE(prefs.SetPref("added", "1", -1, true));
    EXPECT_EQ(ReadFile("prefs.dat.damaged"), original);
    TPrefs again(false, kKey, kInstall);
    EXPECT_EQ(again.GetLoadState(), TPrefs::LoadState::kComplete);
    EXPECT_STREQ(again.GetPref("kept", "", -1).CStr(), "g");
    EXPECT_STREQ(again.GetPref("added", "", -1).CStr(), "1");

    // The next save replaces the file normally.
    ASSERT_TRUE(prefs.SetPref("added", "2", -1, true));
    EXPECT_EQ(ReadFile("prefs.dat.damaged"), original);
  }
}

TEST_F(TPrefsTest, AWrongKeyLosesNothing) {
  TCipher cipher(kKey);
  const std::string original = BuildPrefsFile(
      cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("secret", "42")});
  WriteFile("prefs.dat", original);
  TPrefs prefs(true, "Other1Key2ab", kInstall);
  EXPECT_NE(prefs.GetLoadState(), TPrefs::LoadState::kComplete);
  EXPECT_STREQ(prefs.GetPref("secret", "none", -1).CStr(), "none");
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(ReadFile("prefs.dat.damaged"), original);
}

// Preferences that fall back, wholly or in part, to the first run's are
// said on standard error as well as in the log, with the file's path; the
// save that follows keeps what was there (an empty file holds nothing to
// keep) and says under which name.
TEST_F(TPrefsTest, DamagedPreferencesAreSaidOnStandardError) {
  TCipher cipher(kKey);
  const std::string whole =
      BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("kept", "g")});
  const struct {
    const char* what;
    std::string bytes;  // none: a folder in the file's place
    bool folder;
    const char* said;
    bool kept;
  } cases[] = {
      {"cut", whole.substr(0, whole.size() - 5), false, "are damaged at byte", true},
      {"garbage", "\x89 not preferences \x01\x02", false, "are damaged at byte", true},
      {"a folder", "", true, "are a folder, not a file", true},
      {"empty", "", false, "are empty", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PathOf("prefs.dat"));
    std::filesystem::remove_all(PathOf("prefs.dat.damaged"));
    if (c.folder) {
      std::filesystem::create_directories(PathOf("prefs.dat") + "/inside");
    } else {
      WriteFile("prefs.dat", c.bytes);
    }
    testing::internal::CaptureStderr();
    TPrefs prefs(true, kKey, kInstall);
    const std::string loading = testing::internal::GetCapturedStderr();
    EXPECT_NE(prefs.GetLoadState(), TPrefs::LoadState::kComplete);
    EXPECT_NE(loading.find(PathOf("prefs.dat")), std::string::npos) << loading;
    EXPECT_NE(loading.find(c.said), std::string::npos) << loading;
    EXPECT_EQ(std::count(loading.begin(), loading.end(), '\n'), 1) << loading;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(prefs.SetPref("a", "b", -1, true));
    const std::string saving = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile("prefs.dat").substr(0, 4), "IKEY");
    if (c.kept) {
      EXPECT_STREQ(prefs.GetKeptCopy().CStr(), PathOf("prefs.dat.damaged").c_str());
      EXPECT_NE(saving.find("is kept as \"" + PathOf("prefs.dat.damaged") + "\""),
                std::string::npos)
          << saving;
      if (c.folder) {
        EXPECT_TRUE(std::filesystem::is_directory(PathOf("prefs.dat.damaged") + "/inside"));
      } else {
        EXPECT_EQ(ReadFile("prefs.dat.damaged"), c.bytes);
      }
    } else {
      EXPECT_FALSE(std::filesystem::exists(PathOf("prefs.dat.damaged")));
      EXPECT_EQ(saving, "");
    }
  }
}

// A file of three players, each with a value and a name (the last of its
// keys), cut at any byte or with a bit flipped anywhere, makes no player
// without a name, and a flipped bit loses no player unsaid: blocks decipher
// one by one, so that damage inside one reads as other bytes, a flipped tag
// makes a value chunk an install key chunk, and a flipped length can take
// in the chunks after it and still decipher. What is read of a player whose
// name the damage took is left out by the caller, as the game does. (A file
// cut between two players reads as a file of fewer.)
TEST_F(TPrefsTest, DamageAnywhereMakesNoPlayerWithoutANameAndLosesNoneUnsaid) {
  {
    TPrefs prefs(true, kKey, kInstall);
    for (int user = 0; user < 3; ++user) {
      ASSERT_TRUE(prefs.SetPref("VALUE_score", "1.25e+01", user, false));
      ASSERT_TRUE(
          prefs.SetPref("app_username", std::string(1, char('a' + user)).c_str(), user, user == 2));
    }
  }
  const std::string whole = ReadFile("prefs.dat");
  // Where each player's keys end: at the next player's chunk, or the end.
  std::vector<size_t> keysEnd;
  for (char slot = 2; slot <= 3; ++slot)
    keysEnd.push_back(whole.find(std::string("USER\x02\0\0\0", 8) + slot + '\0'));
  keysEnd.push_back(whole.size());
  // The first chunk names the install the file was saved for: a damaged
  // block of its key costs no player (one that spoils its pad count, in the
  // last block, stops the reading there, as any chunk that does not
  // decipher does).
  const size_t firstKeyEnd = ReadU32(reinterpret_cast<const uint8_t*>(whole.data()) + 4);
  const auto check = [&](const std::string& damaged, size_t at, const std::string& how, bool cut) {
    WriteFile("prefs.dat", damaged);
    TPrefs prefs(false, kKey, kInstall);
    prefs.RemoveLastUserReadWithout("app_username");
    for (int user = 0; user < prefs.GetUserCount(); ++user) {
      EXPECT_TRUE(prefs.HasPref("app_username", user)) << "user " << user << ", " << how;
    }
    if (cut) return;
    if (prefs.GetUserCount() < 3) {
      EXPECT_NE(prefs.GetLoadState(), TPrefs::LoadState::kComplete)
          << prefs.GetUserCount() << " players, " << how;
    }
    // The players before the damage are kept.
    const auto before =
        std::count_if(keysEnd.begin(), keysEnd.end(), [at](size_t end) { return end <= at; });
    EXPECT_GE(prefs.GetUserCount(), at >= 8 && at < firstKeyEnd ? 3 : before) << how;
  };
  for (size_t at = 0; at < whole.size(); ++at) {
    check(whole.substr(0, at), at, "cut at byte " + std::to_string(at), true);
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      check(damaged, at, "bit " + std::to_string(bit) + " of byte " + std::to_string(at), false);
    }
  }
}

// A second damaged file does not take the place of the first one's copy,
// which may hold the player's earlier progress: each is kept under a name
// of its own.
TEST_F(TPrefsTest, EveryDamagedCopyIsKept) {
  TCipher cipher(kKey);
  std::vector<std::string> originals;
  for (const char* value : {"first", "second", "third"}) {
    const std::string damaged = BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0),
                                                        ValueChunk("progress", value)}) +
                                "KVP";
    originals.push_back(damaged);
    WriteFile("prefs.dat", damaged);
    testing::internal::CaptureStderr();
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_STREQ(prefs.GetPref("progress", "", -1).CStr(), value);
    ASSERT_TRUE(prefs.Save());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(prefs.GetKeptCopy().CStr()), std::string::npos) << said;
  }
  EXPECT_EQ(ReadFile("prefs.dat.damaged"), originals[0]);
  EXPECT_EQ(ReadFile("prefs.dat.damaged.2"), originals[1]);
  EXPECT_EQ(ReadFile("prefs.dat.damaged.3"), originals[2]);
}

TEST_F(TPrefsTest, WithSavingOffNothingIsWritten) {
  TPrefs prefs(false, kKey, kInstall);
  EXPECT_TRUE(prefs.SetPref("a", "b", 0, true));
  EXPECT_TRUE(prefs.Save());
  EXPECT_FALSE(Exists("prefs.dat"));
}

TEST_F(TPrefsTest, WriteFailuresAreReported) {
  WriteFile("blocker", "a file where a folder should be");
  ClearAssetIndex();
  SetDataFolders((mRoot + "/blocker/inside").c_str(), "", "");
  TPrefs prefs(true, kKey, kInstall);
  EXPECT_FALSE(prefs.SetPref("a", "b", -1, true));
  EXPECT_FALSE(prefs.Save());
}

// The new file cannot be written (a full disk): the save says so on
// standard error with the system's reason, once however often the game
// saves, and the last good file stays as it was, with nothing beside it.
// Before any save there is no last save to keep, and the words say so.
TEST_F(TPrefsTest, AFailedWriteLeavesTheSavedFile) {
  // A file larger than the limit, which standard error's capture is not.
  const std::string large(4000, 'x');
  testing::internal::CaptureStderr();
  {
    TPrefs first(true, kKey, kInstall);
    test_support::FileSizeLimit full(1024);
    EXPECT_FALSE(first.SetPref("level", large.c_str(), -1, true));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The preferences and progress are not saved: a new \"" + PathOf("prefs.dat") +
                "\" cannot be written (File too large); nothing was saved before\n");
  EXPECT_FALSE(Exists("prefs.dat"));

  TPrefs prefs(true, kKey, kInstall);
  ASSERT_TRUE(prefs.SetPref("level", "3", -1, true));
  const std::string saved = ReadFile("prefs.dat");
  testing::internal::CaptureStderr();
  {
    test_support::FileSizeLimit full(1024);
    for (const char* level : {"4", "5"})
      EXPECT_FALSE(prefs.SetPref("level", (level + large).c_str(), -1, true));
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "The preferences and progress are not saved: a new \"" + PathOf("prefs.dat") +
                      "\" cannot be written (File too large); \"" + PathOf("prefs.dat") +
                      "\" keeps the last save\n");
  EXPECT_EQ(ReadFile("prefs.dat"), saved);
  for (const auto& entry : std::filesystem::directory_iterator(mRoot))
    EXPECT_EQ(entry.path().filename().string().rfind("prefs.dat.new", 0), std::string::npos)
        << entry.path();
  TPrefs again(false, kKey, kInstall);
  EXPECT_STREQ(again.GetPref("level", "", -1).CStr(), "3");
}

// A "prefs.dat" that is a link to a device that never ends is refused
// unread, and the link itself is what is kept aside: the device is left
// alone and the save takes the link's place.
TEST_F(TPrefsTest, ALinkToADeviceIsKeptAsideAsItIsSaid) {
  std::filesystem::create_symlink("/dev/zero", PathOf("prefs.dat"));
  testing::internal::CaptureStderr();
  TPrefs prefs(true, kKey, kInstall);
  ASSERT_TRUE(prefs.SetPref("a", "b", -1, true));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("keeps the file aside when it next saves"), std::string::npos) << said;
  EXPECT_NE(said.find("is kept as \"" + PathOf("prefs.dat.damaged") + "\""), std::string::npos)
      << said;
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("prefs.dat.damaged")));
  EXPECT_EQ(std::filesystem::read_symlink(PathOf("prefs.dat.damaged")), "/dev/zero");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
  TPrefs again(false, kKey, kInstall);
  EXPECT_STREQ(again.GetPref("a", "", -1).CStr(), "b");
}

// A file far larger than any the game writes is not read (the start is not
// held up by it): the game starts from the first run's settings, says so,
// and keeps the file aside at the next save as it keeps a damaged one.
TEST_F(TPrefsTest, AFileFarTooLargeIsNotReadAndIsKeptAside) {
  TCipher cipher(kKey);
  WriteFile("prefs.dat",
            BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("kept", "g")}));
  // A sparse tail: no time to write, and none to read unless it is read.
  std::filesystem::resize_file(PathOf("prefs.dat"), TPrefs::kMaxFileBytes + 1);
  testing::internal::CaptureStderr();
  TPrefs prefs(true, kKey, kInstall);
  const std::string loading = testing::internal::GetCapturedStderr();
  EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kUnreadable);
  EXPECT_STREQ(prefs.GetPref("kept", "none", -1).CStr(), "none");
  EXPECT_NE(loading.find("\"" + PathOf("prefs.dat") + "\" are larger than 16777216 bytes and are "
                         "not read"),
            std::string::npos)
      << loading;
  EXPECT_EQ(std::count(loading.begin(), loading.end(), '\n'), 1) << loading;

  testing::internal::CaptureStderr();
  ASSERT_TRUE(prefs.SetPref("a", "b", -1, true));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::filesystem::file_size(PathOf("prefs.dat.damaged")), TPrefs::kMaxFileBytes + 1);
  TPrefs again(false, kKey, kInstall);
  EXPECT_STREQ(again.GetPref("a", "", -1).CStr(), "b");
}

// A "prefs.dat" that is there but cannot be opened or read for a reason of
// the machine's (the process is out of descriptors; a read fails on the
// disk) is neither kept aside nor replaced: the run plays from the first
// run's settings, says once why, and refuses its saves, so that the next
// run reads the progress as it was.
TEST_F(TPrefsTest, AFileThatCannotBeReadForNowIsLeftAsItIs) {
  TCipher cipher(kKey);
  const std::string saved =
      BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("runs", "3")});
  const struct {
    const char* what;
    bool shortOfDescriptors;  // else a link to a file whose reads fail
    const char* reason;
  } cases[] = {
      {"out of descriptors", true, "Too many open files"},
      // Reading this process's memory from address 0 fails.
      {"a read that fails", false, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearAssetIndex();
    std::filesystem::remove(PathOf("prefs.dat"));
    if (c.shortOfDescriptors) {
      WriteFile("prefs.dat", saved);
      // As the last run left it. Reading it once also gives the sanitizers'
      // checks of the file layer's objects what they need before
      // descriptors run short (they need some of their own).
      EXPECT_EQ(TPrefs(false, kKey, kInstall).GetIntPref("runs", 0, -1), 3);
    } else {
      std::filesystem::create_symlink("/proc/self/mem", PathOf("prefs.dat"));
    }
    const auto unchanged = [&] {
      if (c.shortOfDescriptors) {
        EXPECT_EQ(ReadFile("prefs.dat"), saved);
      } else {
        EXPECT_EQ(std::filesystem::read_symlink(PathOf("prefs.dat")), "/proc/self/mem");
      }
      for (const auto& entry : std::filesystem::directory_iterator(mRoot))
        EXPECT_EQ(entry.path().filename().string().rfind("prefs.dat.", 0), std::string::npos)
            << entry.path();
    };

    testing::internal::CaptureStderr();
    std::optional<TPrefs> prefs;
    if (c.shortOfDescriptors) {
      test_support::DescriptorLimit limit(0);
      prefs.emplace(true, kKey, kInstall);
    } else {
      prefs.emplace(true, kKey, kInstall);
    }
    EXPECT_EQ(prefs->GetLoadState(), TPrefs::LoadState::kUnreadableForNow);
    EXPECT_EQ(prefs->GetIntPref("runs", 0, -1), 0);  // the first run's
    EXPECT_FALSE(prefs->SetPref("runs", "1", -1, true));
    EXPECT_FALSE(prefs->SetIntPref("runs", 2, -1, true));
    EXPECT_FALSE(prefs->Save());
    const std::string said = testing::internal::GetCapturedStderr();
    // (The log cannot be opened either while descriptors are short, and
    // says so.)
    EXPECT_EQ(said, "The saved preferences and progress \"" + PathOf("prefs.dat") +
                        "\" cannot be read (" + c.reason +
                        "): the game plays from the first run's settings and saves nothing this "
                        "run, so that the saved progress stays as it is\n" +
                        (c.shortOfDescriptors ? "The log \"" + Path("log/logfile.txt") +
                                                    "\" cannot be written (Too many open files): "
                                                    "its lines are lost\n"
                                              : std::string()));
    // Said once, not for each save.
    EXPECT_EQ(LogCount("saves nothing this run"), c.shortOfDescriptors ? 0 : 1);
    EXPECT_EQ(LogCount("not saved"), 0);
    unchanged();
    prefs.reset();
    unchanged();  // nothing is written on the way out

    if (c.shortOfDescriptors) {
      TPrefs next(true, kKey, kInstall);
      EXPECT_EQ(next.GetLoadState(), TPrefs::LoadState::kComplete);
      EXPECT_EQ(next.GetIntPref("runs", 0, -1), 3);
      ASSERT_TRUE(next.SetIntPref("runs", 4, -1, true));
      EXPECT_EQ(TPrefs(false, kKey, kInstall).GetIntPref("runs", 0, -1), 4);
    }
  }
}

namespace {

// Runs `body` on a thread of its own without the rights that let a
// privileged process read any file, so that a file's permissions hold for
// it as for a player's game.
void WithoutRightsToEveryFile(const std::function<void()>& body) {
  std::thread([&body] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
      for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[right / 32].effective &= ~(1u << (right % 32));
      syscall(SYS_capset, &header, data);  // for this thread alone
    }
    body();
  }).join();
}

}  // namespace

// A "prefs.dat" this run may not read (no right to it) or cannot reach
// (links that go round, or more than the system follows) is no damage: it
// is named at the start with the system's reason, neither kept aside nor
// replaced, and the run saves nothing (and says nothing more of it).
TEST_F(TPrefsTest, AFileThisRunMayNotReadIsLeftAsItIs) {
  TCipher cipher(kKey);
  const std::string saved =
      BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("runs", "3")});
  enum class Kind { kNoRight, kLinksRound, kTooManyLinks };
  const struct {
    const char* what;
    Kind kind;
    const char* reason;
  } cases[] = {
      {"no right to read it", Kind::kNoRight, "Permission denied"},
      {"links that go round", Kind::kLinksRound, "Too many levels of symbolic links"},
      {"a chain of 45 links", Kind::kTooManyLinks, "Too many levels of symbolic links"},
  };
  const std::string folder = mRoot + "/user";
  const auto in = [&folder](const std::string& name) { return folder + "/" + name; };
  const auto names = [&folder] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      found.insert(entry.path().filename().string());
    return found;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ClearAssetIndex();
    SetDataFolders(folder.c_str(), "", "");
    switch (c.kind) {
      case Kind::kNoRight:
        WriteFile("user/prefs.dat", saved);
        std::filesystem::permissions(in("prefs.dat"), std::filesystem::perms::none);
        break;
      case Kind::kLinksRound:
        std::filesystem::create_symlink("round.dat", in("prefs.dat"));
        std::filesystem::create_symlink("prefs.dat", in("round.dat"));
        break;
      case Kind::kTooManyLinks:
        WriteFile("user/saved.dat", saved);
        std::filesystem::create_symlink("link44", in("prefs.dat"));
        for (int link = 44; link > 1; --link)
          std::filesystem::create_symlink("link" + std::to_string(link - 1),
                                          in("link" + std::to_string(link)));
        std::filesystem::create_symlink("saved.dat", in("link1"));
        break;
    }
    const std::set<std::string> before = names();

    testing::internal::CaptureStderr();
    WithoutRightsToEveryFile([&] {
      TPrefs prefs(true, kKey, kInstall);
      EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kUnreadableForNow);
      EXPECT_FALSE(prefs.SetIntPref("runs", 1, -1, true));
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The saved preferences and progress \"" + in("prefs.dat") + "\" cannot be read (" +
                  c.reason +
                  "): the game plays from the first run's settings and saves nothing this run, so "
                  "that the saved progress stays as it is\n");
    EXPECT_EQ(names(), before);
    if (c.kind == Kind::kNoRight) {
      std::filesystem::permissions(in("prefs.dat"), std::filesystem::perms::owner_read);
      EXPECT_EQ(ReadFile("user/prefs.dat"), saved);
    } else if (c.kind == Kind::kTooManyLinks) {
      EXPECT_EQ(ReadFile("user/saved.dat"), saved);
    }
  }
}

// A save that fails says what of the last save is left: not that the file
// keeps it when the file, or its folder, was moved or replaced while the
// game ran, nor that nothing was saved before.
TEST_F(TPrefsTest, AFailedSaveSaysWhatIsLeftOfTheLastSave) {
  const std::string folder = mRoot + "/user";
  const std::string file = folder + "/prefs.dat";
  const struct {
    const char* what;
    bool folderReplaced;  // else the file replaced by a folder
    std::string said;
  } cases[] = {
      {"the folder replaced by a file", true,
       "a new \"" + file + "\" cannot be written (Not a directory); the last save is no longer "
       "there\n"},
      {"the file replaced by a folder", false,
       "the new file cannot take the place of \"" + file + "\" (Is a directory); the last save "
       "is no longer there\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(folder + ".moved");
    std::filesystem::create_directories(folder);
    ClearAssetIndex();
    SetDataFolders(folder.c_str(), "", "");
    TPrefs prefs(true, kKey, kInstall);
    ASSERT_TRUE(prefs.SetIntPref("runs", 1, -1, true));
    if (c.folderReplaced) {
      std::filesystem::rename(folder, folder + ".moved");
      WriteFile("user", "a file where the folder was");
    } else {
      std::filesystem::remove(file);
      std::filesystem::create_directories(file + "/inside");
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.SetIntPref("runs", 2, -1, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The preferences and progress are not saved: " + c.said);
    std::filesystem::remove_all(folder);
  }
}

TEST_F(TPrefsTest, ValuesTheFileCannotHoldAreRefused) {
  TPrefs prefs(true, kKey, kInstall);
  EXPECT_TRUE(prefs.SetPref("k", "v", TPrefs::kMaxSlot - 1, false));
  EXPECT_FALSE(prefs.SetPref("k", "v", TPrefs::kMaxSlot, false));
  EXPECT_FALSE(prefs.SetPref("k", "v", -2, false));
  EXPECT_FALSE(prefs.SetPref(std::string(70000, 'k').c_str(), "v", -1, false));
  EXPECT_FALSE(prefs.SetPref("k", std::string(TPrefs::kMaxChunkLength, 'v').c_str(), -1, false));
  EXPECT_EQ(prefs.GetUserCount(), TPrefs::kMaxSlot);
  ASSERT_TRUE(prefs.Save());
  TPrefs again(false, kKey, kInstall);
  EXPECT_EQ(again.GetLoadState(), TPrefs::LoadState::kComplete);
  EXPECT_STREQ(again.GetPref("k", "", TPrefs::kMaxSlot - 1).CStr(), "v");
}

// A value too long for one stored entry (a script's 4.2 MiB text) is not
// stored, and the player hears which, once however often it is set.
TEST_F(TPrefsTest, AValueTooLongIsSaidOnceOnStandardError) {
  TPrefs prefs(true, kKey, kInstall);
  const std::string blob(4400000, 'x');
  testing::internal::CaptureStderr();
  EXPECT_FALSE(prefs.SetPref("VALUE_game.blob", blob.c_str(), 0, true));
  EXPECT_FALSE(prefs.SetPref("VALUE_game.blob", blob.c_str(), 0, true));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "The preference \"VALUE_game.blob\" is not stored: its key or value is too long "
                  "(4400019 bytes; one stored entry holds at most 4194303)\n");
  EXPECT_EQ(LogCount("\"VALUE_game.blob\" is not stored"), 2);
}

// A value that would make the file larger than the game reads back (a
// script storing ever more) is refused and keeps what it held, said once
// for its key, and the rest is saved: the progress made before it too.
TEST_F(TPrefsTest, AValueThatWouldMakeTheFileTooLargeIsRefusedAndTheRestSaved) {
  TPrefs prefs(true, kKey, kInstall);
  // Five of them pass the file's bound: the fifth stays what it was.
  const std::string blob(TPrefs::kMaxFileBytes * 2 / 9, 'x');
  for (const char* key : {"VALUE_a", "VALUE_b", "VALUE_c", "VALUE_d"})
    ASSERT_TRUE(prefs.SetPref(key, blob.c_str(), 0, false));
  ASSERT_TRUE(prefs.SetPref("VALUE_last", "small", 0, false));
  ASSERT_TRUE(prefs.SetIntPref("runs", 2, 0, false));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(prefs.SetPref("VALUE_last", blob.c_str(), 0, true));
  EXPECT_FALSE(prefs.SetPref("VALUE_last", blob.c_str(), 0, true));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("The preference \"VALUE_last\" is not stored: with it the preferences and progress "
                      "would take "),
            0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("more than the 16777216 the game reads back\n"), std::string::npos) << said;
  // The value's first bytes, so that a failure does not print megabytes.
  const auto start = [](const TString& value) { return std::string(value.CStr()).substr(0, 20); };
  EXPECT_EQ(start(prefs.GetPref("VALUE_last", "", 0)), "small");

  TPrefs again(false, kKey, kInstall);
  EXPECT_EQ(again.GetLoadState(), TPrefs::LoadState::kComplete);
  EXPECT_EQ(start(again.GetPref("VALUE_last", "", 0)), "small");
  EXPECT_EQ(again.GetIntPref("runs", 0, 0), 2);
  EXPECT_EQ(again.GetPref("VALUE_d", "", 0).Length(), blob.size());
}

// Copies of the game killed as they saved leave their new files beside the
// file they saved: "prefs.dat", or "prefs.dat.local" beside a link into a
// folder that is not there. The next start removes them, but never the
// file of a copy that saves at this moment, which holds a lock on it,
// whatever process number its name carries (a copy in a sandbox, or on
// another machine, has numbers this one cannot see running), nor other
// files.
TEST_F(TPrefsTest, SavesLeftByCopiesThatEndedAreRemovedAtTheStart) {
  TCipher cipher(kKey);
  const std::string contents =
      BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("kept", "g")});
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string process = std::to_string(ended);
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "beside a link into a folder that is not there" : "beside the file");
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("")))
      if (entry.path().filename().string().find(".dat") != std::string::npos)
        std::filesystem::remove(entry.path());
    // Names of their own in each round, so that the log tells the rounds apart.
    const std::string round = dangling ? "1" : "";
    if (dangling) {
      std::filesystem::create_symlink("unmounted/prefs.dat", PathOf("prefs.dat"));
      WriteFile("prefs.dat.local", contents);
    } else {
      WriteFile("prefs.dat", contents);
    }
    std::vector<std::string> removed, kept = {"prefs.dat.new.x" + process + ".1" + round,
                                              "other.dat.new." + process + ".1" + round};
    std::vector<int> saving;
    for (const std::string file : {"prefs.dat", "prefs.dat.local"}) {
      removed.push_back(file + ".new." + process + ".4" + round);
      // Nobody writes it.
      removed.push_back(file + ".new." + std::to_string(getppid()) + ".2" + round);
      // Written now by a copy whose process number this one does not see.
      kept.push_back(file + ".new." + process + ".5" + round);
      WriteFile(removed.end()[-2], std::string(100, 'n'));
      WriteFile(removed.back(), "n");
      WriteFile(kept.back(), "n");
      saving.push_back(open(PathOf(kept.back()).c_str(), O_RDWR | O_CLOEXEC));
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(saving.back(), F_OFD_SETLK, &lock), 0) << std::strerror(errno);
    }
    for (const std::string& name : kept)
      if (!Exists(name)) WriteFile(name, "n");

    TPrefs prefs(true, kKey, kInstall);
    for (const int fd : saving) close(fd);
    EXPECT_STREQ(prefs.GetPref("kept", "", -1).CStr(), "g");
    for (const std::string& name : removed) {
      EXPECT_FALSE(Exists(name)) << name;
      EXPECT_EQ(LogCount(name), 1) << name;
    }
    for (const std::string& name : kept) {
      EXPECT_TRUE(Exists(name)) << name;
      EXPECT_EQ(LogCount(name), 0) << name;
    }
  }
}

// A "prefs.dat" that is a link (into a folder kept elsewhere) is saved
// through: the file behind it is replaced whole, in its own folder, and the
// link stays; a link to a name not made yet makes it.
TEST_F(TPrefsTest, ALinkedSaveIsSavedThroughTheLink) {
  std::filesystem::create_directories(PathOf("synced"));
  std::filesystem::create_symlink("synced/prefs.dat", PathOf("prefs.dat"));
  for (const char* level : {"1", "2"}) {
    TPrefs prefs(true, kKey, kInstall);
    ASSERT_TRUE(prefs.SetPref("level", level, -1, true));
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("prefs.dat")));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(PathOf("synced/prefs.dat"))));
    TPrefs again(false, kKey, kInstall);
    EXPECT_STREQ(again.GetPref("level", "", -1).CStr(), level);
  }
  for (const char* folder : {"", "synced"})
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder)))
      EXPECT_EQ(entry.path().filename().string().find(".new."), std::string::npos) << entry.path();
}

// A "prefs.dat" that is a link into a folder that is not there (a synced
// folder not mounted) stays the player's link: the progress goes beside it,
// to "prefs.dat.local", and that is said once, whether the start finds the
// link so or the folder goes away as the game runs; a run that finds the
// link so again plays from there. Once the folder is there, the game plays
// on from that progress, saved through the link, and says so.
TEST_F(TPrefsTest, ALinkIntoAFolderThatIsNotThereIsKeptAndTheProgressGoesBesideIt) {
  std::filesystem::create_symlink("unmounted/prefs.dat", PathOf("prefs.dat"));
  const std::string beside = PathOf("prefs.dat.local");
  const auto linkKept = [&] {
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("prefs.dat")));
    EXPECT_EQ(std::filesystem::read_symlink(PathOf("prefs.dat")), "unmounted/prefs.dat");
  };
  const auto level = [] {
    return std::string(TPrefs(false, kKey, kInstall).GetPref("level", "", -1).CStr());
  };
  testing::internal::CaptureStderr();
  {
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_TRUE(prefs.SetPref("level", "1", -1, true));
    EXPECT_TRUE(prefs.SetPref("level", "2", -1, true));
  }
  std::string said = testing::internal::GetCapturedStderr();
  linkKept();
  EXPECT_EQ(said,
            "The saved preferences and progress \"" + PathOf("prefs.dat") + "\" are a link to \"" +
                PathOf("unmounted/prefs.dat") +
                "\", whose folder is not there: the link is kept, and the game starts from the "
                "first run's settings and saves them in \"" +
                beside + "\"\n");

  // The link still leads nowhere: the next run plays on from what was kept.
  testing::internal::CaptureStderr();
  {
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_EQ(std::string(prefs.GetPref("level", "", -1).CStr()), "2");
    EXPECT_TRUE(prefs.SetPref("level", "3", -1, true));
  }
  said = testing::internal::GetCapturedStderr();
  linkKept();
  EXPECT_NE(
      said.find("the game plays from the progress it kept and saves it in \"" + beside + "\""),
      std::string::npos)
      << said;
  EXPECT_EQ(level(), "3");

  // The folder is there again: the progress kept beside the link goes
  // through it, and so do the saves. Then the folder goes away as the game
  // runs: the progress goes beside the link again.
  std::filesystem::create_directory(PathOf("unmounted"));
  testing::internal::CaptureStderr();
  {
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_EQ(std::string(prefs.GetPref("level", "", -1).CStr()), "3");
    EXPECT_FALSE(Exists("prefs.dat.local"));
    EXPECT_TRUE(prefs.SetPref("level", "4", -1, true));
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("unmounted/prefs.dat")));
    std::filesystem::rename(PathOf("unmounted"), PathOf("elsewhere"));
    EXPECT_TRUE(prefs.SetPref("level", "5", -1, true));
    EXPECT_TRUE(prefs.SetPref("level", "6", -1, true));
  }
  said = testing::internal::GetCapturedStderr();
  linkKept();
  EXPECT_EQ(
      test_support::CountOccurrences(said, "\"" + beside + "\" holds the progress saved while"), 1)
      << said;
  EXPECT_EQ(
      test_support::CountOccurrences(
          said, "The preferences and progress cannot be saved through \"" + PathOf("prefs.dat") +
                    "\": it is a link to \"" + PathOf("unmounted/prefs.dat") +
                    "\", whose folder is not there; the link is kept, and the "
                    "progress is saved in \"" +
                    beside + "\""),
      1)
      << said;
  EXPECT_EQ(test_support::CountOccurrences(said, "\n"), 2) << said;
  EXPECT_EQ(level(), "6");

  // The copy the run plays from, damaged, is named as the file read.
  WriteFile("prefs.dat.local", "damaged");
  testing::internal::CaptureStderr();
  TPrefs(true, kKey, kInstall);
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      said.find("The saved preferences and progress \"" + beside + "\" are damaged at byte 0"),
      std::string::npos)
      << said;
}

namespace {

// Sets a file's modification time (links followed), in whole seconds.
void SetSavedAt(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A save's time as the names of kept copies give it (local time).
std::string NameTime(time_t seconds) {
  std::tm local {};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

// The names in a folder.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

// Progress kept beside the link while its folder was not there, met again
// once the folder is back: the newer of the two is played and written
// through the link, which stays a link; the other is kept beside the file
// it was, under a name that says what it is (the older progress and when it
// was saved, or a damaged file); a copy that does not read whole gives way
// to one that does, and on a tie the file behind the link is played. It is
// said once, and the next run plays on without a word. The same progress
// twice leaves one file, and a link that leads to the copy itself is one
// file.
TEST_F(TPrefsTest, ProgressKeptBesideALinkIsTakenBackNewestFirstOnceTheFolderIsThere) {
  TCipher cipher(kKey);
  const auto saved = [&](const char* level) {
    return BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("level", level)});
  };
  // Read up to the damage: the level before it is kept.
  const auto damaged = [&](const char* level) {
    return saved(level) + BuildPrefsFile(cipher, {{"KVPR", Bytes("ab"), 7000}});
  };
  constexpr time_t kOlder = 1700000000, kNewer = 1700003600;
  const std::string link = PathOf("prefs.dat"), beside = PathOf("prefs.dat.local");
  const std::string behind = PathOf("synced/prefs.dat");
  const std::string inUserFolder = PathOf("prefs.dat.older-" + NameTime(kOlder));
  const std::string inSynced = behind + ".older-" + NameTime(kOlder);
  const std::string opening = "\"" + beside +
                              "\" holds the progress saved while the saved preferences and "
                              "progress \"" + link + "\" led into a folder that was not there; ";
  const auto when = [](time_t seconds) {
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text);
  };
  const struct {
    const char* what;
    std::string kept, behindFile;  // the copy's and the file's bytes ("" for no file)
    time_t keptAt, behindAt;
    const char* played;
    std::string said;                  // "" for nothing
    std::vector<std::pair<std::string, std::string>> after;  // files and their bytes
    std::set<std::string> userFolder;  // the names in the user folder afterwards
  } cases[] = {
      {"the copy is newer", saved("2"), saved("1"), kNewer, kOlder, "2",
       opening + "\"" + beside + "\" (saved " + when(kNewer) + ") is newer than \"" + behind +
           "\" (saved " + when(kOlder) + "): the game plays from it and saves it through the "
           "link, keeping the older progress as \"" + inSynced + "\"\n",
       {{behind, saved("2")}, {inSynced, saved("1")}},
       {"prefs.dat", "synced"}},
      {"the file behind the link is newer", saved("2"), saved("1"), kOlder, kNewer, "1",
       opening + "\"" + behind + "\" (saved " + when(kNewer) + ") is newer than \"" + beside +
           "\" (saved " + when(kOlder) + "): the game plays from \"" + behind +
           "\" and keeps the older progress as \"" + inUserFolder + "\"\n",
       {{behind, saved("1")}, {inUserFolder, saved("2")}},
       {"prefs.dat", "synced", "prefs.dat.older-" + NameTime(kOlder)}},
      {"both saved at one moment", saved("2"), saved("1"), kOlder, kOlder, "1",
       opening + "it and \"" + behind + "\" were saved at the same moment (" + when(kOlder) +
           "): the game plays from \"" + behind + "\" and keeps the older progress as \"" +
           inUserFolder + "\"\n",
       {{behind, saved("1")}, {inUserFolder, saved("2")}},
       {"prefs.dat", "synced", "prefs.dat.older-" + NameTime(kOlder)}},
      {"the newer copy is damaged", damaged("2"), saved("1"), kNewer, kOlder, "1",
       opening + "\"" + behind + "\" (saved " + when(kOlder) + ") reads whole and \"" + beside +
           "\" (saved " + when(kNewer) + ") does not: the game plays from \"" + behind +
           "\" and keeps the damaged file as \"" + PathOf("prefs.dat.damaged") + "\"\n",
       {{behind, saved("1")}, {PathOf("prefs.dat.damaged"), damaged("2")}},
       {"prefs.dat", "synced", "prefs.dat.damaged"}},
      {"the newer file behind the link is damaged", saved("2"), damaged("1"), kOlder, kNewer, "2",
       opening + "\"" + beside + "\" (saved " + when(kOlder) + ") reads whole and \"" + behind +
           "\" (saved " + when(kNewer) + ") does not: the game plays from it and saves it "
           "through the link, keeping the damaged file as \"" + behind + ".damaged\"\n",
       {{behind, saved("2")}, {behind + ".damaged", damaged("1")}},
       {"prefs.dat", "synced"}},
      {"no file behind the link", saved("2"), "", kNewer, 0, "2",
       opening + "\"" + behind + "\" is not there: the game plays from it and saves it through "
       "the link\n",
       {{behind, saved("2")}},
       {"prefs.dat", "synced"}},
      {"the same progress twice", saved("1"), saved("1"), kNewer, kOlder, "1", "",
       {{behind, saved("1")}},
       {"prefs.dat", "synced"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(mRoot))
      if (entry.path().filename() != "log") std::filesystem::remove_all(entry.path());
    ClearAssetIndex();
    std::filesystem::create_directories(PathOf("synced"));
    std::filesystem::create_symlink("synced/prefs.dat", link);
    WriteFile("prefs.dat.local", c.kept);
    SetSavedAt(beside, c.keptAt);
    if (!c.behindFile.empty()) {
      WriteFile("synced/prefs.dat", c.behindFile);
      SetSavedAt(behind, c.behindAt);
    }
    // A reader that does not save touches nothing, and reads the progress
    // a saving run would play.
    EXPECT_EQ(std::string(TPrefs(false, kKey, kInstall).GetPref("level", "", -1).CStr()),
              c.played);
    EXPECT_TRUE(Exists("prefs.dat.local"));
    for (const bool again : {false, true}) {
      testing::internal::CaptureStderr();
      {
        TPrefs prefs(true, kKey, kInstall);
        EXPECT_EQ(std::string(prefs.GetPref("level", "", -1).CStr()), c.played) << again;
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), again ? std::string() : c.said);
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      for (const auto& [file, bytes] : c.after)
        EXPECT_EQ(ReadFile(std::filesystem::relative(file, mRoot).string()), bytes) << file;
      EXPECT_EQ(NamesIn(mRoot), [&] {
        std::set<std::string> names = c.userFolder;
        names.insert("log");
        return names;
      }());
    }
    // The next save goes through the link.
    ASSERT_TRUE(TPrefs(true, kKey, kInstall).SetPref("level", "9", -1, true));
    EXPECT_EQ(std::string(TPrefs(false, kKey, kInstall).GetPref("level", "", -1).CStr()), "9");
    EXPECT_FALSE(Exists("prefs.dat.local"));
  }

  // A link that leads to the copy itself: one file, played as it is.
  for (const auto& entry : std::filesystem::directory_iterator(mRoot))
    if (entry.path().filename() != "log") std::filesystem::remove_all(entry.path());
  ClearAssetIndex();
  WriteFile("prefs.dat.local", saved("5"));
  std::filesystem::create_symlink("prefs.dat.local", link);
  testing::internal::CaptureStderr();
  EXPECT_EQ(std::string(TPrefs(true, kKey, kInstall).GetPref("level", "", -1).CStr()), "5");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadFile("prefs.dat.local"), saved("5"));
}

// A run that met the link leading into a folder that was not there saves
// beside it to its end, also once the folder comes back as it runs: the
// progress saved elsewhere meanwhile that the folder brings is never
// written over unread, and the next start weighs the two.
TEST_F(TPrefsTest, AFolderThatComesBackAsTheGameRunsIsNotWrittenOverUnread) {
  TCipher cipher(kKey);
  const std::string elsewhere =
      BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("level", "77")});
  constexpr time_t kOlder = 1700000000;
  std::filesystem::create_symlink("synced/prefs.dat", PathOf("prefs.dat"));
  for (const bool atTheStart : {true, false}) {
    SCOPED_TRACE(atTheStart);
    testing::internal::CaptureStderr();
    {
      std::optional<TPrefs> prefs;
      if (atTheStart) prefs.emplace(true, kKey, kInstall);
      if (!atTheStart) {
        // The folder was there at the start and goes as the game runs.
        std::filesystem::create_directories(PathOf("synced"));
        prefs.emplace(true, kKey, kInstall);
        std::filesystem::remove_all(PathOf("synced"));
      }
      ASSERT_TRUE(prefs->SetPref("level", "1", -1, true));
      std::filesystem::create_directories(PathOf("synced"));
      WriteFile("synced/prefs.dat", elsewhere);
      SetSavedAt(PathOf("synced/prefs.dat"), kOlder);
      ASSERT_TRUE(prefs->SetPref("level", "2", -1, true));
      EXPECT_EQ(ReadFile("synced/prefs.dat"), elsewhere);
    }
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(TPrefs(true, kKey, kInstall).GetPref("level", "", -1).CStr()), "2");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("keeping the older progress"),
              std::string::npos);
    EXPECT_EQ(ReadFile("synced/prefs.dat.older-" + NameTime(kOlder)), elsewhere);
    EXPECT_FALSE(Exists("prefs.dat.local"));
    std::filesystem::remove_all(PathOf("synced"));
    ClearAssetIndex();
  }
}

// A run killed at any moment as it takes the progress back leaves a save
// the next run plays: the states each step leaves (the new file written
// beside the old one; the old one kept aside before the new one took its
// place; the new one in place before the copy beside the link went) are
// each played from, the work is finished, and nothing of either file is
// lost.
TEST_F(TPrefsTest, ARunKilledAsItTakesTheProgressBackLeavesAPlayableSave) {
  TCipher cipher(kKey);
  const auto saved = [&](const char* level) {
    return BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0), ValueChunk("level", level)});
  };
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  constexpr time_t kOlder = 1700000000, kNewer = 1700003600;
  const std::string behind = PathOf("synced/prefs.dat");
  const std::string older = "synced/prefs.dat.older-" + NameTime(kOlder);
  const std::string newFile = "synced/prefs.dat.new." + std::to_string(ended) + ".1";
  enum class Step { kNewFileWritten, kOldOneKeptAside, kNewOneInPlace };
  for (const Step step : {Step::kNewFileWritten, Step::kOldOneKeptAside, Step::kNewOneInPlace}) {
    SCOPED_TRACE(static_cast<int>(step));
    for (const auto& entry : std::filesystem::directory_iterator(mRoot))
      if (entry.path().filename() != "log") std::filesystem::remove_all(entry.path());
    ClearAssetIndex();
    std::filesystem::create_directories(PathOf("synced"));
    std::filesystem::create_symlink("synced/prefs.dat", PathOf("prefs.dat"));
    WriteFile("prefs.dat.local", saved("2"));
    SetSavedAt(PathOf("prefs.dat.local"), kNewer);
    switch (step) {
      case Step::kNewFileWritten:
        WriteFile("synced/prefs.dat", saved("1"));
        SetSavedAt(behind, kOlder);
        WriteFile(newFile, saved("2"));
        break;
      case Step::kOldOneKeptAside:
        WriteFile(older, saved("1"));
        break;
      case Step::kNewOneInPlace:
        WriteFile(older, saved("1"));
        WriteFile("synced/prefs.dat", saved("2"));
        break;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(TPrefs(true, kKey, kInstall).GetPref("level", "", -1).CStr()), "2");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile("synced/prefs.dat"), saved("2"));
    EXPECT_EQ(ReadFile(older), saved("1"));
    EXPECT_FALSE(Exists("prefs.dat.local"));
    EXPECT_FALSE(Exists(newFile));
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("prefs.dat")));
  }
}

// Progress that cannot be written through the link as it is taken back (a
// full disk, a folder that may not be written) stays where it is: the run
// plays from it and saves there (where it can), says why, and leaves the
// file behind the link as it was; a later run writes it through.
TEST_F(TPrefsTest, ProgressThatCannotBeWrittenThroughTheLinkStaysBesideIt) {
  TCipher cipher(kKey);
  // Larger than the full disk takes, which the log's lines are not.
  const auto saved = [&](const char* level) {
    return BuildPrefsFile(cipher, {InstallChunk(kInstall), UserChunk(0),
                                   ValueChunk("level", level), ValueChunk("pad", std::string(2000, 'p'))});
  };
  constexpr time_t kOlder = 1700000000, kNewer = 1700003600;
  const std::string link = PathOf("prefs.dat"), beside = PathOf("prefs.dat.local");
  const std::string behind = PathOf("synced/prefs.dat");
  const struct {
    const char* what;
    const char* reason;
    bool savesBeside;  // this run's saves are kept beside the link
    std::function<void(const std::function<void()>&)> under;
  } cases[] = {
      {"a full disk", "File too large", false,
       [](const std::function<void()>& body) {
         test_support::FileSizeLimit full(1024);
         body();
       }},
      {"a folder that may not be written", "Permission denied", true,
       [this](const std::function<void()>& body) {
         std::filesystem::permissions(PathOf("synced"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
         WithoutRightsToEveryFile(body);
         std::filesystem::permissions(PathOf("synced"), std::filesystem::perms::owner_all);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(mRoot))
      if (entry.path().filename() != "log") std::filesystem::remove_all(entry.path());
    std::error_code noLogYet;
    std::filesystem::resize_file(PathOf("log/logfile.txt"), 0, noLogYet);
    ClearAssetIndex();
    std::filesystem::create_directories(PathOf("synced"));
    std::filesystem::create_symlink("synced/prefs.dat", link);
    WriteFile("prefs.dat.local", saved("2"));
    SetSavedAt(beside, kNewer);
    WriteFile("synced/prefs.dat", saved("1"));
    SetSavedAt(behind, kOlder);
    testing::internal::CaptureStderr();
    c.under([&] {
      TPrefs prefs(true, kKey, kInstall);
      EXPECT_EQ(std::string(prefs.GetPref("level", "", -1).CStr()), "2");
      EXPECT_EQ(prefs.SetPref("level", "3", -1, true), c.savesBeside);
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(": the game plays from \"" + beside + "\", but cannot save it through the "
                        "link (" + c.reason + "), so it saves there and leaves \"" + behind +
                        "\" as it is\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(test_support::CountOccurrences(said, "\n"), c.savesBeside ? 1 : 2) << said;
    EXPECT_EQ(ReadFile("synced/prefs.dat"), saved("1"));
    EXPECT_EQ(NamesIn(PathOf("synced")), std::set<std::string>{"prefs.dat"});
    const auto levelIn = [](const char* name) {
      return std::string(TPrefs(false, kKey, kInstall, name).GetPref("level", "", -1).CStr());
    };
    const std::string played = c.savesBeside ? "3" : "2";
    EXPECT_EQ(levelIn("user:prefs.dat.local"), played);
    // A later run that can write through the link does so.
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::string(TPrefs(true, kKey, kInstall).GetPref("level", "", -1).CStr()), played);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(levelIn("user:synced/prefs.dat"), played);
    EXPECT_EQ(ReadFile("synced/prefs.dat.older-" + NameTime(kOlder)), saved("1"));
    EXPECT_FALSE(Exists("prefs.dat.local"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

// A named pipe in the file's place (as the game's start finds it in the
// user folder) is never opened, which would wait for a writer for ever:
// said as an unreadable file is, and kept aside at the next save.
TEST_F(TPrefsTest, ANamedPipeInTheFilesPlaceIsRefusedUnread) {
  ASSERT_EQ(mkfifo(PathOf("prefs.dat").c_str(), 0600), 0);
  IndexAssetFolder(mRoot.c_str(), "user:");
  testing::internal::CaptureStderr();
  std::optional<TPrefs> prefs;
  EXPECT_TRUE(test_support::EndsWithoutWaitingOn(PathOf("prefs.dat"),
                                                 [&prefs] { prefs.emplace(true, kKey, kInstall); }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(prefs->GetLoadState(), TPrefs::LoadState::kUnreadable);
  EXPECT_EQ(said, "The saved preferences and progress \"" + PathOf("prefs.dat") +
                      "\" are not a regular file but a named pipe: the game starts from the "
                      "first run's settings, and keeps the file aside when it next saves\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(prefs->SetPref("a", "b", -1, true));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::is_fifo(PathOf("prefs.dat.damaged")));
  EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("prefs.dat")));
}

TEST_F(TPrefsTest, InstallKeySources) {
  TCipher cipher(kKey);
  const std::string file = BuildPrefsFile(
      cipher, {InstallChunk("first"), InstallChunk("first"), UserChunk(0), ValueChunk("v", "F"),
               InstallChunk("mixed"), UserChunk(0), ValueChunk("v", "M")});
  struct Case {
    const char* what;
    const char* installText;  // null: no "install.txt"
    const char* setting;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"install.txt lower-cased", "MIXED", kInstall, "mixed", "M"},
      {"empty install.txt takes the file's first key", "", kInstall, "first", "F"},
      {"the setting without install.txt", nullptr, "Mixed", "mixed", "M"},
      {"unknown without either", nullptr, "", "unknown", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearAssetIndex();
    if (c.installText != nullptr) SetInstallText(c.installText);
    WriteFile("prefs.dat", file);
    TPrefs prefs(false, kKey, c.setting);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), c.key);
    EXPECT_STREQ(prefs.GetPref("v", "none", -1).CStr(), c.value);
  }
}

TEST_F(TPrefsTest, InstallTextAppliesWithoutAFile) {
  SetInstallText("UPPER");
  {
    TPrefs prefs(true, kKey, kInstall);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "upper");
    prefs.SetPref("a", "1", -1, true);
  }
  EXPECT_EQ(Chunks("prefs.dat").front(), "IKEY upper");
}

TEST_F(TPrefsTest, SettingsGiveTheKeyAndInstall) {
  TPlatformConfig::SetConfig("encryptionkey", kKey);
  TPlatformConfig::SetConfig("installkey", "From/Setting");
  {
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "from/setting");
    prefs.SetPref("a", "1", -1, true);
  }
  EXPECT_EQ(Chunks("prefs.dat").front(), "IKEY from/setting");
  TPlatformConfig::SetConfig("encryptionkey", "");
  TPlatformConfig::SetConfig("installkey", "");
}

// The older XML form: "<>", then the inner document either in clear (no
// key) or enciphered in "data1" with its check value in "data2".
std::string LegacyInner() {
  return "<prefs><install lvinstallkey=\"C:/Games/Qev\"><global volume=\"5\"/>"
         "<user name=\"Ann\" level=\"3\"/><user name=\"Bob\"/></install>"
         "<install lvinstallkey=\"other\"><g x=\"1\"/></install></prefs>";
}

std::string LegacyFile(const char* key, const std::string& inner, int checkDelta) {
  TCipher cipher(key);
  const uint32_t needed =
      cipher.Encrypt(reinterpret_cast<const uint8_t*>(inner.data()), inner.size(), nullptr, 0, true);
  std::vector<uint8_t> text(needed);
  cipher.Encrypt(reinterpret_cast<const uint8_t*>(inner.data()), inner.size(), text.data(), needed,
                 true);
  return "<><data1 data=\"" + std::string(reinterpret_cast<const char*>(text.data())) +
         "\"/><data2 data=\"" + std::to_string(LegacyCheckValue(inner.c_str()) + checkDelta) +
         "\"/>";
}

TEST_F(TPrefsTest, LegacyFilesAreReadAndConverted) {
  struct Case {
    const char* what;
    const char* key;
    std::string file;
  };
  const Case cases[] = {
      {"enciphered", kKey, LegacyFile(kKey, LegacyInner(), 0)},
      {"in clear", "", "<>" + LegacyInner()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearAssetIndex();
    WriteFile("prefs.dat", c.file);
    {
      TPrefs prefs(true, c.key, kInstall);
      EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kComplete);
      EXPECT_STREQ(prefs.GetPref("volume", "", -1).CStr(), "5");
      EXPECT_STREQ(prefs.GetPref("name", "", 0).CStr(), "Ann");
      EXPECT_EQ(prefs.GetIntPref("level", 0, 0), 3);
      EXPECT_STREQ(prefs.GetPref("name", "", 1).CStr(), "Bob");
      EXPECT_EQ(prefs.GetUserCount(), 2);
    }
    EXPECT_EQ(ReadFile("prefs.dat").substr(0, 4), "IKEY");
    TPrefs again(false, c.key, kInstall);
    EXPECT_EQ(again.GetLoadState(), TPrefs::LoadState::kComplete);
    EXPECT_STREQ(again.GetPref("name", "", 1).CStr(), "Bob");
    TPrefs other(false, c.key, "OTHER");
    EXPECT_STREQ(other.GetPref("x", "", -1).CStr(), "1");
  }
}

TEST_F(TPrefsTest, LegacyInstallTextEmptyTakesTheFirstInstall) {
  SetInstallText("");
  WriteFile("prefs.dat", LegacyFile(kKey, LegacyInner(), 0));
  TPrefs prefs(false, kKey, "elsewhere");
  EXPECT_STREQ(prefs.GetInstallKey().CStr(), "c:/games/qev");
  EXPECT_STREQ(prefs.GetPref("volume", "", -1).CStr(), "5");
}

TEST_F(TPrefsTest, LegacyFileWithABadCheckIsKeptAside) {
  const std::string original = LegacyFile(kKey, LegacyInner(), 1);
  WriteFile("prefs.dat", original);
  TPrefs prefs(true, kKey, kInstall);
  EXPECT_EQ(prefs.GetLoadState(), TPrefs::LoadState::kDamaged);
  EXPECT_STREQ(prefs.GetPref("volume", "none", -1).CStr(), "none");
  EXPECT_EQ(ReadFile("prefs.dat.damaged"), original);
  EXPECT_EQ(ReadFile("prefs.dat").substr(0, 4), "IKEY");
}

}  // namespace
