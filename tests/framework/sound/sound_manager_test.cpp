// The "sound" package over an engine sound manager on the memory device:
// effects, music with cross-fades and following tracks, the voice-over
// queue, and end callbacks that come back into the manager.
#include <algorithm>

#include "sound_fixture.h"

namespace {

TEST_F(SoundManagerTest, TheCoreMakesTheSoundPackageAndTakesItDown) {
  ASSERT_NE(hadex->GetSoundManager(), nullptr);
  EXPECT_EQ(hadex->GetSoundManager(), VSoundManager::Get());
  EXPECT_EQ(Eval("type(sound) == 'table' and type(sound.PlaySFX)"), "function");
  hadex.reset();
  EXPECT_EQ(VSoundManager::Get(), nullptr);
  mTasks.Run(TTaskPass::kOrdinary);  // the tick is gone with its manager
}

TEST_F(SoundManagerTest, AnEffectPlaysInTheEffectsGroupAndIsDroppedAfterItEnds) {
  PutTone("sfx/click.ogg", 0.3);
  const auto instance = Sound().PlaySFX("sfx/click.ogg", false);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->GetGroup(), VSoundManager::kEffectsGroup);
  EXPECT_EQ(Attenuation(Sound().GetPlaying().front()), At(0.75f)) << "the stored effects level";
  EXPECT_TRUE(Sound().IsSoundPlaying("sfx/click.ogg"));
  Play(1500);
  EXPECT_TRUE(Sound().GetPlaying().empty());
  EXPECT_FALSE(Sound().IsSoundPlaying("sfx/click.ogg"));
  EXPECT_TRUE(PlaySoundEffect("sfx/click.ogg")) << "the one-call form for buttons";
  EXPECT_EQ(Eval("sound.PlaySFX('sfx/click.ogg', false)"), "nil") << "scripts never hold a sound";
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"sfx/click.ogg", "sfx/click.ogg"}));
}

TEST_F(SoundManagerTest, StopSFXStopsOnlyTheOldestSoundOfThatName) {
  PutTone("sfx/loop.ogg", 1.0);
  const auto first = Sound().PlaySFX("sfx/loop.ogg", true);
  const auto second = Sound().PlaySFX("sfx/loop.ogg", true);
  Sound().StopSFX("sfx/loop.ogg");
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_TRUE(second->IsPlaying());
  ASSERT_EQ(Sound().GetPlaying().size(), 1u);
  EXPECT_EQ(Sound().GetPlaying().front()->GetInstance(), second);
  Sound().PurgeSounds();
  EXPECT_TRUE(Sound().GetPlaying().empty());
  EXPECT_FALSE(Sound().IsSoundPlaying("sfx/loop.ogg"));
}

