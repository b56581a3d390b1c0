/*
 * Opens an audio output through the backend's virtual hooks and builds the buffers that the shared
 * mixer plays. A call that can be made to fail takes its planned result first, so an injected
 * failure wins over the checks after it. The open flag is set by Open or by a late answer, and
 * format changes and new buffers are refused until then. Each buffer gets the device's own mixer
 * and fault plan.
 */
#include "host/audio/sound_device.h"

#include <cstring>
#include <new>

namespace host::audio {

SoundDevice::SoundDevice()
    : mMixer(std::make_shared<Mixer>()), mFaults(std::make_shared<FaultPlan>()) {}

SoundDevice::~SoundDevice() = default;

Result SoundDevice::Open() {
  if (Result planned = mFaults->Take(Operation::Open); !Succeeded(planned)) {
    mWhyNotOpen = "the device was made to fail";
    return planned;
  }
  // OpenOutput is not run again on an open device. A planned failure can still be returned above,
  // and it leaves the device open.
  if (mOpen) {
    return Result::DS_OK;
  }
  std::string whyNot;
  const Result result = OpenOutput(whyNot);
  mOpen = Succeeded(result);
  if (mOpen)
    mWhyNotOpen.clear();
  else
    mWhyNotOpen = whyNot.empty() ? "the output did not open" : whyNot;
  return result;
}

SoundDevice::LateAnswer SoundDevice::TakeLateAnswer(std::string& words) {
  if (mOpen) return LateAnswer::kNone;
  const LateAnswer answer = AnswerLate(words);
  if (answer == LateAnswer::kOpened) {
    mOpen = true;
    mWhyNotOpen.clear();
  } else if (answer == LateAnswer::kFailed) {
    mWhyNotOpen = words.empty() ? "the output did not open" : words;
  }
  return answer;
}

Result SoundDevice::SetPrimaryFormat(const WaveFormat& format) {
  if (Result planned = mFaults->Take(Operation::SetPrimaryFormat); !Succeeded(planned)) {
    return planned;
  }
  if (!mOpen) {
    return Result::DSERR_UNINITIALIZED;
  }
  if (!IsPlayableFormat(format)) {
    return Result::DSERR_BADFORMAT;
  }
  mPrimaryFormat = format;
  return Result::DS_OK;
}

Result SoundDevice::CreateBuffer(const WaveFormat& format, std::uint32_t bytes,
                                 std::unique_ptr<SoundBuffer>* buffer) {
  if (Result planned = mFaults->Take(Operation::CreateBuffer); !Succeeded(planned)) {
    return planned;
  }
  if (buffer == nullptr) {
    return Result::DSERR_INVALIDPARAM;
  }
  if (!mOpen) {
    return Result::DSERR_UNINITIALIZED;
  }
  if (!IsPlayableFormat(format)) {
    return Result::DSERR_BADFORMAT;
  }
  if (bytes < kMinBufferBytes || bytes > kMaxBufferBytes || bytes < format.blockAlign) {
    return Result::DSERR_INVALIDPARAM;
  }
  auto voice = std::make_shared<MixerVoice>();
  try {
    // Half as many cells as bytes, rounded up so that an odd size keeps its last byte: 5 bytes
    // take 3 cells.
    voice->cells.assign((bytes + 1) / 2, 0);
  } catch (const std::bad_alloc&) {
    return Result::DSERR_OUTOFMEMORY;
  }
  // Zeroed cells are silence for signed 16-bit samples only; unsigned 8-bit ones need the midpoint
  // instead.
  if (format.bitsPerSample == 8) {
    std::memset(VoiceBytes(*voice), 128, bytes);
  }
  voice->format = format;
  voice->byteCount = bytes;
  // The division drops an incomplete last frame: 10 bytes of 4-byte frames give 2 frames.
  voice->frames = bytes / format.blockAlign;
  // Source frames per output frame, with 32 fraction bits: 22050 Hz gives 0x80000000, half a
  // frame. Widening to 64 bits first keeps the shift from losing the rate.
  voice->step = (std::uint64_t{format.samplesPerSecond} << 32) / kOutputRate;
  mMixer->AddVoice(voice);
  *buffer = std::make_unique<SoundBuffer>(mMixer, mFaults, std::move(voice));
  return Result::DS_OK;
}

std::optional<DeviceKind> DeviceKindNamed(const char* name) {
  if (name == nullptr) return std::nullopt;
  if (std::strcmp(name, "sdl") == 0) return DeviceKind::Sdl;
  if (std::strcmp(name, "memory") == 0) return DeviceKind::Memory;
  if (std::strcmp(name, "none") == 0) return DeviceKind::None;
  return std::nullopt;
}

DeviceKind DeviceKindFromName(const char* name, DeviceKind fallback) {
  return DeviceKindNamed(name).value_or(fallback);
}

}  // namespace host::audio
