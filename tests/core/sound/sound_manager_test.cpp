/*
 * Drives TSoundManager in manual mode and checks what it answers, logs and calls back when the
 * device works, is missing, refuses its thread or answers late. Time passes only as the tests step
 * it: the device plays, a service pass moves streams that have ended from active to finished, and
 * a notification pass then tells their callbacks. The manager holds a bare pointer to the
 * fixture's device, so the device has to outlive it.
 */
#include "sound_fixture.h"

#include "core/sound/stream_spooler.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

TEST_F(SoundTest, InitOpensTheDeviceOnce) {
  StartManager();
  EXPECT_TRUE(mReady);
  EXPECT_TRUE(mManager->IsReady());
  EXPECT_TRUE(mManager->Init()) << "a second call answers true at once";
  EXPECT_EQ(LogLinesWith("DX Error"), 0);
}

TEST_F(SoundTest, WithoutADeviceInitLogsOneErrorAndSoundsEndByTheClock) {
  // The capture has to start before StartManager, because Init itself writes the sentence to
  // stderr.
  testing::internal::CaptureStderr();
  StartManager(/*withDevice=*/false);
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(mReady);
  EXPECT_EQ(LogLinesWith("DX Error:  (0x88780078), File soundmanager, Line "), 1);
  // Said once in words, with the device's reason, in the log and on the terminal.
  const std::string said =
      "no sound device: the game runs without sound (the sound device \"none\" has no output)";
  EXPECT_EQ(LogLinesWith(said), 1);
  EXPECT_EQ(terminal, said + "\n");

  PutTone("music.ogg", 22050, 1, 3.2);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    auto sound = TSound::Get(mManager, "music.ogg", false, 1001);
    ASSERT_TRUE(sound);
    CountingCallBack callback;
    const uint32_t start = mNow;
    auto instance = sound->Play(loop);
    ASSERT_TRUE(instance);
    instance->SetCallBack(&callback, nullptr);
    StepUntilEnd(callback, 10000);
    EXPECT_EQ(callback.ends, 1);
    // The first refill pass after 3.2 s of the stream's clock.
    EXPECT_GE(callback.endTime - start, 3200u);
    // The slack of 600 ms covers the wait for the refill pass that notices the end.
    EXPECT_LE(callback.endTime - start, 3800u);
  }
  // Still the one error from Init, after a looping and a single playback. Looping makes no
  // difference without a device: both end once, by the clock.
  EXPECT_EQ(LogLinesWith("DX Error"), 1) << "silent play logs nothing more";
}