// Missing, empty and broken files, and a file that decodes to nothing:
// silence, and the lists stay as they were. A missing sound is logged as
// missing each time; an empty or broken file, which is there, is named
// once by its reader (file and why) and not called missing.
TEST_F(SoundManagerTest, MissingEmptyAndBrokenSoundsAreLoggedAndPlayNothing) {
  Put("assets/sfx/empty.ogg", "");
  Put("assets/sfx/broken.ogg", std::string("OggS") + std::string(300, '\x7f'));
  PutTone("music/theme.ogg", 3.0);
  Sound().PlayMusic("music/theme.ogg", true, false);
  const struct {
    const char* name;
    bool there;
  } cases[] = {{"sfx/none.ogg", false}, {"sfx/empty.ogg", true}, {"sfx/broken.ogg", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string missing = std::string("VSoundManager: Asset Missing (") + c.name + ")";
    const std::string named = std::string(c.name) + ": OGG file could not be opened: ";
    const int before = LogLinesWith(missing);
    EXPECT_FALSE(Sound().PlaySFX(c.name, true));
    EXPECT_FALSE(Sound().PlayMusic(c.name, true, true));
    Sound().PlayVO(c.name, true, false);
    EXPECT_EQ(LogLinesWith(missing), c.there ? 0 : before + 3);
    if (c.there) {
      EXPECT_EQ(LogLinesWith(named), 1);
    }
  }
  EXPECT_EQ(MusicName(), "music/theme.ogg") << "the track goes on";
  EXPECT_TRUE(Sound().GetMusic()->IsPlaying());
  EXPECT_TRUE(Sound().GetVoiceOverQueue().empty());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/theme.ogg"}));
  EXPECT_EQ(Eval("sound.PlaySFX(42)"), "nil");
  EXPECT_EQ(LogLinesWith("VSoundManager: Asset Missing (42)"), 1);

  // A valid file without a single sample ends instead of spinning.
  PutTone("sfx/silent.ogg", 0.0);
  Sound().PlayMusic("sfx/silent.ogg", true, false);
  Sound().PlaySFX("sfx/silent.ogg", true);
  Play(3000, 50);
  SUCCEED();
}

// Without an engine sound manager nothing sounds, and nothing is left
// waiting: effects are dropped and the voice-over queue moves on.
TEST_F(SoundManagerTest, WithoutAnEngineSoundManagerNothingPlaysAndNothingWaits) {
  PutTone("vo/a.ogg", 0.3);
  PutTone("vo/b.ogg", 0.3);
  Stop();
  Start(nullptr);
  EXPECT_FALSE(Sound().PlaySFX("vo/a.ogg", false));
  Sound().PlayVO("vo/a.ogg", false, false);
  Sound().PlayVO("vo/b.ogg", false, false);
  Play(16);
  Play(16);
  EXPECT_TRUE(Sound().GetVoiceOverQueue().empty());
  Play(16);
  EXPECT_TRUE(Sound().GetPlaying().empty());
  EXPECT_FALSE(Sound().GetCurrentVoiceOver());
  Sound().SetMusicLevel(300);
  EXPECT_EQ(Sound().GetMusicLevel(), 300) << "levels still reach the preferences";
}

// Music.

TEST_F(SoundManagerTest, AskingForTheCurrentTrackStartsNothing) {
  PutTone("music/a.ogg", 0.4);
  const auto first = Sound().PlayMusic("music/a.ogg", false, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetGroup(), VSoundManager::kMusicGroup);
  EXPECT_EQ(Sound().PlayMusic("music/a.ogg", true, true), first);
  Play(1500);
  EXPECT_FALSE(first->IsPlaying());
  // Even once it has ended, the track is the current music.
  EXPECT_EQ(Sound().PlayMusic("music/a.ogg", true, false), first);
  EXPECT_TRUE(Sound().GetPlaying().empty());
  EXPECT_EQ(MusicName(), "music/a.ogg");
}

TEST_F(SoundManagerTest, ACrossFadeRampsBothTracksOverOneSecond) {
  PutTone("music/a.ogg", 5.0);
  PutTone("music/b.ogg", 5.0, 660.0);
  Sound().PlayMusic("music/a.ogg", true, false);
  Play(100);
  const auto a = Sound().GetMusic();
  Sound().PlayMusic("music/b.ogg", true, true);
  const auto b = Sound().GetMusic();
  EXPECT_EQ(Attenuation(b), At(0.0f)) << "the new track starts silent";
  Play(16, 16);  // the fades' first step: time 0
  EXPECT_EQ(Attenuation(a), At(0.75f));
  EXPECT_EQ(Attenuation(b), At(0.0f));
  Play(500, 500);
  EXPECT_EQ(Attenuation(a), At(0.375f));
  EXPECT_EQ(Attenuation(b), At(0.375f));
  Play(500, 500);
  EXPECT_EQ(Attenuation(a), At(0.0f));
  EXPECT_EQ(Attenuation(b), At(0.75f));
  EXPECT_TRUE(a->IsFinished());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/a.ogg", "music/b.ogg"}));
  Play(16);
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/b.ogg"}))
      << "dropped on the next tick";
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
}

TEST_F(SoundManagerTest, WithoutCrossFadeTheOldTrackStopsOnTheNextTick) {
  PutTone("music/a.ogg", 3.0);
  PutTone("music/b.ogg", 3.0);
  const auto a = Sound().PlayMusic("music/a.ogg", true, false);
  Sound().PlayMusic("music/b.ogg", true, false);
  EXPECT_TRUE(a->IsPlaying());
  Play(16);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/b.ogg"}));
}

// Music changed again and again between two ticks (a script that loops
// without waiting) keeps two tracks at most: the changes merge, and the
// tracks in between, never heard, stop at once, their fades gone.
TEST_F(SoundManagerTest, MusicChangedManyTimesBetweenTicksKeepsTwoTracks) {
  PutTone("music/a.ogg", 3.0);
  PutTone("music/b.ogg", 3.0, 660.0);
  std::vector<std::shared_ptr<TSoundInstance>> instances;
  for (int i = 0; i < 200; ++i) {
    // As the sample's title (at once) and garden (cross-faded) change it.
    instances.push_back(
        Sound().PlayMusic(i % 2 == 0 ? "music/a.ogg" : "music/b.ogg", true, i % 2 == 1));
    ASSERT_TRUE(instances.back());
    EXPECT_LE(Sound().GetPlaying().size(), 2u) << i;
  }
  size_t sounding = 0;
  for (const auto& instance : instances) sounding += instance->IsPlaying() ? 1 : 0;
  EXPECT_EQ(sounding, 1u) << "only the last of the tracks changed within one tick sounds";
  EXPECT_EQ(MusicName(), "music/b.ogg");
  // The last change still cross-fades.
  Play(1100, 16);
  EXPECT_TRUE(instances.back()->IsPlaying());
  EXPECT_FALSE(instances[instances.size() - 2]->IsPlaying());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/b.ogg"}));
}

// Every track that was heard fades its full second, however soon the music
// changes again: a second cross-fade does not cut the first's outgoing
// track.
TEST_F(SoundManagerTest, EachOutgoingTrackFadesItsFullSecond) {
  PutTone("music/title.ogg", 5.0);
  PutTone("music/garden.ogg", 5.0, 550.0);
  PutTone("music/loop.ogg", 5.0, 660.0);
  const auto title = Sound().PlayMusic("music/title.ogg", true, false);
  Play(300);
  const auto garden = Sound().PlayMusic("music/garden.ogg", true, true);
  const auto titleSound = std::find_if(
      Sound().GetPlaying().begin(), Sound().GetPlaying().end(),
      [&](const auto& sound) { return sound->GetInstance() == title; });
  ASSERT_NE(titleSound, Sound().GetPlaying().end());
  const std::shared_ptr<VSound> outgoing = *titleSound;
  Play(16, 16);  // the fades' first step: time 0
  Play(184, 184);
  Sound().PlayMusic("music/loop.ogg", true, true);
  EXPECT_TRUE(title->IsPlaying()) << "not cut by the second change";
  Play(316, 316);  // 500 ms into the title's fade
  EXPECT_TRUE(title->IsPlaying());
  EXPECT_EQ(Attenuation(outgoing), At(0.375f)) << "half-way down, as one cross-fade alone";
  EXPECT_TRUE(garden->IsPlaying());
  Play(500, 500);  // the title's fade has ended
  EXPECT_TRUE(outgoing->IsFinished());
  Play(16);
  EXPECT_FALSE(title->IsPlaying()) << "dropped on the tick after its fade";
  EXPECT_TRUE(garden->IsPlaying()) << "the garden fades its own second from its change";
  Play(1000);
  EXPECT_FALSE(garden->IsPlaying());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/loop.ogg"}));
}

TEST_F(SoundManagerTest, AFollowingTrackPlaysWhenTheFirstEnds) {
  PutTone("music/intro.ogg", 0.4);
  PutTone("music/loop.ogg", 1.0);
  Sound().PlayMusicWithFollowingTrack("music/intro.ogg", "music/loop.ogg", false, true, false);
  EXPECT_EQ(MusicName(), "music/intro.ogg");
  Play(2000);
  EXPECT_EQ(MusicName(), "music/loop.ogg");
  EXPECT_TRUE(Sound().GetMusic()->IsPlaying());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/loop.ogg"}));
  Play(3000, 50);
  EXPECT_TRUE(Sound().GetMusic()->IsPlaying()) << "the following track loops";
}

// A track that names itself as its following track plays again once it
// ends, and the ended play is not left behind in the list.
TEST_F(SoundManagerTest, AFollowingTrackOfTheSameNameStartsAgain) {
  PutTone("music/a.ogg", 0.4);
  Sound().PlayMusicWithFollowingTrack("music/a.ogg", "music/a.ogg", false, true, false);
  const auto first = Sound().GetMusic();
  Play(2000);
  ASSERT_NE(Sound().GetMusic(), first);
  EXPECT_TRUE(Sound().GetMusic()->IsPlaying());
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/a.ogg"}));
}

// The request that replaces a track with a following track stands: the
// replaced track's end does not start its following track.
TEST_F(SoundManagerTest, ANewMusicRequestIsNotUndoneByTheReplacedTracksFollowingTrack) {
  PutTone("music/intro.ogg", 3.0);
  PutTone("music/next.ogg", 3.0);
  PutTone("music/chosen.ogg", 3.0);
  for (const bool crossFade : {false, true}) {
    SCOPED_TRACE(crossFade ? "cross-faded" : "at once");
    Sound().PlayMusicWithFollowingTrack("music/intro.ogg", "music/next.ogg", false, true, false);
    Sound().PlayMusic("music/chosen.ogg", true, crossFade);
    Play(1500);
    EXPECT_EQ(MusicName(), "music/chosen.ogg");
    EXPECT_FALSE(Sound().IsSoundPlaying("music/next.ogg"));
    EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"music/chosen.ogg"}));
    // Stopping the current track early still leads to its following track.
    Sound().PlayMusicWithFollowingTrack("music/intro.ogg", "music/next.ogg", false, true, false);
    Play(100);
    Sound().StopSFX("music/intro.ogg");
    EXPECT_EQ(MusicName(), "music/next.ogg");
    Sound().PurgeSounds();
    Sound().PlayMusic("music/chosen.ogg", true, false);
    Play(16);
  }
}

