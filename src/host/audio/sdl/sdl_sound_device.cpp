#include "host/audio/sdl/sdl_sound_device.h"

#include <SDL.h>

#include <string>

#include "host/audio/sdl/alsa_message_capture.h"

namespace host::audio {

SdlSoundDevice::~SdlSoundDevice() {
  if (mDeviceId != 0) {
    SDL_CloseAudioDevice(mDeviceId);
  }
  if (mSubsystemStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

Result SdlSoundDevice::OpenOutput(std::string& whyNot) {
  // ALSA's lines on a machine without a sound card stay off the terminal;
  // the first of them joins SDL's reason.
  AlsaMessageCapture alsaMessages;
  const auto failed = [&whyNot, &alsaMessages] {
    whyNot = SDL_GetError();
    if (const std::string alsa = alsaMessages.First(); !alsa.empty()) {
      whyNot += whyNot.empty() ? "" : "; ";
      whyNot += "ALSA lib: " + alsa;
    }
    return Result::DSERR_NODRIVER;
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return failed();
  }
  mSubsystemStarted = true;
  // What ALSA said as SDL looked at the cards is no reason of the open (ALSA
  // keeps most of it quiet itself, through a handler of its own that a
  // replaced one bypasses): the reason counts from here.
  alsaMessages.Attach();
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kOutputRate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(kOutputChannels);
  wanted.samples = 1024;
  wanted.callback = &SdlSoundDevice::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  mDeviceId = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (mDeviceId == 0) {
    const Result result = failed();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mSubsystemStarted = false;
    return result;
  }
  SDL_PauseAudioDevice(mDeviceId, 0);
  return Result::DS_OK;
}

void SdlSoundDevice::Callback(void* self, std::uint8_t* stream, int length) {
  auto* device = static_cast<SdlSoundDevice*>(self);
  const std::size_t frames = static_cast<std::size_t>(length) / (kOutputChannels * sizeof(std::int16_t));
  device->GetMixer().Mix(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace host::audio
