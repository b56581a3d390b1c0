// The manager with its own service thread, on real time: the sound lock,
// the mixer's lock and the end-of-sound path under real concurrency. `make
// tsan` runs these under ThreadSanitizer.
#include <chrono>
#include <thread>

#include "sound_fixture.h"

namespace {

// Unlike the stepped fixture it leaves the platform time alone and has no service passes of its
// own: the manager's thread makes them while the test's thread plays the device and dispatches.
// The device is a member declared before the manager, so it is destroyed after it.
class ThreadedSoundTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    TAssetManager::SetInstance(&mAssets);
    RegisterOggDataSource();
    mManager = std::make_shared<TSoundManager>(&mDevice, TSoundServiceMode::Thread);
    ASSERT_TRUE(mManager->Init());
    mLast = std::chrono::steady_clock::now();
  }

  void TearDown() override {
    // Goes first: the manager's thread works on the device and the assets until the manager is
    // gone.
    mManager.reset();
    TAssetManager::SetInstance(nullptr);
    FileLayerTest::TearDown();
  }

  void PutTone(const std::string& name, double seconds) {
    OggTone tone;
    tone.rate = 22050;
    tone.channels = 1;
    tone.seconds = seconds;
    const std::vector<uint8_t> bytes = EncodeOggTone(tone);
    Put("assets/" + name, std::string(bytes.begin(), bytes.end()));
    IndexAssetFolder("assets", "");
  }

  // One frame of the main loop: the device plays the time that passed, the
  // finished streams are released.
  void Frame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - mLast).count();
    // Moves on by whole milliseconds only, so the rest is kept for the next frame. If 10.7 ms have
    // passed, the device plays 10 and 0.7 stay in mLast; setting it to `now` would make the device
    // lag behind real time.
    mLast += std::chrono::milliseconds(ms);
    mDevice.Advance(static_cast<uint32_t>(ms));
    // Thrown away, so that the mix does not pile up over a long run.
    mDevice.TakeMixedSamples();
    mManager->DispatchNotifications();
  }

  TAssetManager mAssets;
  host::audio::MemorySoundDevice mDevice;
  std::shared_ptr<TSoundManager> mManager;
  std::chrono::steady_clock::time_point mLast;
};

TEST_F(ThreadedSoundTest, TheServiceThreadCarriesSoundsToTheirEnd) {
  PutTone("short.ogg", 0.6);
  PutTone("long.ogg", 2.5);
  auto shortSound = TSound::Get(mManager, "short.ogg", true, 1000);
  auto longSound = TSound::Get(mManager, "long.ogg", false, 1001);
  ASSERT_TRUE(shortSound && longSound);
  CountingCallBack shortEnd;
  CountingCallBack longEnd;
  shortSound->Play(false)->SetCallBack(&shortEnd, nullptr);
  longSound->Play(false)->SetCallBack(&longEnd, nullptr);
  // The limit of 20 s turns an end that never comes into a failed check instead of a test that
  // hangs.
  const auto start = std::chrono::steady_clock::now();
  while ((shortEnd.ends == 0 || longEnd.ends == 0) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    Frame();
  }
  EXPECT_EQ(shortEnd.ends, 1);
  EXPECT_EQ(longEnd.ends, 1);
  EXPECT_EQ(mManager->GetActiveStreamCount(), 0u);
}

TEST_F(ThreadedSoundTest, MainThreadWorkRacesTheServiceThreadSafely) {
  PutTone("fx.ogg", 0.3);
  PutTone("music.ogg", 3.0);
  auto fx = TSound::Get(mManager, "fx.ogg", true, 1000);
  auto music = TSound::Get(mManager, "music.ogg", false, 1001);
  ASSERT_TRUE(fx && music);
  CountingCallBack callback;
  std::vector<std::shared_ptr<TSoundInstance>> playing;
  for (int i = 0; i < 150; ++i) {
    // Every third sound is the music and every fourth one loops, so every twelfth is looping
    // music.
    playing.push_back((i % 3 == 0 ? music : fx)->Play(i % 4 == 0));
    playing.back()->SetCallBack(&callback, nullptr);
    if (i % 5 == 0 && playing.size() > 2) {
      // Stops the one started two rounds earlier: at i = 5 that is the one from i = 3. It may have
      // ended by then, in which case Stop does nothing.
      playing[playing.size() - 3]->Stop();
    }
    if (i % 17 == 0) {
      // Pauses and resumes all streams and changes a volume in between, while the service thread
      // may be refilling them.
      mManager->SetSoundEnabled(false);
      mManager->SetGroupVolume(1000, 0.5f);
      mManager->SetSoundEnabled(true);
    }
    Frame();
  }
  EXPECT_GT(callback.ends, 0);
  const int before = callback.ends;
  // Looping sounds are still active here, the first one among them, so the thread is shut down in
  // the middle of its work.
  mManager.reset();
  EXPECT_EQ(callback.ends, before) << "shut-down calls no callbacks";
}

}  // namespace