TEST_F(SoundManagerTest, FadeMusicLeavesTheTrackPlayingSilentlyUntilALevelChanges) {
  PutTone("music/a.ogg", 4.0);
  Sound().PlayMusic("music/a.ogg", true, false);
  EXPECT_FALSE(Sound().MakeFade(nullptr, true, false));
  EXPECT_EQ(Eval("sound.FadeMusic(false)"), "true");
  Play(1100);
  const auto music = Sound().GetMusic();
  EXPECT_EQ(Attenuation(music), At(0.0f));
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FALSE(music->IsFinished());
  Sound().SetMusicLevel(500);
  EXPECT_EQ(Attenuation(music), At(0.5f)) << "the engine applies the group level again";
  EXPECT_TRUE(Sound().FadeMusic(true));
  Play(16, 16);
  EXPECT_EQ(Attenuation(music), At(0.0f));
  Play(1000, 1000);
  EXPECT_EQ(Attenuation(music), At(0.5f));
}

// Voice-overs.

TEST_F(SoundManagerTest, VoiceOversPlayOneAfterTheOtherAndAnInterruptStartsAfresh) {
  for (const char* name : {"vo/1.ogg", "vo/2.ogg", "vo/3.ogg", "vo/4.ogg"}) PutTone(name, 0.3);
  Sound().PlayVO("vo/1.ogg", false, false);
  Sound().PlayVO("vo/2.ogg", false, false);
  Sound().PlayVO("vo/3.ogg", false, false);
  EXPECT_TRUE(Sound().GetPlaying().empty()) << "queued, not played";
  Play(16);
  ASSERT_TRUE(Sound().GetCurrentVoiceOver());
  const auto first = Sound().GetCurrentVoiceOver();
  EXPECT_EQ(Sound().GetVoiceOverQueue().size(), 2u);
  // Only when idle: dropped while others wait.
  Sound().PlayVO("vo/4.ogg", false, true);
  EXPECT_EQ(Sound().GetVoiceOverQueue().size(), 2u);
  // The order they play in, watched on each tick.
  std::vector<std::string> order{"vo/1.ogg"};
  for (int i = 0; i < 200 && order.size() < 3; ++i) {
    Play(16);
    const auto& current = Sound().GetCurrentVoiceOver();
    if (current && current->GetAsset()->GetName().CStr() != order.back())
      order.push_back(current->GetAsset()->GetName().CStr());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"vo/1.ogg", "vo/2.ogg", "vo/3.ogg"}));
  EXPECT_FALSE(first->IsPlaying());

  // Interrupt: the one playing stops at once, those waiting are dropped,
  // and the new one plays next.
  Sound().PlayVO("vo/1.ogg", false, false);
  Sound().PlayVO("vo/2.ogg", false, false);
  const auto third = Sound().GetCurrentVoiceOver();
  Sound().PlayVO("vo/4.ogg", true, false);
  EXPECT_FALSE(third->IsPlaying());
  EXPECT_TRUE(third->IsFinished());
  EXPECT_FALSE(Sound().GetCurrentVoiceOver());
  ASSERT_EQ(Sound().GetVoiceOverQueue().size(), 1u);
  Play(16);
  EXPECT_EQ(Sound().GetCurrentVoiceOver()->GetAsset()->GetName(), "vo/4.ogg");
  // Only when idle, with an empty queue while one plays: accepted.
  Sound().PlayVO("vo/1.ogg", false, true);
  EXPECT_EQ(Sound().GetVoiceOverQueue().size(), 1u);
  Sound().PurgeVOQueue();
  EXPECT_FALSE(Sound().GetCurrentVoiceOver());
  EXPECT_TRUE(Sound().GetVoiceOverQueue().empty());
  Play(16);
  EXPECT_TRUE(Sound().GetPlaying().empty());
}

