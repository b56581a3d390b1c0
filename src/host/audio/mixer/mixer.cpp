/*
 * Sums the playing voices into 32-bit totals, then clamps them to 16-bit output. The voices are
 * guarded by one lock and the listener by another, and Mix takes them one after the other.
 */
#include "host/audio/mixer/mixer.h"

#include <algorithm>

namespace host::audio {

void Mixer::AddVoice(std::shared_ptr<MixerVoice> voice) {
  std::lock_guard<std::mutex> hold(mMutex);
  mVoices.push_back(std::move(voice));
}

void Mixer::RemoveVoice(const MixerVoice* voice) {
  std::lock_guard<std::mutex> hold(mMutex);
  std::erase_if(mVoices, [voice](const std::shared_ptr<MixerVoice>& v) { return v.get() == voice; });
}

void Mixer::LoseAllVoices() {
  std::lock_guard<std::mutex> hold(mMutex);
  for (const auto& voice : mVoices) {
    voice->lost = true;
    voice->playing = false;
  }
}

void Mixer::SetMixListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> hold(mListenerMutex);
  mListener = std::move(listener);
}

void Mixer::Mix(std::int16_t* out, std::size_t frames) {
  MixBlock(out, frames);
  // Held during the call, so a listener that calls SetMixListener would deadlock.
  std::lock_guard<std::mutex> hold(mListenerMutex);
  if (mListener) {
    mListener();
  }
}

void Mixer::MixBlock(std::int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> hold(mMutex);
  // Voices add to these totals, so each block starts from zero.
  mAccumulator.assign(frames * kOutputChannels, 0);
  for (const auto& voice : mVoices) {
    if (voice->playing && !voice->lost) {
      MixVoiceInto(*voice, mAccumulator.data(), frames);
    }
  }
  for (std::size_t i = 0; i < frames * kOutputChannels; ++i) {
    // Two samples of 30000 sum to 60000 and come out as 32767 instead of wrapping negative.
    out[i] = static_cast<std::int16_t>(std::clamp(mAccumulator[i], -32768, 32767));
  }
}

}  // namespace host::audio