// A system that refuses the service thread leaves the game silent, said
// once in words, and the manager still closes cleanly.
TEST_F(SoundTest, ARefusedServiceThreadLeavesTheGameSilent) {
  StartManager();
  // Drops the fixture's manager first, so that only the one built below works with the device.
  mManager.reset();
  testing::internal::CaptureStderr();
  auto manager = std::make_shared<TSoundManager>(
      mDevice.get(), TSoundServiceMode::Thread, [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  EXPECT_FALSE(manager->Init());
  EXPECT_FALSE(manager->IsReady());
  const std::string terminal = testing::internal::GetCapturedStderr();
  const std::string said =
      "no sound device: the game runs without sound (the system refused the sound's thread: ";
  // Searching backwards from position 0 can match only at position 0, so this tests that the
  // output starts with the sentence. What follows the colon is the system's own wording and
  // differs between platforms.
  EXPECT_EQ(terminal.rfind(said, 0), 0u) << terminal;
  EXPECT_EQ(LogLinesWith(said), 1);
  manager.reset();
}

// The tone lasts 1 s. It plays 500 ms, stands still for 2000 ms and needs 500 ms more, so its end
// cannot come before 3000 ms. An end reckoned once from the start would already fall inside the
// pause.
TEST_F(SoundTest, PausingADevicelessStreamMovesItsEnd) {
  StartManager(/*withDevice=*/false);
  PutTone("music.ogg", 22050, 1, 1.0);
  auto sound = TSound::Get(mManager, "music.ogg", false, 1001);
  CountingCallBack callback;
  const uint32_t start = mNow;
  sound->Play(false)->SetCallBack(&callback, nullptr);
  Step(500);
  mManager->SetSoundEnabled(false);
  Step(2000);
  EXPECT_EQ(callback.ends, 0) << "the clock stood still while sound was off";
  mManager->SetSoundEnabled(true);
  StepUntilEnd(callback, 5000);
  EXPECT_EQ(callback.ends, 1);
  EXPECT_GE(callback.endTime - start, 3000u);
}

TEST_F(SoundTest, GroupVolumesScaleTheMasterVolume) {
  StartManager();
  mManager->SetMasterVolume(0.8f);
  // Group -1 has no entry, so it shows the master volume alone: 0.8 * 1. With an entry of 0.5,
  // group 1001 gets 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(mManager->GetGroupVolume(-1), 0.8f);
  mManager->SetGroupVolume(1001, 0.5f);
  EXPECT_FLOAT_EQ(mManager->GetGroupVolume(1001), 0.4f);
  EXPECT_FLOAT_EQ(mManager->GetGroupVolume(1000), 0.8f) << "a group without an entry counts as 1";
}

TEST_F(SoundTest, TwoStreamsEndingInOnePassBothFinish) {
  StartManager();
  PutTone("a.ogg", 22050, 1, 0.4);
  PutTone("b.ogg", 22050, 1, 0.4);
  auto a = TSound::Get(mManager, "a.ogg", true, 1000);
  auto b = TSound::Get(mManager, "b.ogg", true, 1000);
  CountingCallBack ca;
  CountingCallBack cb;
  a->Play(false)->SetCallBack(&ca, nullptr);
  b->Play(false)->SetCallBack(&cb, nullptr);
  EXPECT_EQ(mManager->GetActiveStreamCount(), 2u);
  // Run the device and the passes separately, so both end in one pass.
  for (int i = 0; i < 60 && mManager->GetFinishedStreamCount() < 2; ++i) {
    mNow += 50;
    Memory()->Advance(50);
    mManager->ServiceStreams(true);
  }
  EXPECT_EQ(mManager->GetFinishedStreamCount(), 2u);
  EXPECT_EQ(mManager->GetActiveStreamCount(), 0u);
  EXPECT_EQ(ca.ends + cb.ends, 0) << "callbacks wait for the main thread's pass";
  mManager->DispatchNotifications();
  EXPECT_EQ(ca.ends, 1);
  EXPECT_EQ(cb.ends, 1);
  EXPECT_EQ(mManager->GetFinishedStreamCount(), 0u);
}

TEST_F(SoundTest, NoCallbacksDuringShutDown) {
  StartManager();
  PutTone("music.ogg", 44100, 2, 3.0);
  auto sound = TSound::Get(mManager, "music.ogg", false, 1001);
  CountingCallBack callback;
  sound->Play(true)->SetCallBack(&callback, nullptr);
  Step(600);
  // The stream is looping and still active here, so its instance is dropped by the manager's
  // destruction and not by an end of its own.
  mManager.reset();
  EXPECT_EQ(callback.ends, 0);
  EXPECT_EQ(sound->GetInstanceCount(), 0u) << "the instance was dropped all the same";
  // The sound outlives its manager without keeping it alive. Play then gives back null and logs
  // the reason.
  EXPECT_FALSE(sound->Play(false)) << "no manager any more";
  EXPECT_EQ(LogLinesWith("No Sound Manager"), 1);
}

// A device that did not answer Init in time and opens later joins at a
// notification pass, said once: the sounds made from then on play.
TEST_F(SoundTest, ADeviceThatAnswersLateJoinsTheGameOnce) {
  class LateDevice : public host::audio::MemorySoundDevice {
   public:
    bool answered = false;

   protected:
    host::audio::Result OpenOutput(std::string& whyNot) override {
      whyNot = "the output did not answer in time";
      return host::audio::Result::DSERR_NODRIVER;
    }
    LateAnswer AnswerLate(std::string& words) override {
      if (!answered) return LateAnswer::kNone;
      words = "the late output";
      return LateAnswer::kOpened;
    }
  };
  auto late = std::make_unique<LateDevice>();
  // Taken before the move, since mDevice only knows the base class. The object itself stays where
  // it is, so the reference holds as long as mDevice owns it.
  LateDevice& device = *late;
  mDevice = std::move(late);
  testing::internal::CaptureStderr();
  mManager = std::make_shared<TSoundManager>(mDevice.get(), TSoundServiceMode::Manual);
  EXPECT_FALSE(mManager->Init());
  // Two passes without an answer change nothing. Only after the flag is set does a later pass make
  // the manager ready.
  Step(100);
  EXPECT_FALSE(mManager->IsReady());
  device.answered = true;
  Step(100);
  EXPECT_TRUE(mManager->IsReady());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "no sound device: the game runs without sound (the output did not answer in time)\n"
            "The sound device answered after all (the late output): the game's sounds play from "
            "now on\n");

  PutTone("beep.ogg", 44100, 2, 1.0);
  // Throws away what was mixed so far, so any sample other than zero further down comes from the
  // beep.
  Memory()->TakeMixedSamples();
  auto sound = TSound::Get(mManager, "beep.ogg", false, 1000);
  ASSERT_TRUE(sound);
  auto instance = sound->Play(false);
  ASSERT_TRUE(instance);
  Step(300);
  const std::vector<int16_t> mix = Memory()->TakeMixedSamples();
  EXPECT_TRUE(std::any_of(mix.begin(), mix.end(), [](int16_t sample) { return sample != 0; }));
}

}  // namespace