TEST_F(SoundManagerTest, StoppingTheCurrentVoiceOverByNameFreesItsSlot) {
  PutTone("vo/1.ogg", 2.0);
  PutTone("vo/2.ogg", 0.3);
  Sound().PlayVO("vo/1.ogg", false, false);
  Sound().PlayVO("vo/2.ogg", false, false);
  Play(16);
  Sound().StopSFX("vo/1.ogg");
  EXPECT_FALSE(Sound().GetCurrentVoiceOver());
  Play(16);
  EXPECT_EQ(Sound().GetCurrentVoiceOver()->GetAsset()->GetName(), "vo/2.ogg");
}

// End callbacks that come back into the manager while it walks its lists.

// A chained callback that runs a piece of code when its sound ends.
class ReentrantCallBack : public TSoundCallBack {
 public:
  explicit ReentrantCallBack(std::function<void()> action) : mAction(std::move(action)) {}
  void OnSoundEnd(const std::shared_ptr<TSoundInstance>&, const std::shared_ptr<TSound>&) override {
    mAction();
  }

 private:
  std::function<void()> mAction;
};

TEST_F(SoundManagerTest, EndCallbacksMayPlayStopAndDropSoundsDuringTheTick) {
  PutTone("sfx/a.ogg", 2.0);
  PutTone("sfx/b.ogg", 2.0);
  const auto withAction = [this](const char* name, std::function<void()> action) {
    auto callback = std::make_unique<VSoundCallBack>();
    callback->AddChained(std::make_unique<ReentrantCallBack>(std::move(action)));
    return Sound().PlayEffect(name, std::move(callback), true);
  };
  // The first finished sound's end drops the whole list and plays anew; the
  // second stops a third, the third plays once more.
  withAction("sfx/a.ogg", [this] {
    Sound().PurgeSounds();
    Sound().PlaySFX("sfx/b.ogg", true);
  });
  withAction("sfx/b.ogg", [this] { Sound().StopSFX("sfx/a.ogg"); });
  Sound().PlaySFX("sfx/a.ogg", true);
  for (const auto& sound : Sound().GetPlaying()) sound->SetFinished(true);
  Play(16);
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"sfx/b.ogg"}));

  Sound().PurgeSounds();
  withAction("sfx/a.ogg", [this] { Sound().StopSFX("sfx/b.ogg"); });
  withAction("sfx/b.ogg", [this] { Sound().PlaySFX("sfx/a.ogg", false); });
  Sound().PlaySFX("sfx/b.ogg", true);
  for (const auto& sound : Sound().GetPlaying()) sound->SetFinished(true);
  Play(16);
  // a's end stopped the first b (whose end played an a); the last b was
  // finished, so it went too.
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"sfx/a.ogg"}));
  Play(16);
  EXPECT_EQ(PlayingNames(), (std::vector<std::string>{"sfx/a.ogg"}));
}

