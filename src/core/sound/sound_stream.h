#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/platform/tasks/clock.h"
#include "host/audio/sound_buffer.h"

class TSoundManager;
class TSoundStream;
class TSoundInstance;
class TStreamSpooler;

// Told when a stream is destroyed, which is how the end of every playback
// reaches the sound that started it.
class TStreamNotify {
 public:
  virtual ~TStreamNotify() = default;
  virtual void Notify(TSoundStream& stream) = 0;
};

// One playing sound: a device buffer of about two seconds, fed in two halves
// from a spooler. The manager's service thread refills the half that is not
// playing and detects the end; without a device the stream has no buffer
// and ends when its clock passes the sound's length.
//
// Made with Make, which registers it with the manager (the manager owns
// it). Destroyed on the main thread only: when the manager releases it after
// its end, or at the end of Stop.
class TSoundStream : public std::enable_shared_from_this<TSoundStream> {
 public:
  // A new stream registered with `manager` (which must exist), taking over
  // the spooler; `owner` is told when the stream is destroyed.
  static std::shared_ptr<TSoundStream> Make(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler,
                                            bool loop, int32_t group, const std::shared_ptr<TStreamNotify>& owner);

  TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop, int32_t group,
               const std::shared_ptr<TStreamNotify>& owner);
  // Tells the owner, detaches the instance, stops and frees the buffer.
  virtual ~TSoundStream();
  TSoundStream(const TSoundStream&) = delete;
  TSoundStream& operator=(const TSoundStream&) = delete;

  // Makes the buffer for `seconds` of PCM at the format and fills its first
  // half. False without a device (the stream then runs by its clock) or
  // when the device refuses (logged).
  bool Create(uint32_t rate, uint32_t channels, uint32_t bits, float seconds);
  // Starts playing at the group's volume (paused instead while sound is
  // off) and restarts the clock. A true one-shot plays the buffer once.
  void Play(bool oneShot);
  // Refills a half when the cursors have left it; false when the stream has
  // ended. `force` fills the first half.
  bool Update(bool force);
  // False once the stream has ended: the play cursor has passed the last
  // byte of the data (the buffer is then stopped), or, without a buffer,
  // the clock has passed the sound's length. Cheap enough for every mixed
  // block; it fills nothing.
  bool CheckEnd();
  // Level 0 to 1 (clamped) as attenuation: (1 - level) × -50 dB, exactly 0
  // silent. A lost buffer is restored first.
  void SetVolume(float level);
  // The attenuation the buffer plays at (hundredths of a decibel); nothing
  // without a buffer.
  std::optional<int32_t> GetAttenuation() const;
  void SetPaused(bool pause);
  // Pauses for the sound-off switch, and resumes only what it paused.
  void SetSoundOff(bool off);
  // Stops and leaves the manager; the stream is normally destroyed before
  // this returns. A second call does nothing.
  void Stop();

  void SetInstance(std::weak_ptr<TSoundInstance> instance) { mInstance = std::move(instance); }
  std::shared_ptr<TStreamNotify> GetOwner() const { return mOwner.lock(); }
  std::shared_ptr<TSoundInstance> GetInstance() const { return mInstance.lock(); }
  TSoundManager* GetManager() const { return mManager; }
  int32_t GetGroup() const { return mGroup; }
  float GetBufferLength() const { return mBufferSeconds; }
  uint32_t GetBufferSize() const { return mBufferSize; }
  bool HasBuffer() const { return mBuffer != nullptr; }
  bool IsPaused() const { return mPaused; }
  bool IsOneShot() const { return mOneShot; }

  // The attenuation in hundredths of a decibel for a level.
  static int32_t AttenuationFor(float level);
  // The buffer size for a format and a length: rounded to the nearest byte,
  // up to a multiple of 8, within the device's limits.
  static uint32_t BufferSizeFor(uint32_t bytesPerSecond, float seconds);

 private:
  static constexpr uint64_t kNoDataEnd = ~uint64_t{0};

  // Counts the laps of the play cursor round the ring from where it was last
  // seen; called at least once per buffer length while the stream plays.
  void TrackPlayCursor(uint32_t play);
  bool HasPlayedToDataEnd() const;
  // Stops the buffer at the end of the data and lets the spooler go.
  void EndPlayback();

  TSoundManager* mManager;
  std::unique_ptr<TStreamSpooler> mSpooler;
  std::weak_ptr<TStreamNotify> mOwner;
  std::unique_ptr<host::audio::SoundBuffer> mBuffer;
  std::weak_ptr<TSoundInstance> mInstance;
  bool mExhausted = true;
  bool mOneShot = false;
  uint32_t mBufferSize = 0;
  float mBufferSeconds = 0.0f;
  int32_t mRemaining = 0;
  int32_t mGroup;
  bool mLoop;
  bool mPaused = false;
  bool mPausedBySoundOff = false;
  bool mStopped = false;
  TClock mClock;
  uint32_t mLastHalf = 0;  // 0 none, 1 first, 2 second
  // The stream's bytes as the play cursor meets them, counted from the
  // first byte of the first fill: halves filled so far, where the data
  // ended (kNoDataEnd until a fill met it), and the cursor's laps.
  uint64_t mFillCount = 0;
  uint64_t mDataEnd = kNoDataEnd;
  uint64_t mPlayLaps = 0;
  uint32_t mLastPlayCursor = 0;
};
