#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/audio/mixer/mixer_voice.h"

namespace host::audio {

// Mixes every playing voice into 44100 Hz 16-bit stereo. The voices and the
// mix are guarded by the mixer's own lock, which no caller holds while
// waiting for anything else; buffer operations take it briefly, and a mix
// holds it for one block of output.
class Mixer {
 public:
  Mixer() = default;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The lock guarding the voices; buffer operations hold it while they touch
  // their voice.
  std::mutex& Mutex() { return mMutex; }

  // Adds a voice to the mix (it plays once its playing flag is set).
  void AddVoice(std::shared_ptr<MixerVoice> voice);
  // Takes the voice out of the mix; nothing when it is not in it.
  void RemoveVoice(const MixerVoice* voice);
  // Marks every voice lost and stopped, as when another program takes the
  // device away.
  void LoseAllVoices();

  // Writes `frames` interleaved stereo frames of the mix to `out`, advancing
  // every playing voice; silence when nothing plays. The mix listener is
  // told after each block, on the thread that mixed it.
  void Mix(std::int16_t* out, std::size_t frames);
  // Called after every mixed block (one mixing period of the output), so
  // that whoever watches the play cursors can look at once instead of
  // polling. It runs on the mixing thread and must only signal; empty
  // removes it, and once that returns no call of the old listener runs.
  void SetMixListener(std::function<void()> listener);

 private:
  void MixBlock(std::int16_t* out, std::size_t frames);

  std::mutex mMutex;
  // Guards the listener and is held while it runs; never taken under mMutex.
  std::mutex mListenerMutex;
  std::function<void()> mListener;
  std::vector<std::shared_ptr<MixerVoice>> mVoices;
  std::vector<std::int32_t> mAccumulator;
};

}  // namespace host::audio