TEST_F(SoundManagerTest, AnEngineSoundMayBeReleasedByTheCallbackOfItsOwnStop) {
  PutTone("sfx/a.ogg", 2.0);
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "StopAll" : "StopInstance");
    auto sound = TSound::Get(mEngine, "sfx/a.ogg", true, 1000);
    auto callback = std::make_unique<ReentrantCallBack>([&sound] { sound.reset(); });
    auto instance = sound->Play(true);
    auto other = sound->Play(true);
    instance->SetCallBack(callback.get(), nullptr);
    TSound* raw = sound.get();
    if (all) {
      EXPECT_TRUE(raw->StopAll());
    } else {
      EXPECT_TRUE(raw->StopInstance(instance));
    }
    EXPECT_FALSE(sound);
    EXPECT_FALSE(instance->IsPlaying());
  }
}

// A following track and the next voice-over start within one mixing
// period of the end of the one before: the device mixes 23 ms blocks (1014
// frames, about what the game's output asks for at a time), and the
// longest silence heard between the two sounds is measured in its frames.
TEST_F(SoundManagerTest, FollowingTracksAndVoiceOversFollowWithoutAGap) {
  constexpr uint32_t kBlockMs = 23;
  constexpr size_t kBlockFrames = 44100 * kBlockMs / 1000 + 1;
  const auto longestSilence = [](const std::vector<int16_t>& mix) {
    size_t longest = 0, run = 0, heard = 0;
    for (size_t f = 0; 2 * f + 1 < mix.size(); ++f) {
      const bool silent = std::abs(mix[2 * f]) <= 2 && std::abs(mix[2 * f + 1]) <= 2;
      run = silent ? run + 1 : 0;
      heard += !silent;
      // Only the silence after the first sound was heard counts.
      if (heard > 4410) longest = std::max(longest, run);
    }
    return longest;
  };
  PutTone("music/title.ogg", 1.3);
  PutTone("music/garden.ogg", 2.0, 330.0);
  PutTone("vo/a.ogg", 0.7);
  PutTone("vo/b.ogg", 0.7, 330.0);

  mDevice->TakeMixedSamples();
  Sound().PlayMusicWithFollowingTrack("music/title.ogg", "music/garden.ogg", false, false, false);
  Play(1800, kBlockMs);
  EXPECT_EQ(MusicName(), "music/garden.ogg");
  EXPECT_LE(longestSilence(mDevice->TakeMixedSamples()), kBlockFrames) << "title to garden";
  Sound().GetMusic()->Stop();

  Play(kBlockMs * 2, kBlockMs);
  mDevice->TakeMixedSamples();
  Sound().PlayVO("vo/a.ogg", false, false);
  Sound().PlayVO("vo/b.ogg", false, false);
  Play(1000, kBlockMs);
  ASSERT_TRUE(Sound().GetCurrentVoiceOver());
  EXPECT_EQ(Sound().GetCurrentVoiceOver()->GetAsset()->GetName(), "vo/b.ogg");
  EXPECT_LE(longestSilence(mDevice->TakeMixedSamples()), kBlockFrames) << "one line to the next";
}

}  // namespace
