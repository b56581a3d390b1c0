// The player's sound settings: levels and mute applied to the engine and
// kept in the preferences, and mute as the player's own share of the
// master volume.
#include "sound_fixture.h"

namespace {

TEST_F(SoundManagerTest, LevelsReachTheEngineAndAreStoredAcrossARestart) {
  EXPECT_EQ(Sound().GetSoundLevel(), VSoundManager::kDefaultLevel);
  EXPECT_EQ(Sound().GetMusicLevel(), VSoundManager::kDefaultLevel);
  Sound().SetSoundLevel(2000);
  Sound().SetMusicLevel(400);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(VSoundManager::kEffectsGroup), 2.0f)
      << "neither clamped nor checked";
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(VSoundManager::kEngineGroup), 2.0f);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(VSoundManager::kMusicGroup), 0.4f);
  Restart();
  EXPECT_EQ(Sound().GetSoundLevel(), 2000);
  EXPECT_EQ(Sound().GetMusicLevel(), 400);
  EXPECT_EQ(Eval("sound.GetSoundLevel()"), "2000");
  // Lua levels are truncated toward zero; a non-number reads as 0.
  EXPECT_EQ(Eval("sound.SetSoundLevel(0.9) or sound.GetSoundLevel()"), "0");
  EXPECT_EQ(Eval("sound.SetMusicLevel('loud') or sound.GetMusicLevel()"), "0");
  EXPECT_EQ(Eval("sound.SetMusicLevel(650.7) or sound.GetMusicLevel()"), "650");
}

TEST_F(SoundManagerTest, MuteIsStoredAndSilencesEveryGroupAtOnce) {
  Sound().SetMusicLevel(500);
  EXPECT_EQ(Eval("sound.IsSoundMuted()"), "false");
  Run(L(), "sound.ToggleSoundMute()");
  EXPECT_TRUE(Sound().IsSoundMuted());
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 0.0f);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(VSoundManager::kMusicGroup), 0.0f);
  EXPECT_EQ(Sound().GetMusicLevel(), 500) << "the levels stay";
  Restart();
  EXPECT_TRUE(Sound().IsSoundMuted());
  Sound().ToggleSoundMute();
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 1.0f);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(VSoundManager::kMusicGroup), 0.5f);
  EXPECT_FALSE(Sound().IsSoundMuted());
}

// The player, the game state and the web host each mute through their own
// share of the master volume: nobody's unmute undoes another's mute.
TEST_F(SoundManagerTest, ThePlayersMuteAndAHostsMuteDoNotUndoEachOther) {
  mEngine->SetMasterShare(TMasterVolumeShare::kWebHost, 0.0f);
  Sound().ToggleSoundMute();
  Sound().ToggleSoundMute();
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 0.0f) << "the host still mutes";
  Sound().ToggleSoundMute();
  mEngine->SetMasterShare(TMasterVolumeShare::kWebHost, 1.0f);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 0.0f) << "the player still mutes";
  mEngine->SetMasterShare(TMasterVolumeShare::kGameState, 0.0f);
  Sound().ToggleSoundMute();
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 0.0f) << "the game state still mutes";
  mEngine->SetMasterShare(TMasterVolumeShare::kGameState, 1.0f);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 1.0f);
}

TEST_F(SoundManagerTest, FadesWhileMutedEndOrKeepTheirSoundAtOnce) {
  PutTone("music/a.ogg", 3.0);
  PutTone("music/b.ogg", 3.0);
  Sound().PlayMusic("music/a.ogg", true, false);
  Sound().ToggleSoundMute();
  EXPECT_FALSE(Sound().FadeMusic(false));
  EXPECT_TRUE(Sound().GetMusic()->IsFinished());
  EXPECT_FALSE(Sound().FadeMusic(true)) << "a fade-in keeps the sound";
  EXPECT_FALSE(Sound().GetMusic()->IsFinished());
  EXPECT_FALSE(Sound().FadeMusic(false));
  Play(16);
  EXPECT_TRUE(Sound().GetPlaying().empty()) << "stopped at the next tick";
  // A cross-fade while muted replaces the track at once.
  Sound().PlayMusic("music/b.ogg", true, true);
  Sound().PlayMusic("music/a.ogg", true, true);
  Play(16);
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/a.ogg"}));
}

TEST_F(SoundManagerTest, WithoutAnApplicationStateLevelsAreNotKept) {
  VSoundManager::Services services;
  services.tasks = &mTasks;
  services.engine = mEngine;
  VSoundManager bare(services);
  EXPECT_EQ(bare.GetSoundLevel(), VSoundManager::kDefaultLevel);
  bare.SetSoundLevel(100);
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(VSoundManager::kEffectsGroup), 0.1f);
  EXPECT_EQ(bare.GetSoundLevel(), VSoundManager::kDefaultLevel);
  EXPECT_FALSE(bare.IsSoundMuted());
  bare.ToggleSoundMute();
  EXPECT_FALSE(bare.IsSoundMuted());
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 1.0f);
}

}  // namespace

namespace {

// The player made by a script after start-up keeps the mute of the run
// that set it.
TEST_F(SoundManagerTest, MuteHoldsForAPlayerMadeByTheScripts) {
  Stop();
  std::filesystem::remove_all(mRoot + "/user");
  std::filesystem::create_directories(mRoot + "/user");
  mCreatePlayer = false;
  Start();
  ASSERT_EQ(State().GetNumUsers(), 0);
  ASSERT_EQ(Run(L(), "state.CreateNewUser('player') sound.ToggleSoundMute()"), "");
  EXPECT_TRUE(Sound().IsSoundMuted());
  Restart();
  EXPECT_EQ(State().GetNumUsers(), 1);
  EXPECT_TRUE(Sound().IsSoundMuted());
  EXPECT_FLOAT_EQ(mEngine->GetGroupVolume(-1), 0.0f) << "applied when the sound manager is made";
}

}  // namespace
