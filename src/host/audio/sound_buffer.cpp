/*
 * Controls one mixer voice: play, stop, seek, volume, status and access to its bytes. The calls
 * and the mixing share the voice, so its changing state is touched under the mixer's mutex.
 * Operations that the fault plan covers ask it first, and a planned failure returns before
 * arguments are checked or state changes. Writing goes through Lock, which hands out a staging
 * copy, and Unlock, which copies it back into the voice, so a caller fills its bytes without
 * holding the mutex.
 */
#include "host/audio/sound_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace host::audio {

namespace {

// About 10 ms of whole frames, at least one, capped a block short of the buffer so that the
// wrapped write position does not land on the play position. At 22050 Hz with 2-byte blocks that
// is 220 frames, 440 bytes; a 100-byte buffer caps it at 98.
std::uint32_t WriteLeadBytes(const WaveFormat& format, std::uint32_t size) {
  const std::uint32_t block = format.blockAlign;
  const std::uint32_t frames = std::max<std::uint32_t>(1, format.samplesPerSecond / 100);
  const std::uint32_t room = size > block ? (size - block) / block * block : block;
  return std::clamp(frames * block, block, std::max(block, room));
}

}  // namespace

// The voice must not be null. Format and size are read through mVoice because the parameter has
// been moved from, so mVoice must be declared before them, and they before mWriteLead.
SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<FaultPlan> faults,
                         std::shared_ptr<MixerVoice> voice)
    : mMixer(std::move(mixer)),
      mFaults(std::move(faults)),
      mVoice(std::move(voice)),
      mFormat(mVoice->format),
      mSize(mVoice->byteCount),
      mWriteLead(WriteLeadBytes(mFormat, mSize)) {}

SoundBuffer::~SoundBuffer() { mMixer->RemoveVoice(mVoice.get()); }

