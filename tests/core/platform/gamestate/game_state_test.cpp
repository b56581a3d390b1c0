/*
 * Drives TGameState with in-process handlers and with plug-ins loaded from disk. A SetState
 * message goes through the handlers in the order they were added until one consumes it, a GetState
 * value passes through their OnQuery, and restart, pause and mute questions go to them too. The
 * scripted handler and the recording volume let a test set the answers beforehand and read back
 * what arrived. The plug-in tests copy two built modules into a temporary folder and load them by
 * "user:" names.
 */
#include "core/platform/gamestate/game_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/gamestate/dll_game_state.h"

namespace {

// A handler with scripted answers that records what it was offered.
class ScriptedHandler : public TGameStateHandler {
 public:
  bool OnMessage(const char* name, const char* value) override {
    // Recording comes before the verdict, so a consumed message is listed too. Both pointers must
    // be non-null because they go into a std::string.
    seen.push_back(std::string(name) + "=" + value);
    return consume == name;
  }
  const char* OnQuery(const char* name, const char* value) override {
    // The pointer returned for a rewritten name points into `rewrite`, so it is valid only until
    // that string changes.
    return rewrite.empty() || rewriteName != name ? value : rewrite.c_str();
  }
  bool QueryRestartMode() override {
    ++restartAsked;
    const bool answer = restart;
    // A restart request is answered once: reading it clears it, while the pause and mute flags
    // below stay set.
    restart = false;
    return answer;
  }
  bool IsPaused() override { return paused; }
  bool QueryMuteGame() override { return muted; }

