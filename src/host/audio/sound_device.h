#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/audio/audio_result.h"
#include "host/audio/fault_plan.h"
#include "host/audio/mixer/mixer.h"
#include "host/audio/sound_buffer.h"
#include "host/audio/wave_format.h"

namespace host::audio {

// Which output a device feeds: SDL2 audio, memory driven by a test clock, or
// none at all (opening fails, so callers take their device-less paths).
// How long the start waits for a device that opens on a server or driver
// that may not answer (SDL2 audio) before the game goes on without sound;
// the device joins when it answers later.
inline constexpr std::chrono::milliseconds kDeviceAnswerLimit{2000};

enum class DeviceKind { Sdl, Memory, None };

// The sound device: a mixer of secondary buffers behind one output. A device
// is made by CreateSoundDevice (sound_device_factory.h), owned by whoever starts sound, and passed to
// its users; it must outlive the buffers it made.
class SoundDevice {
 public:
  SoundDevice();
  virtual ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Opens the output: DS_OK (also when already open), or DSERR_NODRIVER
  // when there is no output to open.
  Result Open();
  bool IsOpen() const { return mOpen; }
  // Why the last Open failed, in the output's own words (empty after a
  // success).
  const std::string& WhyNotOpen() const { return mWhyNotOpen; }

  // An output that did not answer Open in time (a sound server that takes
  // the connection and keeps silent) may answer later. Asked by the
  // device's owner, on the thread that opened it, as often as it likes:
  // kOpened once when the output has opened since (the device is then open
  // as after a successful Open; `words` name the output), kFailed once when
  // it gave up (`words` and WhyNotOpen say why), kNone otherwise.
  enum class LateAnswer { kNone, kOpened, kFailed };
  LateAnswer TakeLateAnswer(std::string& words);

  // The format asked of the output. Any playable format is accepted; the
  // mixer keeps producing 44100 Hz 16-bit stereo. DSERR_BADFORMAT for a
  // format that is not playable, DSERR_UNINITIALIZED before Open.
  Result SetPrimaryFormat(const WaveFormat& format);
  const WaveFormat& PrimaryFormat() const { return mPrimaryFormat; }

  // A new stopped, silent buffer of `bytes` bytes (whole frames are played)
  // at full volume. DSERR_UNINITIALIZED before Open, DSERR_BADFORMAT for a
  // format that is not playable, DSERR_INVALIDPARAM for a size outside
  // [kMinBufferBytes, kMaxBufferBytes] or below one frame,
  // DSERR_OUTOFMEMORY when the bytes cannot be had.
  Result CreateBuffer(const WaveFormat& format, std::uint32_t bytes,
                      std::unique_ptr<SoundBuffer>* buffer);

  // Told after every block the output mixes (see Mixer::SetMixListener);
  // empty removes it.
  void SetMixListener(std::function<void()> listener) { mMixer->SetMixListener(std::move(listener)); }

  // Test seams: plan a failure of the next call of an operation (on the
  // device or any of its buffers); lose every buffer as when another program
  // takes the device.
  void InjectFault(Operation operation, Result result) { mFaults->Inject(operation, result); }
  void LoseBuffers() { mMixer->LoseAllVoices(); }

  virtual DeviceKind Kind() const = 0;

 protected:
  // Starts the backend's output; its result is Open's. A failure says why in
  // `whyNot`.
  virtual Result OpenOutput(std::string& whyNot) = 0;
  // The backend's part of TakeLateAnswer, asked only while the device is
  // not open: no output answers late by default.
  virtual LateAnswer AnswerLate(std::string& words) {
    static_cast<void>(words);
    return LateAnswer::kNone;
  }
  Mixer& GetMixer() { return *mMixer; }
  // The mixer, for an output whose feeding may outlive the device object.
  std::shared_ptr<Mixer> SharedMixer() const { return mMixer; }

 private:
  std::shared_ptr<Mixer> mMixer;
  std::shared_ptr<FaultPlan> mFaults;
  WaveFormat mPrimaryFormat;
  bool mOpen = false;
  std::string mWhyNotOpen;
};

// The names of the kinds, as a player reads them in a message.
inline constexpr const char* kDeviceKindNames = "sdl, memory or none";

// The kind named by "sdl", "memory" or "none"; nothing for anything else
// (null included).
std::optional<DeviceKind> DeviceKindNamed(const char* name);

// DeviceKindNamed, with `fallback` for anything else. Start-up reads a
// setting or the environment through it.
DeviceKind DeviceKindFromName(const char* name, DeviceKind fallback);

}  // namespace host::audio