// Starts from the current phase without rewinding; on a voice already playing it only changes the
// looping choice.
Result SoundBuffer::Play(PlayMode mode) {
  if (Result planned = mFaults->Take(Operation::Play); !Succeeded(planned)) {
    return planned;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  if (mVoice->lost) {
    return Result::DSERR_BUFFERLOST;
  }
  mVoice->looping = mode == PlayMode::Looping;
  mVoice->playing = true;
  return Result::DS_OK;
}

Result SoundBuffer::Stop() {
  if (Result planned = mFaults->Take(Operation::Stop); !Succeeded(planned)) {
    return planned;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  mVoice->playing = false;
  return Result::DS_OK;
}

Result SoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
  if (Result planned = mFaults->Take(Operation::GetCurrentPosition); !Succeeded(planned)) {
    return planned;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  // The upper 32 bits of the phase are whole frames: at 3.5 frames with 4-byte blocks this gives
  // byte 12.
  const std::uint32_t playByte = static_cast<std::uint32_t>(mVoice->phase >> 32) * mFormat.blockAlign;
  const std::uint32_t writeByte = mVoice->playing ? (playByte + mWriteLead) % mSize : playByte;
  if (play != nullptr) {
    *play = playByte;
  }
  if (write != nullptr) {
    *write = writeByte;
  }
  return Result::DS_OK;
}

Result SoundBuffer::SetCurrentPosition(std::uint32_t offset) {
  if (offset >= mSize) {
    return Result::DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  // Rounds down to a frame start and clears the fraction: offset 10 with 4-byte blocks becomes
  // frame 2, byte 8.
  mVoice->phase = std::uint64_t{offset / mFormat.blockAlign} << 32;
  return Result::DS_OK;
}

Result SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegion* region) {
  if (Result planned = mFaults->Take(Operation::Lock); !Succeeded(planned)) {
    return planned;
  }
  if (region == nullptr || offset >= mSize || bytes == 0 || bytes > mSize) {
    return Result::DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  if (mVoice->lost) {
    return Result::DSERR_BUFFERLOST;
  }
  if (mLocked) {
    return Result::DSERR_INVALIDCALL;
  }
  try {
    // Resized before mLocked is set, so running out of memory leaves the buffer unlocked.
    mStaging.resize(bytes);
  } catch (const std::bad_alloc&) {
    return Result::DSERR_OUTOFMEMORY;
  }
  LockedRegion out;
  out.first = mStaging.data();
  // A range past the end wraps to the start: 300 bytes at offset 900 of 1000 give 100, then 200.
  out.firstBytes = std::min(bytes, mSize - offset);
  if (out.firstBytes < bytes) {
    out.second = mStaging.data() + out.firstBytes;
    out.secondBytes = bytes - out.firstBytes;
  }
  const std::uint8_t* source = VoiceBytes(*mVoice);
  // Staging starts with the current sound, so bytes the caller leaves alone go back as they were
  // copied.
  std::memcpy(out.first, source + offset, out.firstBytes);
  if (out.second != nullptr) {
    std::memcpy(out.second, source, out.secondBytes);
  }
  mLocked = true;
  mLockedOffset = offset;
  mLockedRegion = out;
  *region = out;
  return Result::DS_OK;
}

Result SoundBuffer::Unlock(const LockedRegion& region) {
  if (Result planned = mFaults->Take(Operation::Unlock); !Succeeded(planned)) {
    return planned;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  if (!mLocked) {
    return Result::DSERR_INVALIDCALL;
  }
  const LockedRegion& own = mLockedRegion;
  // The pointers must be those Lock gave, but the counts may be smaller, and only that many bytes
  // are written back. A refused region leaves the lock held.
  if (region.first != own.first || region.second != own.second ||
      region.firstBytes > own.firstBytes || region.secondBytes > own.secondBytes) {
    return Result::DSERR_INVALIDPARAM;
  }
  std::uint8_t* target = VoiceBytes(*mVoice);
  std::memcpy(target + mLockedOffset, own.first, region.firstBytes);
  if (own.second != nullptr) {
    std::memcpy(target, own.second, region.secondBytes);
  }
  mLocked = false;
  // Swapping with an empty vector releases the memory; clear() would keep the capacity that
  // HeldBytes counts.
  std::vector<std::uint8_t>().swap(mStaging);
  return Result::DS_OK;
}

std::size_t SoundBuffer::HeldBytes() const {
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  return mSize + mStaging.capacity();
}

Result SoundBuffer::SetVolume(std::int32_t hundredthsOfDb) {
  if (Result planned = mFaults->Take(Operation::SetVolume); !Succeeded(planned)) {
    return planned;
  }
  if (hundredthsOfDb > 0 || hundredthsOfDb < -10000) {
    return Result::DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  mVoice->attenuation = hundredthsOfDb;
  // Both forms are kept: GetVolume returns the exact attenuation, while mixing uses the factor,
  // about 3277 for -2000.
  mVoice->gain = GainFromAttenuation(hundredthsOfDb);
  return Result::DS_OK;
}

Result SoundBuffer::GetVolume(std::int32_t* hundredthsOfDb) {
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  if (hundredthsOfDb != nullptr) {
    *hundredthsOfDb = mVoice->attenuation;
  }
  return Result::DS_OK;
}

Result SoundBuffer::GetStatus(std::uint32_t* status) {
  if (Result planned = mFaults->Take(Operation::GetStatus); !Succeeded(planned)) {
    return planned;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  std::uint32_t bits = 0;
  if (mVoice->playing) {
    bits |= kStatusPlaying;
    // Stop leaves the looping flag set, so it is reported only while playing.
    if (mVoice->looping) {
      bits |= kStatusLooping;
    }
  }
  if (mVoice->lost) {
    bits |= kStatusBufferLost;
  }
  if (status != nullptr) {
    *status = bits;
  }
  return Result::DS_OK;
}

Result SoundBuffer::Restore() {
  if (Result planned = mFaults->Take(Operation::Restore); !Succeeded(planned)) {
    return planned;
  }
  std::lock_guard<std::mutex> hold(mMixer->Mutex());
  // Only the flag is cleared, which lets Play and Lock succeed again; samples and position stay as
  // they are.
  mVoice->lost = false;
  return Result::DS_OK;
}

}  // namespace host::audio
