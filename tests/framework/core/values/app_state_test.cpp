#include "framework/core/values/app_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../state_fixture.h"
#include "core/platform/files/asset_lookup.h"

namespace {

// Records every notification as one line.
class RecordingMonitor : public IStateMonitor {
 public:
  using IStateMonitor::IStateMonitor;
  void OnCurrentUserChanged(TString now, TString before) override { Note("changed", now, before); }
  void OnUserCreated(TString name) override { Note("created", name, ""); }
  void OnUserDeleted(TString name) override { Note("deleted", name, ""); }
  void OnUserRenamed(TString now, TString before) override { Note("renamed", now, before); }
  std::vector<std::string> lines;

 private:
  void Note(const char* what, const TString& a, const TString& b) {
    lines.push_back(std::string(what) + " " + a.CStr() + (b.IsEmpty() ? "" : std::string(" ") + b.CStr()));
  }
};

using Lines = std::vector<std::string>;

class AppStateTest : public StateTest {
 protected:
  std::string Names() {
    std::string names;
    for (int i = 0; i < State().GetNumUsers(); ++i) names += std::string(State().GetUserName(i).CStr()) + ",";
    return names;
  }
};

}  // namespace

TEST_F(AppStateTest, AFreshStoreHasNoUsersAndDefaults) {
  EXPECT_EQ(Eval("state.GetNumUsers()"), "0");
  EXPECT_EQ(Eval("state.GetCurrentUser()"), "-1");
  EXPECT_EQ(Eval("state.GetCurrentUserName()"), "");
  EXPECT_EQ(Eval("state.GetLanguage()"), "en");
  EXPECT_EQ(Eval("state.SCREEN_WIDTH .. 'x' .. state.SCREEN_HEIGHT"), "800x600");
  // Per-user blocks neither load nor save without a current user.
  EXPECT_TRUE(State().SetInt("app_soundlevel", 100, true));
  EXPECT_EQ(State().GetPrefs()->GetUserCount(), 0);
  EXPECT_FALSE(State().SetInt("no_such_block", 1, true));
  EXPECT_EQ(State().GetInt("app_language", 42), 42);  // a block of another kind
}

