#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/audio/audio_result.h"
#include "host/audio/fault_plan.h"
#include "host/audio/mixer/mixer.h"
#include "host/audio/wave_format.h"

namespace host::audio {

enum class PlayMode { Once, Looping };

// Bits of a buffer's status word.
enum BufferStatus : std::uint32_t {
  kStatusPlaying = 1,
  kStatusBufferLost = 2,
  kStatusLooping = 4,
};

// The bytes a lock hands out: a region at the locked offset and, when the
// locked range runs past the end of the buffer, a second one from its start.
struct LockedRegion {
  std::uint8_t* first = nullptr;
  std::uint32_t firstBytes = 0;
  std::uint8_t* second = nullptr;
  std::uint32_t secondBytes = 0;
};

// A secondary buffer: N bytes of PCM at its own format that the mixer plays
// once or as a ring. Made by SoundDevice::CreateBuffer; the device must
// outlive it. Every operation may be called from any thread.
//
// Cursors: the play cursor is the byte the mixer plays next; while playing,
// the write cursor leads it by about 10 ms (wrapping), the first byte that
// is safe to write. A stopped buffer reports both at the same byte.
class SoundBuffer {
 public:
  SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<FaultPlan> faults,
              std::shared_ptr<MixerVoice> voice);
  // Takes the buffer out of the mix.
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Starts (or continues) playing from the play cursor, once to the end or
  // round and round. DSERR_BUFFERLOST while lost.
  Result Play(PlayMode mode);
  // Stops; the play cursor stays where it was.
  Result Stop();
  // The play and write cursors in bytes.
  Result GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
  // Moves the play cursor to the frame holding `offset`; DSERR_INVALIDPARAM
  // past the end.
  Result SetCurrentPosition(std::uint32_t offset);
  // Hands out `bytes` bytes from `offset` for writing (two regions when the
  // range wraps). DSERR_INVALIDPARAM for an offset past the end or more than
  // the buffer's size, DSERR_INVALIDCALL while already locked,
  // DSERR_BUFFERLOST while lost. Nothing written reaches the mix until Unlock.
  Result Lock(std::uint32_t offset, std::uint32_t bytes, LockedRegion* region);
  // Puts the locked regions into the buffer; DSERR_INVALIDPARAM when the
  // regions are not those of the lock, DSERR_INVALIDCALL when not locked.
  Result Unlock(const LockedRegion& region);
  // Attenuation in hundredths of a decibel, 0 (full) to -10000 (silence);
  // DSERR_INVALIDPARAM outside that range.
  Result SetVolume(std::int32_t hundredthsOfDb);
  Result GetVolume(std::int32_t* hundredthsOfDb);
  // The BufferStatus bits.
  Result GetStatus(std::uint32_t* status);
  // Gives a lost buffer back its memory (the contents stay as they were; the
  // owner is expected to write them again). DS_OK when not lost.
  Result Restore();

  std::uint32_t Size() const { return mSize; }
  // The bytes of sound the buffer holds now: its own, and those of a lock
  // not yet undone.
  std::size_t HeldBytes() const;
  const WaveFormat& Format() const { return mFormat; }

 private:
  std::shared_ptr<Mixer> mMixer;
  std::shared_ptr<FaultPlan> mFaults;
  std::shared_ptr<MixerVoice> mVoice;
  const WaveFormat mFormat;
  const std::uint32_t mSize;
  const std::uint32_t mWriteLead;  // bytes the write cursor leads by
  // Where a lock's bytes are written until Unlock copies them in, so the
  // mixer never reads bytes that are being written. Held from Lock to
  // Unlock alone: a playing sound keeps no second copy of its buffer.
  std::vector<std::uint8_t> mStaging;
  bool mLocked = false;
  std::uint32_t mLockedOffset = 0;
  LockedRegion mLockedRegion;
};

}  // namespace host::audio
