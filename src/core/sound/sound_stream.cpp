/*
 * Plays one sound through a device buffer used as a ring of two halves, refilling one half while
 * the cursor is in the other. Create makes the buffer and fills its first half, Play starts it,
 * and the manager's passes then call Update to refill or CheckEnd to look only for the end; false
 * from either makes the manager let go of the stream. Without a buffer the stream is silent and
 * ends when its clock passes the spooler's length. The manager's lock is recursive, so these
 * operations can nest, as SetPaused does with Play.
 */
#include "core/sound/sound_stream.h"

#include <algorithm>

#include "core/sound/dx_error.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "core/sound/stream_spooler.h"

using host::audio::LockedRegion;
using host::audio::PlayMode;

namespace {

constexpr const char* kSoundStreamFile = "soundstream";

enum Half : uint32_t { kNoHalf = 0, kFirstHalf = 1, kSecondHalf = 2 };

}  // namespace

std::shared_ptr<TSoundStream> TSoundStream::Make(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler,
                                                 bool loop, int32_t group,
                                                 const std::shared_ptr<TStreamNotify>& owner) {
  // Shared ownership is required: the manager's list keeps the stream alive, and Stop takes a
  // reference to itself through weak_from_this.
  auto stream = std::make_shared<TSoundStream>(manager, std::move(spooler), loop, group, owner);
  manager->AddStream(stream);
  return stream;
}

TSoundStream::TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop,
                           int32_t group, const std::shared_ptr<TStreamNotify>& owner)
    : mManager(manager), mSpooler(std::move(spooler)), mOwner(owner), mGroup(group), mLoop(loop) {}

TSoundStream::~TSoundStream() {
  mSpooler.reset();
  // The owner is told while the instance still points at this stream. Both links are weak, so an
  // owner or instance already gone is skipped.
  if (std::shared_ptr<TStreamNotify> owner = mOwner.lock()) {
    owner->Notify(*this);
  }
  if (std::shared_ptr<TSoundInstance> instance = mInstance.lock()) {
    instance->ForgetStream(this);
  }
  if (mBuffer) {
    CheckDx(mBuffer->Stop(), kSoundStreamFile, __LINE__);
    mBuffer.reset();
  }
}

// Rounds up to a multiple of 8, so each half is a multiple of 4 and never splits a 16-bit stereo
// frame. For example, 44100 bytes per second for 0.25 s gives 11025, rounded to 11032 before the
// device limits apply. A zero or negative length becomes the minimum size.
uint32_t TSoundStream::BufferSizeFor(uint32_t bytesPerSecond, float seconds) {
  const double exact = static_cast<double>(static_cast<float>(bytesPerSecond) * seconds) + 0.5;
  uint64_t size = exact <= 0 ? 0 : static_cast<uint64_t>(std::min(exact, 1e12));
  size = (size + 7) / 8 * 8;
  return static_cast<uint32_t>(std::clamp<uint64_t>(size, host::audio::kMinBufferBytes,
                                                    host::audio::kMaxBufferBytes));
}

bool TSoundStream::Create(uint32_t rate, uint32_t channels, uint32_t bits, float seconds) {
  if (!mManager->IsReady()) {
    return false;
  }
  TSoundManagerLock lock(mManager);
  host::audio::WaveFormat format;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSecond = rate;
  format.bitsPerSample = static_cast<uint16_t>(bits);
  format.blockAlign = static_cast<uint16_t>((bits / 8) * channels);
  format.bytesPerSecond = format.blockAlign * rate;
  mBufferSize = BufferSizeFor(format.bytesPerSecond, seconds);
  mBufferSeconds = format.bytesPerSecond == 0 ? 0.0f
                                              : static_cast<float>(mBufferSize) / static_cast<float>(format.bytesPerSecond);
  std::unique_ptr<host::audio::SoundBuffer> buffer;
  if (!CheckDx(mManager->GetDevice()->CreateBuffer(format, mBufferSize, &buffer), kSoundStreamFile,
               __LINE__)) {
    return false;
  }
  mBuffer = std::move(buffer);
  // Counts down only after the data runs out: one whole buffer, so two more half turns, may pass
  // before Update stops the stream.
  mRemaining = static_cast<int32_t>(mBufferSize);
  mExhausted = false;
  Update(true);
  return true;
}