TEST_F(AppStateTest, UsersAreCreatedSwitchedAndDeletedByIndex) {
  RecordingMonitor monitor(hadex->GetState());
  ASSERT_EQ(Run(L(), "state.CreateNewUser('ann')"), "");
  EXPECT_EQ(Lines(monitor.lines), (Lines{"changed ann", "created ann"}));
  EXPECT_EQ(State().GetInt("app_soundlevel", 0), 750);
  EXPECT_EQ(State().GetBool("app_soundoff", true), false);
  State().SetInt("app_soundlevel", 300, true);
  State().CreateNewUser("bob");
  State().CreateNewUser("cy");
  EXPECT_EQ(State().GetInt("app_soundlevel", 0), 300);  // inherited from the user before
  EXPECT_EQ(Names(), "ann,bob,cy,");
  EXPECT_EQ(Eval("state.IsNameInUse('bob')"), "true");

  State().SetCurrentUser(0);
  monitor.lines.clear();
  State().DeleteUser(2);  // the user before the deleted one becomes current
  EXPECT_EQ(State().GetCurrentUser(), 1);
  EXPECT_EQ(Lines(monitor.lines), (Lines{"changed bob ann", "deleted cy"}));
  State().DeleteUser(0);  // index -1 falls back to the last user
  EXPECT_EQ(Names(), "bob,");
  EXPECT_EQ(State().GetCurrentUser(), 0);
  EXPECT_EQ(State().GetCurrentUserName(), "bob");
  monitor.lines.clear();
  State().DeleteUser(5);  // out of range: nothing removed, still told
  EXPECT_EQ(Lines(monitor.lines), (Lines{"deleted "}));
  State().SetCurrentUser(1);  // the count: ignored
  EXPECT_EQ(State().GetCurrentUser(), 0);
  State().DeleteUser(0);
  EXPECT_EQ(State().GetCurrentUser(), -1);

  // No current user: the name goes to the global slot.
  State().SetCurrentUserName("nobody");
  EXPECT_EQ(State().GetPrefs()->GetPref("app_username", "", -1), "nobody");
  EXPECT_EQ(monitor.lines.back(), "renamed nobody");

  // The preferences keep at most 1024 players: one more is neither made,
  // nor current, nor told of as made; that is said once.
  for (int i = 0; i < TPrefs::kMaxSlot; ++i)
    State().GetPrefs()->SetPref("app_username", TString::Format("p%d", i), i, false);
  monitor.lines.clear();
  testing::internal::CaptureStderr();
  State().CreateNewUser("one more");
  State().CreateNewUser("and another");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(State().GetNumUsers(), TPrefs::kMaxSlot);
  EXPECT_EQ(State().GetCurrentUser(), -1);
  EXPECT_EQ(Lines(monitor.lines), Lines{});
  EXPECT_NE(said.find("\"one more\" is not made: the preferences keep at most 1024 players"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("another"), std::string::npos) << said;
}

TEST_F(AppStateTest, UsersAndSettingsSurviveARestart) {
  State().CreateNewUser("ann");
  State().CreateNewUser("bob");
  State().SetBool("app_soundoff", true, true);
  State().SetLanguage("fr", false);
  Restart();
  EXPECT_EQ(State().GetNumUsers(), 2);
  EXPECT_EQ(State().GetCurrentUserName(), "bob");
  EXPECT_TRUE(State().GetBool("app_soundoff", false));
  EXPECT_EQ(State().GetLanguage(), "fr");
  State().InitializeSound();
  EXPECT_EQ(platform.master, 0.0f);
  EXPECT_EQ(platform.volumes.back(), (std::pair<int32_t, float>{1001, 0.75f}));
}

TEST_F(AppStateTest, LanguagesFallBackAndListTwoLetterFolders) {
  Put("assets/strings/en/strings.xml", "<strings/>");
  Put("assets/strings/fr/strings.xml", "<strings/>");
  Put("assets/strings/pt-br/strings.xml", "<strings/>");
  State().SetLanguage("de", true);
  EXPECT_EQ(platform.stringFiles.back(), "strings/en/strings.xml");
  EXPECT_EQ(State().GetLanguage(), "de");
  State().SetLanguage("fr", false);
  EXPECT_EQ(platform.stringFiles.back(), "strings/fr/strings.xml");
  EXPECT_EQ(Eval("table.concat(state.GetAvailableLanguages(), ',')"), "en,fr");
}

TEST_F(AppStateTest, FullScreenFollowsThePlatform) {
  State().CreateNewUser("ann");
  platform.mode.fullScreen = false;
  TPlatformEvent restored;
  restored.type = PlatformEventType::kDisplayRestored;
  hadex->HandleMessage(restored);
  EXPECT_FALSE(State().GetBool("app_fullscreen", true));
  EXPECT_EQ(scenes.events.back(), PlatformEventType::kDisplayRestored);  // passed on
  EXPECT_EQ(Eval("state.ToggleFullScreen()"), "true");
  EXPECT_TRUE(State().GetBool("app_fullscreen", false));
  platform.refuseSwitch = true;
  EXPECT_EQ(Eval("state.ToggleFullScreen()"), "false");
  EXPECT_TRUE(State().GetBool("app_fullscreen", false));
}

TEST_F(AppStateTest, BlocksStoreTheirTextsAndResolveTheirUserOnce) {
  const auto early = MakeFloatBlock("VALUE_early", 0.75f, false);
  State().AddBlock(early);
  early->Save();  // no user yet: unresolved, nothing stored
  EXPECT_EQ(early->GetUser(), -1);
  State().CreateNewUser("ann");
  State().AddBlock(early);  // the switch rebuilt the list
  early->Save();
  EXPECT_EQ(early->GetUser(), 0);
  EXPECT_EQ(State().GetPrefs()->GetPref("VALUE_early", "", 0), "7.5e-01");
  State().CreateNewUser("bob");
  early->SetValue(2.5f);
  early->Save();  // still ann's
  EXPECT_EQ(State().GetPrefs()->GetPref("VALUE_early", "", 0), "2.5e+00");
  EXPECT_EQ(State().GetPrefs()->GetPref("VALUE_early", "none", 1), "none");

  struct Case {
    const char* stored;
    bool boolean;
    int32_t integer;
  };
  const Case cases[] = {{"1", true, 1}, {"2", false, 2}, {"abc", false, 0}, {"", false, 0}};
  const auto flag = MakeBoolBlock("flag", true, true);
  const auto number = MakeIntBlock("number", 9, true);
  State().AddBlock(flag);
  State().AddBlock(number);
  for (const Case& c : cases) {
    State().GetPrefs()->SetPref("flag", c.stored, -1, false);
    State().GetPrefs()->SetPref("number", c.stored, -1, false);
    flag->Load();
    number->Load();
    EXPECT_EQ(flag->GetValue(), c.boolean) << c.stored;
    EXPECT_EQ(number->GetValue(), c.integer) << c.stored;
  }
}

TEST_F(AppStateTest, AnUnreadablePreferencesFileGivesDefaultsAndIsKept) {
  Stop();
  const std::string garbage = "IKEY\xff\xff\xff\x7fnot a preferences file of this version";
  std::ofstream(mRoot + "/user/prefs.dat", std::ios::binary) << garbage;
  Start();
  EXPECT_EQ(State().GetNumUsers(), 0);
  State().CreateNewUser("ann");  // saves: the damaged file is moved aside first
  Restart();
  EXPECT_EQ(State().GetCurrentUserName(), "ann");
  std::ifstream kept(mRoot + "/user/prefs.dat.damaged", std::ios::binary);
  EXPECT_TRUE(kept.good());
}

// A damaged "prefs.dat" that lost its last players (a flipped byte, a file
// cut short) named a current player past the list: the first player is made
// current (none when none is left), which is said, and no save writes a
// player without a name past the list.
TEST_F(AppStateTest, ACurrentPlayerTheDamagedFileLostGivesWayToTheFirst) {
  State().CreateNewUser("ann");
  State().CreateNewUser("bob");
  Stop();
  const std::string path = mRoot + "/user/prefs.dat";
  std::stringstream read;
  read << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string whole = read.str();
  // The chunk that opens the keys of a slot (slot u + 1 for user u).
  const auto slotAt = [&](char slot) {
    const size_t at = whole.find(std::string("USER\x02\0\0\0", 8) + slot + '\0');
    EXPECT_NE(at, std::string::npos);
    return at;
  };
  std::string flipped = whole;
  flipped[slotAt(2)] ^= 1;
  // A flipped bit in the number of bob's slot (2 read as 3) would make a
  // player without a name before him.
  std::string flippedSlot = whole;
  flippedSlot[slotAt(2) + 8] ^= 1;
  const struct {
    const char* label;
    std::string text;
    const char* names;
    int32_t current;
    const char* said;
  } cases[] = {
      {"a flipped byte before bob's keys", flipped, "ann,", 0,
       "hold 1 player: the first player, \"ann\", is current"},
      {"a flipped bit in bob's slot number", flippedSlot, "ann,", 0,
       "hold 1 player: the first player, \"ann\", is current"},
      {"cut short before bob's keys", whole.substr(0, slotAt(2) + 5), "ann,", 0,
       "hold 1 player: the first"},
      {"cut short before ann's keys", whole.substr(0, slotAt(1) + 5), "", -1,
       "hold 0 players: no player is current"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(mRoot + "/user");
    std::filesystem::create_directories(mRoot + "/user");
    std::ofstream(path, std::ios::binary) << c.text;
    testing::internal::CaptureStderr();
    Start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find("name the player at index 1 as the current one, but " + std::string(c.said)),
        std::string::npos)
        << said;
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(State().GetCurrentUser(), c.current);
    // The player's settings and values save to the player now current.
    State().SetInt("app_soundlevel", 300, true);
    ASSERT_EQ(Run(L(), "value.SetNumber('runs', 2, true)"), "");
    Restart();
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(State().GetCurrentUser(), c.current);
    EXPECT_EQ(State().GetInt("app_soundlevel", 0), c.current == 0 ? 300 : 750);
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    Stop();
  }
  Start();
}

// A player's name is the last of its keys in "prefs.dat": a file cut short
// at any byte, at the end of a chunk too, makes no player without a name.
// A player whose name the cut took is left out, which is said once; the
// current player gives way to the first; the file is kept aside at the
// next save, which writes the players read, each with its name.
TEST_F(AppStateTest, AFileCutAtAnyByteMakesNoPlayerWithoutAName) {
  const std::string players[] = {"ann", "bob", "cy"};
  for (const std::string& name : players) {
    State().CreateNewUser(name.c_str());
    State().GetPrefs()->SetPref("VALUE_score", "1.25e+01", State().GetCurrentUser(), true);
  }
  Stop();
  std::stringstream read;
  read << std::ifstream(mRoot + "/user/prefs.dat", std::ios::binary).rdbuf();
  const std::string whole = read.str();
  // The hundreds of saves go to a folder in memory where the system has
  // one: each flushes its file to the disk, which on a busy disk takes
  // seconds for them all.
  struct SaveFolder {
    std::string path;
    ~SaveFolder() {
      if (!path.empty()) std::filesystem::remove_all(path);
    }
  } inMemory;
  std::string inMemoryPattern = "/dev/shm/prefs-cut-XXXXXX";
  if (std::filesystem::is_directory("/dev/shm") && mkdtemp(inMemoryPattern.data()) != nullptr)
    inMemory.path = inMemoryPattern;
  const std::string folder = inMemory.path.empty() ? mRoot + "/user" : inMemory.path + "/user";
  const auto useUserFolder = [this](const std::string& user) {
    SetDataFolders(user.c_str(), (mRoot + "/common").c_str(), "");
    ClearAssetIndex();  // it keeps the paths names were found at
    BuildAssetIndex();
  };
  useUserFolder(folder);
  const std::string path = folder + "/prefs.dat";
  // Where each player's keys begin (the chunk that opens slot u + 1) and
  // end: the name is the last of them.
  constexpr size_t kUserChunk = 10;
  size_t keysAt[4] = {};
  for (char slot = 1; slot <= 3; ++slot) {
    keysAt[slot - 1] = whole.find(std::string("USER\x02\0\0\0", 8) + slot + '\0');
    ASSERT_NE(keysAt[slot - 1], std::string::npos);
  }
  keysAt[3] = whole.size();
  const auto namesOf = [](const TPrefs& prefs) {
    std::string names;
    for (int user = 0; user < prefs.GetUserCount(); ++user) {
      const std::string name = prefs.GetPref("app_username", "", user).CStr();
      names += (name.empty() ? "(none)" : name) + ",";
    }
    return names;
  };
  const std::string leftOut = "before its name: the damage took 1 player";
  bool setUpDone = true;
  for (size_t cut = whole.size() / 2; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary) << whole.substr(0, cut);
    // The players whose name the cut left, and the one whose name it took
    // after its slot was read.
    std::string kept;
    int32_t count = 0;
    bool oneLeftOut = false;
    for (int user = 0; user < 3; ++user) {
      if (cut >= keysAt[user + 1]) {
        kept += players[user] + ",";
        ++count;
      } else if (cut >= keysAt[user] + kUserChunk) {
        oneLeftOut = true;
      }
    }
    testing::internal::CaptureStderr();
    std::shared_ptr<RState> state = RState::Create(&platform, nullptr, nullptr, setUpDone);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(namesOf(*state->GetPrefs()), kept);
    // cy was current: the first player takes her place, or none.
    EXPECT_EQ(state->GetCurrentUser(), count == 3 ? 2 : count > 0 ? 0 : -1);
    const size_t saidAt = said.find(leftOut);
    EXPECT_EQ(saidAt != std::string::npos, oneLeftOut) << said;
    if (saidAt != std::string::npos) {
      EXPECT_EQ(said.find(leftOut, saidAt + 1), std::string::npos) << said;
      EXPECT_TRUE(said.find("at index " + std::to_string(count) + ", before") != std::string::npos)
          << said;
    }
    ASSERT_TRUE(state->SetInt("app_gamemode", 1, true));  // saves
    state.reset();
    const TPrefs saved(false);
    EXPECT_EQ(namesOf(saved), kept);
    if (oneLeftOut) {
      EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    }
  }
  useUserFolder(mRoot + "/user");
  Start();
}

TEST(AppStateSetUp, DisplaySoundAndLanguageAreAppliedOncePerProcess) {
  TTaskList tasks;
  StatePlatform platform(tasks);
  platform.mode = {640, 480, false};
  bool setUpDone = false;
  auto first = RState::Create(&platform, nullptr, nullptr, setUpDone);
  EXPECT_TRUE(setUpDone);
  EXPECT_EQ(platform.mode.width, 800);
  EXPECT_TRUE(platform.mode.fullScreen);  // nothing stored: full screen
  EXPECT_EQ(platform.stringFiles.size(), 1u);
  first.reset();
  platform.mode = {640, 480, false};
  auto second = RState::Create(&platform, nullptr, nullptr, setUpDone);
  EXPECT_EQ(platform.mode.width, 640);
  EXPECT_EQ(platform.stringFiles.size(), 1u);
}
