/*
 * Checks how sounds are found and shared, and how a playback's end reaches its callback.
 * TSound::Get turns a name, a preload flag and a group into a cached sound, and Play makes an
 * instance that can carry one callback. An end tells the callback from the notification pass, a
 * stop tells it before returning, and destroying the sound tells nobody. Callbacks may themselves
 * play, stop or drop sounds while they are being told.
 */
#include "sound_fixture.h"

namespace {

TEST_F(SoundTest, GetReadsTheGroupQueryAndCachesByNamePreloadAndGroup) {
  StartManager();
  PutTone("sfx/door.ogg", 22050, 1, 0.5);
  // The group in the query wins over the argument 1000, and the query is cut from the name. The
  // cache key is name, preload flag and group, here "sfx/door.ogg;1;1001", so the plain name with
  // group 1001 finds the same sound below.
  auto sound = TSound::Get(mManager, "sfx/door.ogg?volume=3&group=1001", true, 1000);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->GetGroup(), 1001);
  EXPECT_STREQ(sound->GetName().CStr(), "sfx/door.ogg");
  EXPECT_TRUE(mAssets.HasEntry("sfx/door.ogg;1;1001"));

  EXPECT_EQ(TSound::Get(mManager, "sfx/door.ogg", true, 1001), sound) << "same key, same sound";
  auto other = TSound::Get(mManager, "sfx/door.ogg", true, 1000);
  ASSERT_TRUE(other);
  EXPECT_NE(other, sound);
  EXPECT_NE(other->GetSource(), sound->GetSource()) << "its own source";
  EXPECT_NE(TSound::Get(mManager, "sfx/door.ogg", false, 1001), sound) << "preload is part of the key";
  EXPECT_EQ(TSound::Get(mManager, "sfx/door.ogg?group=x", true, 1000)->GetGroup(), 0) << "not a number: 0";
  EXPECT_FALSE(TSound::Get(mManager, "", true, 1000));
  // An empty name and a missing file both give null. The log names the file without its query.
  EXPECT_FALSE(TSound::Get(mManager, "sfx/none.ogg?group=5", true, 1000));
  EXPECT_EQ(LogLinesWith("TSound::Get: No valid sound file found: sfx/none.ogg"), 1);
}

TEST_F(SoundTest, StoppingCallsBackBeforeReturning) {
  StartManager();
  PutTone("fx.ogg", 22050, 1, 3.0);
  auto sound = TSound::Get(mManager, "fx.ogg", true, 1000);
  CountingCallBack callback;
  auto instance = sound->Play(false);
  instance->SetCallBack(&callback, nullptr);
  Step(300);
  // No pass runs before the checks, so the callback was told and the instance dropped within this
  // call. A null instance is refused with false.
  EXPECT_TRUE(sound->StopInstance(instance));
  EXPECT_EQ(callback.ends, 1);
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_EQ(sound->GetInstanceCount(), 0u);
  EXPECT_FALSE(sound->StopInstance(nullptr));
  instance->Stop();  // already ended: nothing
  instance->SetVolume(0.5f);
  EXPECT_EQ(callback.ends, 1);
}

// The callback changes the set of streams while the manager is in the middle of its notification
// pass. One stream is left at the end: `a` has ended, the looping one was stopped, and `next` has
// just begun.
TEST_F(SoundTest, ACallbackMayPlayAndStopSoundsWhileItIsTold) {
  StartManager();
  PutTone("a.ogg", 22050, 1, 0.5);
  PutTone("b.ogg", 22050, 1, 3.0);
  auto a = TSound::Get(mManager, "a.ogg", true, 1000);
  auto b = TSound::Get(mManager, "b.ogg", true, 1000);
  auto looping = b->Play(true);
  std::shared_ptr<TSoundInstance> next;
  CountingCallBack callback;
  callback.onEnd = [&] {
    looping->Stop();
    next = b->Play(false);
  };
  a->Play(false)->SetCallBack(&callback, nullptr);
  StepUntilEnd(callback, 5000);
  EXPECT_EQ(callback.ends, 1);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->IsPlaying());
  EXPECT_FALSE(looping->IsPlaying());
  EXPECT_EQ(mManager->GetActiveStreamCount(), 1u);
}

TEST_F(SoundTest, ACallbackMayDropTheLastHoldOfItsOwnSound) {
  StartManager();
  PutTone("a.ogg", 22050, 1, 0.5);
  // Both ways to an end call back and must survive the sound being destroyed during that call: the
  // notification pass for "ended", Stop itself for "stopped".
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "ended");
    auto sound = TSound::Get(mManager, "a.ogg", true, 1000);
    CountingCallBack callback;
    callback.onEnd = [&] { sound.reset(); };
    auto instance = sound->Play(false);
    instance->SetCallBack(&callback, nullptr);
    if (stop) {
      instance->Stop();
    } else {
      StepUntilEnd(callback, 5000);
    }
    EXPECT_EQ(callback.ends, 1);
    EXPECT_FALSE(sound);
    EXPECT_EQ(mManager->GetActiveStreamCount(), 0u);
  }
}

TEST_F(SoundTest, ADeletedCallbackIsNeverCalled) {
  StartManager();
  PutTone("fx.ogg", 22050, 1, 0.5);
  auto sound = TSound::Get(mManager, "fx.ogg", true, 1000);
  auto callback = std::make_unique<CountingCallBack>();
  auto instance = sound->Play(false);
  instance->SetCallBack(callback.get(), nullptr);
  // The instance still has this callback set. Deleting it must clear the instance's pointer, or
  // the end at 0.5 s would call a dead object.
  callback.reset();
  Step(3000);
  EXPECT_FALSE(instance->IsPlaying()) << "the sound played on to its end";
  EXPECT_EQ(instance->GetCallBack(), nullptr);
}

TEST_F(SoundTest, DestroyingASoundStopsItsPlaybacksWithoutCallbacks) {
  StartManager();
  PutTone("fx.ogg", 22050, 1, 3.0);
  auto sound = TSound::Get(mManager, "fx.ogg", true, 1000);
  CountingCallBack callback;
  auto first = sound->Play(true);
  auto second = sound->Play(false);
  first->SetCallBack(&callback, nullptr);
  second->SetCallBack(&callback, nullptr);
  EXPECT_EQ(mManager->GetActiveStreamCount(), 2u);
  // The test's pointer is what keeps the sound alive. Neither its instances nor its cache entry
  // do, so both streams stop here although `first` and `second` are still held.
  sound.reset();
  EXPECT_EQ(callback.ends, 0);
  EXPECT_EQ(mManager->GetActiveStreamCount(), 0u);
  EXPECT_FALSE(first->IsPlaying());
  first->Stop();  // the sound is gone: nothing
  first->SetCallBack(&callback, nullptr);
  EXPECT_EQ(first->GetCallBack(), nullptr);
}

// No manager is started here. Getting a sound needs only its file; the manager is first needed by
// Play, which gives null and logs why.
TEST_F(SoundTest, PlayWithoutAManagerIsRefused) {
  PutTone("fx.ogg", 22050, 1, 0.5);
  auto sound = TSound::Get(nullptr, "fx.ogg", true, 1000);
  ASSERT_TRUE(sound);
  EXPECT_FALSE(sound->Play(false));
  EXPECT_EQ(LogLinesWith("No Sound Manager"), 1);
}

}  // namespace