void TSoundStream::Play(bool oneShot) {
  TSoundManagerLock lock(mManager);
  if (oneShot) {
    // Sticky: a later Play(false) does not turn a one-shot stream back into a looping one.
    mOneShot = true;
  }
  if (mBuffer) {
    SetVolume(mManager->GetGroupVolume(mGroup));
    if (mManager->IsSoundEnabled()) {
      CheckDx(mBuffer->Play(mOneShot ? PlayMode::Once : PlayMode::Looping), kSoundStreamFile,
              __LINE__);
    } else {
      // Started while sound is off, the stream counts as paused by the switch, so switching sound
      // on starts it.
      mPaused = true;
      mPausedBySoundOff = true;
    }
  }
  mClock.Reset();
  mClock.Resume();
}

bool TSoundStream::Update(bool force) {
  const uint32_t half = mBufferSize / 2;
  TSoundManagerLock lock(mManager);
  if (!mBuffer) {
    // The clock is in milliseconds and the length in seconds: a 1.5 s sound ends once the clock
    // reads more than 1500.
    if (mSpooler && mSpooler->GetLength() < static_cast<float>(mClock.GetTime()) / 1000.0f) {
      return false;
    }
    return true;
  }
  uint32_t play = 0xFFFFFFFFu;
  uint32_t write = 0xFFFFFFFFu;
  if (CheckDx(mBuffer->GetCurrentPosition(&play, &write), kSoundStreamFile, __LINE__)) {
    TrackPlayCursor(play);
    if (!force && HasPlayedToDataEnd()) {
      EndPlayback();
      return false;
    }
  }
  uint32_t chosen;
  if (force) {
    chosen = kFirstHalf;
  } else if (write < half) {
    // The half to fill is the one the cursors are not in. When play is still in the first half and
    // write has reached the second, neither is free and the pass waits.
    chosen = kSecondHalf;
  } else if (play > half) {
    chosen = kFirstHalf;
  } else {
    return true;
  }
  if (chosen == mLastHalf) {
    // A one-shot buffer that stopped by itself reports play == write. A
    // paused one reports the same but has not ended.
    return !mOneShot || mPaused || play < write;
  }
  mLastHalf = chosen;
  if (mExhausted) {
    mRemaining -= static_cast<int32_t>(half);
    if (mRemaining <= 0) {
      CheckDx(mBuffer->Stop(), kSoundStreamFile, __LINE__);
      mSpooler.reset();
      return false;
    }
  }
  LockedRegion region;
  if (!CheckDx(mBuffer->Lock(chosen == kFirstHalf ? 0 : half, half, &region), kSoundStreamFile,
               __LINE__)) {
    return false;
  }
  uint32_t written = 0;
  const bool hadData = !mExhausted;
  if (mSpooler) {
    mExhausted = !mSpooler->Fill(region.firstBytes, region.first, &written, mLoop);
  } else {
    std::fill_n(region.first, region.firstBytes, uint8_t{0});
    mExhausted = true;
  }
  // The halves are filled strictly in turn, each before the cursor gets to
  // it, so fill number k holds the bytes [k × half, (k + 1) × half) of the
  // stream as the cursor meets them.
  if (hadData && mExhausted) {
    // With halves of 176400 bytes, a second fill that delivers 1000 bytes puts the end at 1 ×
    // 176400 + 1000 = 177400.
    mDataEnd = mFillCount * half + written;
  }
  ++mFillCount;
  CheckDx(mBuffer->Unlock(region), kSoundStreamFile, __LINE__);
  return true;
}

bool TSoundStream::CheckEnd() {
  TSoundManagerLock lock(mManager);
  if (!mBuffer) {
    return !(mSpooler && mSpooler->GetLength() < static_cast<float>(mClock.GetTime()) / 1000.0f);
  }
  uint32_t play = 0;
  uint32_t write = 0;
  // Not logged: this runs after every mixed block, and the refill pass
  // reports a cursor that cannot be read.
  if (mBuffer->GetCurrentPosition(&play, &write) != host::audio::Result::DS_OK) {
    return true;
  }
  TrackPlayCursor(play);
  if (!HasPlayedToDataEnd()) {
    return true;
  }
  EndPlayback();
  return false;
}