  std::vector<std::string> seen;
  std::string consume;
  std::string rewriteName;
  std::string rewrite;
  bool restart = false;
  bool paused = false;
  bool muted = false;
  int restartAsked = 0;
};

// Counts writes as well as keeping the value, so a test can notice a repeated write that leaves
// the volume unchanged.
class RecordingVolume : public IMasterVolume {
 public:
  float GetMasterVolume() override { return volume; }
  void SetMasterVolume(float v) override {
    volume = v;
    ++writes;
  }
  float volume = 0.75f;
  int writes = 0;
};

ScriptedHandler& Add(TGameState& state) {
  auto handler = std::make_unique<ScriptedHandler>();
  // The reference is taken before the move, which empties the unique_ptr. The state then owns the
  // handler, so the reference must not be used after the state is gone.
  ScriptedHandler& ref = *handler;
  state.AddHandler(std::move(handler));
  return ref;
}

TEST(GameState, LivesAsTheInstanceWhileItExists) {
  EXPECT_EQ(TGameState::Get(), nullptr);
  {
    TGameState state;
    EXPECT_EQ(TGameState::Get(), &state);
  }
  EXPECT_EQ(TGameState::Get(), nullptr);
}

TEST(GameState, UnknownNameReadsEmptyAndPlusPlusCounts) {
  TGameState state;
  EXPECT_STREQ(state.GetState("nothing").CStr(), "");
  state.SetState("++hits", "whatever");
  // The value given with "++" is ignored: the missing "hits" counts as 0, becomes 1, then 2, and
  // the "7" plays no part.
  state.SetState("++hits", "7");
  EXPECT_STREQ(state.GetState("hits").CStr(), "2");
}

TEST(GameState, PlusPlusReadsThroughTheHandlersRewriting) {
  TGameState state;
  ScriptedHandler& handler = Add(state);
  handler.rewriteName = "hits";
  handler.rewrite = "10";
  state.SetState("++hits", "");
  // The increment read 10 from the handler and stored 11. The rewriting has to stop here, or
  // GetState would report 10 again.
  handler.rewrite.clear();
  EXPECT_STREQ(state.GetState("hits").CStr(), "11");
  EXPECT_EQ(handler.seen.back(), "hits=11");
}

TEST(GameState, AConsumingHandlerHidesTheMessageFromLaterOnesAndTheMute) {
  TGameState state;
  RecordingVolume volume;
  state.SetMasterVolume(&volume);
  ScriptedHandler& first = Add(state);
  ScriptedHandler& second = Add(state);
  first.consume = "mute";
  state.SetState("mute", "1");
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_TRUE(second.seen.empty());
  // The volume is untouched because muting happens only after the handlers have let the message
  // through.
  EXPECT_EQ(volume.writes, 0);
}

TEST(GameState, MuteSavesTheVolumeOnceAndRestoresIt) {
  TGameState state;
  RecordingVolume volume;
  state.SetMasterVolume(&volume);
  EXPECT_FALSE(state.QueryMuteGame());
  state.SetState("mute", "1");
  // A second mute must not save the current 0 as the volume to restore. One write in total and the
  // later return to 0.75 show that it does not.
  state.SetState("mute", "1");
  EXPECT_EQ(volume.volume, 0.0f);
  EXPECT_EQ(volume.writes, 1);
  EXPECT_TRUE(state.QueryMuteGame());
  state.SetState("mute", "0");
  EXPECT_EQ(volume.volume, 0.75f);
  state.SetState("mute", "loud");
  EXPECT_FALSE(state.QueryMuteGame());
}

TEST(GameState, QueriesStopAtTheFirstTrueAnswer) {
  TGameState state;
  ScriptedHandler& first = Add(state);
  ScriptedHandler& second = Add(state);
  first.restart = true;
  second.restart = true;
  EXPECT_TRUE(state.QueryRestartMode());
  EXPECT_EQ(second.restartAsked, 0);
  // The first handler dropped its request when it answered, so this call reaches the second one.
  // The third call finds both cleared.
  EXPECT_TRUE(state.QueryRestartMode());  // the second one's request waited
  EXPECT_FALSE(state.QueryRestartMode());
  EXPECT_FALSE(state.QueryPaused());
  second.paused = true;
  EXPECT_TRUE(state.QueryPaused());
  second.muted = true;
  // No "mute" message was sent here; a handler's answer alone is enough.
  EXPECT_TRUE(state.QueryMuteGame());
}

// Plug-ins, placed in a scratch "user:" folder.
class PluginTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    mFolder = std::filesystem::temp_directory_path() /
              ("gamestate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
    std::filesystem::copy_file(COUNTING_PLUGIN, mFolder / "counting.lvmod",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(PARTIAL_PLUGIN, mFolder / "partial.lvmod",
                               std::filesystem::copy_options::overwrite_existing);
    SetDataFolders(mFolder.c_str(), mFolder.c_str(), mFolder.c_str());
  }
  void TearDown() override {
    // The data folders and the asset index outlive the fixture, so both are reset before the
    // folder is deleted.
    SetDataFolders("", "", "");
    ClearAssetIndex();
    std::filesystem::remove_all(mFolder);
  }
  std::vector<std::string> Trusted() const {
    return {std::filesystem::canonical(mFolder).string()};
  }
  std::filesystem::path mFolder;
};

TEST_F(PluginTest, ACompletePluginFromTheInstallationSteersTheGame) {
  TGameState state;
  auto plugin = std::make_unique<TDllGameState>(Trusted());
  ASSERT_TRUE(plugin->Load("user:counting.lvmod"));
  state.AddHandler(std::move(plugin));
  state.SetState("level", "3");
  state.SetState("score", "9");
  // "plugincount" was never set. The plug-in supplies the text in OnQuery, having counted "level"
  // and "score".
  EXPECT_STREQ(state.GetState("plugincount").CStr(), "2");
  EXPECT_TRUE(state.QueryRestartMode());
}

TEST_F(PluginTest, RefusedPlugins) {
  struct Case {
    const char* label;
    const char* name;
    bool trusted;
  } cases[] = {
      {"outside the installation", "user:counting.lvmod", false},
      {"no DestroyHandler", "user:partial.lvmod", true},
      {"missing file", "user:absent.lvmod", true},
  };
  for (const Case& c : cases) {
    // The first case uses the same module that loads in the test above, so only the empty folder
    // list can cause its refusal.
    TDllGameState plugin(c.trusted ? Trusted() : std::vector<std::string>{});
    EXPECT_FALSE(plugin.Load(c.name)) << c.label;
    // After a failed load the object must still work as a handler that consumes nothing and hands
    // values back unchanged.
    EXPECT_FALSE(plugin.OnMessage("level", "1")) << c.label;
    EXPECT_STREQ(plugin.OnQuery("x", "kept"), "kept") << c.label;
  }
}

}  // namespace
