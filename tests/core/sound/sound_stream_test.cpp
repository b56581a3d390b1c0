/*
 * Checks how streams play: buffer sizes, volume, pausing, looping, device faults and the gap
 * between two sounds. Much of it compares the memory device's mixed output with the decoder's PCM
 * of the same file. TakeMixedSamples hands over what was mixed since the last call, so a test
 * empties it before the part it wants to hear. Mixed samples are interleaved stereo at 44100 Hz:
 * 100 ms are 4410 frames or 8820 samples.
 */
#include "sound_fixture.h"

#include <cmath>

namespace {

// The size is bytes per second times 2 s, rounded up to a multiple of 8. 44100 * 4 * 2 = 352800
// already fits, while 11025 * 2 = 22050 goes up to 22056, and 2 bytes become 8.
TEST(SoundStreamSizes, BufferSizeRoundsToEightBytes) {
  const struct {
    uint32_t rate;
    uint32_t blockAlign;
    uint32_t expect;
  } cases[] = {{44100, 4, 352800}, {22050, 2, 88200}, {11025, 1, 22056}, {1, 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(TSoundStream::BufferSizeFor(c.rate * c.blockAlign, 2.0f), c.expect);
  }
}

// Between 0 and 1 the expected values follow (level - 1) * 5000 with the fraction cut: 0.75 gives
// -1250. The float 0.1 lies slightly above 0.1, which leaves -4499 and not -4500. Exactly 0 is a
// case of its own at -10000, a negative level stops at -5000, and a level above 1 counts as 1.
TEST(SoundStreamVolume, LevelsBecomeAttenuation) {
  const struct {
    float level;
    int32_t expect;
  } cases[] = {{1.0f, 0}, {0.75f, -1250}, {0.5f, -2500}, {0.1f, -4499}, {0.0f, -10000},
               {1.5f, 0}, {-0.5f, -5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(TSoundStream::AttenuationFor(c.level), c.expect);
  }
}

// The mixed output of a 44100 Hz stereo sound is its decoded PCM (the mixer
// copies samples at that rate), scaled by the volume's gain.
class StreamPlaybackTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    StartManager();
    // The reference comes from the same bytes through the same decoder, so a difference points at
    // the streaming or mixing and not at the codec.
    mPcm = Decode(PutTone("music.ogg", 44100, 2, 5.0));
    mSound = TSound::Get(mManager, "music.ogg", false, 1001);
    ASSERT_TRUE(mSound);
    // Empties the mix, so that frame 0 of the next one taken is the first frame after Play.
    Memory()->TakeMixedSamples();
  }

  // Expects `mix` to be the PCM from frame `from` on, times `gain`.
  void ExpectPcm(const std::vector<int16_t>& mix, size_t from, double gain) {
    // `from` counts frames and the vectors hold two samples a frame, hence the doubling. The mix
    // may run at most one frame past the PCM; the loop leaves that surplus out.
    ASSERT_LE(from * 2 + mix.size(), mPcm.size() + 2);
    size_t wrong = 0;
    for (size_t i = 0; i < mix.size() && from * 2 + i < mPcm.size(); ++i) {
      // The comparison adds 0 or 1, so a bad stretch gives one failure with a count instead of
      // thousands. A difference of up to 2 is let through for rounding by the gain.
      wrong += std::abs(mix[i] - mPcm[from * 2 + i] * gain) > 2.0;
    }
    EXPECT_EQ(wrong, 0u) << "of " << mix.size() << " samples from frame " << from;
  }

  std::vector<int16_t> mPcm;
  std::shared_ptr<TSound> mSound;
};

TEST_F(StreamPlaybackTest, ALongPieceGoesThroughTheRingToItsEnd) {
  CountingCallBack callback;
  const uint32_t start = mNow;
  auto instance = mSound->Play(false);
  ASSERT_TRUE(instance);
  EXPECT_FALSE(instance->IsPlaying() == false);
  instance->SetCallBack(&callback, nullptr);
  StepUntilEnd(callback, 10000);
  EXPECT_EQ(callback.ends, 1);
  // Everything written has played: the end comes after 5 s, within a
  // service step.
  EXPECT_GE(callback.endTime - start, 5000u);
  EXPECT_LE(callback.endTime - start, 5050u);
  const std::vector<int16_t> mix = Memory()->TakeMixedSamples();
  ASSERT_GE(mix.size(), mPcm.size());
  // The device plays on to the end of the last step, so the mix can be longer than the piece. Only
  // the piece's own length is compared.
  ExpectPcm(std::vector<int16_t>(mix.begin(), mix.begin() + static_cast<long>(mPcm.size())), 0, 1.0);
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_EQ(instance->GetGroup(), -1);
  Step(2000);
  EXPECT_EQ(callback.ends, 1) << "told once";
}

TEST_F(StreamPlaybackTest, VolumeIsTheGroupLevelAsDecibels) {
  // Set before Play, so the very first sample already has to carry the group's level.
  mManager->SetGroupVolume(1001, 0.5f);  // -2500: a gain of 10^(-1.25)
  auto instance = mSound->Play(true);
  Step(100);
  ExpectPcm(Memory()->TakeMixedSamples(), 0, std::pow(10.0, -2500 / 2000.0));
  instance->SetVolume(0.75f);  // -1250, no group factor
  Step(100);
  // Each step of 100 ms mixes 4410 frames, so the three checks start at frames 0, 4410 and 8820. A
  // volume change must not move the position.
  ExpectPcm(Memory()->TakeMixedSamples(), 4410, std::pow(10.0, -1250 / 2000.0));
  mManager->SetMasterVolume(0.0f);  // exactly 0: silence
  Step(100);
  ExpectPcm(Memory()->TakeMixedSamples(), 8820, 0.0);
}

TEST_F(StreamPlaybackTest, PauseAndResumeKeepThePosition) {
  auto instance = mSound->Play(true);
  Step(1500);
  std::vector<int16_t> before = Memory()->TakeMixedSamples();
  ExpectPcm(before, 0, 1.0);
  mManager->SetSoundEnabled(false);
  Step(1000);
  for (int16_t sample : Memory()->TakeMixedSamples()) {
    ASSERT_EQ(sample, 0) << "silent while sound is off";
  }
  mManager->SetSoundEnabled(true);
  Step(2000);
  // 1500 ms are 66150 frames, and the sound has to go on from exactly there: the second of silence
  // uses up none of the piece. Together 3.5 s are played, short of the 5 s where a looping piece
  // would start over, which ExpectPcm does not follow.
  ExpectPcm(Memory()->TakeMixedSamples(), before.size() / 2, 1.0);
}

TEST_F(StreamPlaybackTest, AStreamMadeWhileSoundIsOffStartsWhenItComesOn) {
  mManager->SetSoundEnabled(false);
  auto instance = mSound->Play(true);
  Step(500);
  for (int16_t sample : Memory()->TakeMixedSamples()) {
    ASSERT_EQ(sample, 0);
  }
  mManager->SetSoundEnabled(true);
  Step(500);
  // Starting at frame 0 shows that the 500 ms spent switched off were not skipped.
  ExpectPcm(Memory()->TakeMixedSamples(), 0, 1.0);
}

TEST_F(StreamPlaybackTest, ALoopingSoundNeverEndsByItself) {
  CountingCallBack callback;
  auto instance = mSound->Play(true);
  instance->SetCallBack(&callback, nullptr);
  // Twelve seconds take the 5 s piece round its start twice.
  Step(12000);
  EXPECT_EQ(callback.ends, 0);
  EXPECT_TRUE(instance->IsPlaying());
  instance->Stop();
  // No pass runs between Stop and this check, so the callback came from inside Stop.
  EXPECT_EQ(callback.ends, 1) << "stopping calls back before it returns";
  EXPECT_EQ(mManager->GetActiveStreamCount(), 0u);
}

TEST_F(SoundTest, AShortEffectPlaysOnceInItsBufferAndEnds) {
  StartManager();
  const std::vector<int16_t> pcm = Decode(PutTone("click.ogg", 22050, 1, 1.5));
  auto sound = TSound::Get(mManager, "click.ogg", true, 1000);
  ASSERT_TRUE(sound);
  Memory()->TakeMixedSamples();
  CountingCallBack callback;
  const uint32_t start = mNow;
  sound->Play(false)->SetCallBack(&callback, nullptr);
  StepUntilEnd(callback, 6000);
  EXPECT_EQ(callback.ends, 1);
  // It ends as its last byte has played, within a service step, not when
  // the rest of its 2 s buffer has played out.
  EXPECT_GE(callback.endTime - start, 1500u);
  EXPECT_LE(callback.endTime - start, 1550u);
  const std::vector<int16_t> mix = Memory()->TakeMixedSamples();
  double heard = 0;
  // Looks at the left channel only, over the first second: 44100 frames.
  for (size_t i = 0; i < 44100 && 2 * i < mix.size(); ++i) {
    heard = std::max(heard, std::fabs(mix[2 * i]));
  }
  EXPECT_GT(heard, 8000) << "the effect is audible";
  for (size_t i = 2 * 44100 * 2 + 441 * 2; i < mix.size(); ++i) {
    ASSERT_EQ(mix[i], 0) << "nothing after the buffer played once";
  }
}

TEST_F(SoundTest, LostBufferIsRestoredWhenItsVolumeIsSet) {
  StartManager();
  PutTone("music.ogg", 44100, 2, 3.0);
  auto sound = TSound::Get(mManager, "music.ogg", false, 1001);
  auto instance = sound->Play(true);
  Step(100);
  mDevice->LoseBuffers();
  // Setting the volume is the first call to meet the lost buffer. It has to restore the buffer and
  // try again without logging an error.
  instance->SetVolume(1.0f);
  EXPECT_EQ(LogLinesWith("DX Error"), 0);
  // Switching sound off and on stops and starts the stream again, so the restored buffer is the
  // one heard below.
  mManager->SetSoundEnabled(false);
  mManager->SetSoundEnabled(true);
  Memory()->TakeMixedSamples();
  Step(100);
  bool heard = false;
  for (int16_t sample : Memory()->TakeMixedSamples()) {
    heard = heard || sample != 0;
  }
  EXPECT_TRUE(heard);
}

TEST_F(SoundTest, DeviceFailuresAreLoggedAndEndTheStream) {
  StartManager();
  PutTone("music.ogg", 44100, 2, 3.0);
  auto sound = TSound::Get(mManager, "music.ogg", false, 1001);

  // The fault has to be in place before Play, which creates the buffer. It strikes once: the
  // second stream gets a buffer, without which it could not fail at a lock.
  mDevice->InjectFault(host::audio::Operation::CreateBuffer, host::audio::Result::DSERR_OUTOFMEMORY);
  CountingCallBack unbuffered;
  sound->Play(false)->SetCallBack(&unbuffered, nullptr);
  EXPECT_EQ(LogLinesWith("DX Error:  (0x8007000e), File soundstream, Line "), 1);

  CountingCallBack locked;
  sound->Play(true)->SetCallBack(&locked, nullptr);
  // Set after Play, so it can only hit a lock made later, by a service pass in the step below.
  mDevice->InjectFault(host::audio::Operation::Lock, host::audio::Result::DSERR_INVALIDCALL);
  Step(600);
  EXPECT_EQ(locked.ends, 1) << "a failed lock ends the stream";
  EXPECT_EQ(LogLinesWith("DX Error:  (0x88780032), File soundstream, Line "), 1);
  // The stream without a buffer still has its 3 s to run by the clock, of which 600 ms have
  // passed.
  StepUntilEnd(unbuffered, 5000);
  EXPECT_EQ(unbuffered.ends, 1) << "a stream without buffer ends by its clock";
}

// The frames of the longest run in which both channels are silent.
size_t LongestSilence(const std::vector<int16_t>& mix, size_t fromFrame, size_t toFrame) {
  // Gives 0 if the range is empty or starts beyond the mix. A frame is silent only if both
  // channels are within 2 of zero, and one audible frame starts the count again.
  size_t longest = 0;
  size_t run = 0;
  for (size_t f = fromFrame; f < toFrame && 2 * f + 1 < mix.size(); ++f) {
    const bool silent = std::abs(mix[2 * f]) <= 2 && std::abs(mix[2 * f + 1]) <= 2;
    run = silent ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A sound started from the end callback of another follows it within one
// mixing period of the device, both for a piece that goes round the ring
// and for a short one played once from its buffer. The device mixes blocks
// of 1024 frames, as the game's output does, with a service pass and a
// notification pass after each.
TEST_F(SoundTest, ASoundStartedAtTheEndOfAnotherFollowsWithinOneMixingPeriod) {
  constexpr size_t kBlock = 1024;
  StartManager();
  // The stream buffer holds 2 s: 3.3 s need it refilled on the way, 1.3 s fit in at once.
  const struct {
    const char* name;
    double seconds;
  } cases[] = {{"ring.ogg", 3.3}, {"once.ogg", 1.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutTone(c.name, 44100, 2, c.seconds);
    PutTone("next.ogg", 44100, 2, 1.0);
    auto first = TSound::Get(mManager, c.name, false, 1001);
    auto next = TSound::Get(mManager, "next.ogg", false, 1001);
    ASSERT_TRUE(first && next);
    Memory()->TakeMixedSamples();
    CountingCallBack callback;
    std::shared_ptr<TSoundInstance> following;
    // Runs inside the notification pass. Filling `following` is also what ends the loop below.
    callback.onEnd = [&] { following = next->Play(false); };
    first->Play(false)->SetCallBack(&callback, nullptr);
    const uint32_t start = mNow;
    uint64_t mixed = 0;
    for (int i = 0; i < 300 && !following; ++i) {
      Memory()->RenderFrames(kBlock);
      mixed += kBlock;
      // Worked out from the total, not added block by block: 1024 frames are 23.2 ms, and adding
      // 23 each time would let the clock fall behind the device.
      mNow = start + static_cast<uint32_t>(mixed * 1000 / 44100);
      mManager->ServiceStreams(true);
      mManager->DispatchNotifications();
    }
    ASSERT_TRUE(following) << "the first sound ended";
    // Eight more blocks, 8192 frames, give the second sound room to be heard after the gap.
    Memory()->RenderFrames(kBlock * 8);
    const std::vector<int16_t> mix = Memory()->TakeMixedSamples();
    const size_t seconds = static_cast<size_t>(c.seconds * 44100);
    // Leaves out the first 4410 frames, so only silence after the opening 100 ms counts.
    EXPECT_LE(LongestSilence(mix, 4410, mix.size() / 2), kBlock) << "the gap between the two";
    // Starts two blocks after the nominal end, when the next sound must be running. For 3.3 s that
    // is about frame 145530 + 2048.
    EXPECT_EQ(LongestSilence(mix, seconds + 2 * kBlock, mix.size() / 2), 0u) << "the next one plays";
    // Otherwise it would still be sounding in the next case and fill the gap measured there.
    following->Stop();
  }
}

}  // namespace