// Must run at least once per trip round the ring, since a full lap between two calls would go
// uncounted.
void TSoundStream::TrackPlayCursor(uint32_t play) {
  if (play >= mBufferSize) {
    return;
  }
  // The cursor only moves forward, round the ring; a smaller value is a
  // lap (or a one-shot buffer that stopped and went back to its start).
  if (play < mLastPlayCursor) {
    ++mPlayLaps;
  }
  mLastPlayCursor = play;
}

bool TSoundStream::HasPlayedToDataEnd() const {
  return mDataEnd != kNoDataEnd && mPlayLaps * mBufferSize + mLastPlayCursor >= mDataEnd;
}

// Needs a buffer and the lock held by the caller. The buffer itself stays until the stream is
// destroyed.
void TSoundStream::EndPlayback() {
  CheckDx(mBuffer->Stop(), kSoundStreamFile, __LINE__);
  mSpooler.reset();
}

int32_t TSoundStream::AttenuationFor(float level) {
  if (level == 0.0f) {
    return -10000;
  }
  // In double, as extended-precision arithmetic gives it: 0.1 is -4499.
  const double clamped = std::clamp(static_cast<double>(level), 0.0, 1.0);
  // Linear from -5000 just above zero to 0 at full level, so 0.5 gives -2500; only an exact zero
  // drops to -10000. The cast truncates toward zero.
  return static_cast<int32_t>(0.0 * clamped - (1.0 - clamped) * 5000.0);
}

void TSoundStream::SetVolume(float level) {
  TSoundManagerLock lock(mManager);
  const int32_t attenuation = AttenuationFor(level);
  if (!mBuffer) {
    return;
  }
  uint32_t status = 0;
  CheckDx(mBuffer->GetStatus(&status), kSoundStreamFile, __LINE__);
  // A lost buffer is restored before the volume is written to it.
  if ((status & host::audio::kStatusBufferLost) != 0) {
    CheckDx(mBuffer->Restore(), kSoundStreamFile, __LINE__);
  }
  CheckDx(mBuffer->SetVolume(attenuation), kSoundStreamFile, __LINE__);
}

std::optional<int32_t> TSoundStream::GetAttenuation() const {
  TSoundManagerLock lock(mManager);
  int32_t attenuation = 0;
  if (!mBuffer || mBuffer->GetVolume(&attenuation) != host::audio::Result::DS_OK)
    return std::nullopt;
  return attenuation;
}

void TSoundStream::SetPaused(bool pause) {
  TSoundManagerLock lock(mManager);
  if (!mBuffer) {
    if (pause) {
      mClock.Pause();
    } else {
      mClock.Resume();
    }
    return;
  }
  if (!pause) {
    mPaused = false;
    Play(mOneShot);
    mClock.Resume();
  } else {
    mPaused = true;
    CheckDx(mBuffer->Stop(), kSoundStreamFile, __LINE__);
    // An explicit pause takes over from the sound switch, so switching sound on will not resume
    // it. SetSoundOff therefore sets this flag again after its own call here.
    mPausedBySoundOff = false;
    mClock.Pause();
  }
}

void TSoundStream::SetSoundOff(bool off) {
  if (off) {
    if (!mPaused) {
      SetPaused(true);
      mPausedBySoundOff = true;
    }
  } else if (mPausedBySoundOff) {
    // The manager must already report sound as enabled, or Play would pause the stream again.
    SetPaused(false);
    mPausedBySoundOff = false;
  }
}

void TSoundStream::Stop() {
  TSoundManagerLock lock(mManager);
  if (mStopped) {
    return;
  }
  mStopped = true;
  if (mBuffer) {
    CheckDx(mBuffer->Stop(), kSoundStreamFile, __LINE__);
  }
  // Released at the end of this call, still under the lock.
  std::shared_ptr<TSoundStream> self = weak_from_this().lock();
  mManager->RemoveStream(this);
}
