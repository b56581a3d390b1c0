#include "host/audio/sdl/sdl_sound_device.h"

#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "host/audio/sdl/alsa_message_capture.h"
#include "host/os/close_asked.h"

namespace host::audio {
namespace {

// SDL's audio is the process's one: its calls go through one thread at a
// time, and it is started for the first device that opens and stopped
// with the last one that closes. An opening that a device left behind
// (its thread still inside SDL) thus finishes, and closes what it opened,
// before another device's opening begins. Never destroyed: such a thread
// may still finish as the process ends.
struct SdlAudioUse {
  std::mutex calls;
  int devices = 0;  // open devices; SDL's audio runs while there are any
};

SdlAudioUse& AudioUse() {
  static auto* use = new SdlAudioUse;
  return *use;
}

// "2 s", "1500 ms".
std::string Duration(std::chrono::milliseconds time) {
  const auto ms = time.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

// What the device and its opening thread share; either may outlive the
// other. The fields below the mutex are the thread's answer.
struct SdlSoundDevice::Opening {
  // What the output plays, set before the thread starts: SDL's callback
  // mixes from it, and may run as long as the SDL device is open.
  std::shared_ptr<Mixer> mixer;

  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;         // the thread has answered
  bool left = false;         // the device went first: the thread closes what it opens
  SDL_AudioDeviceID id = 0;  // the SDL device, opened paused; 0 when it failed
  std::string driver;        // SDL's driver that answered
  std::string whyNot;        // why it failed, in SDL's and ALSA's words
};

SdlSoundDevice::SdlSoundDevice(std::chrono::milliseconds answerLimit, host::os::ThreadStarter start)
    : mAnswerLimit(answerLimit), mStart(std::move(start)) {}

SdlSoundDevice::~SdlSoundDevice() {
  if (mOpening == nullptr) return;
  {
    std::lock_guard lock(mOpening->mutex);
    if (!mOpening->done) {
      // Still inside SDL, maybe for good: not waited for.
      mOpening->left = true;
      mOpener.detach();
      return;
    }
  }
  mOpener.join();
  if (mOpening->id == 0) return;
  SdlAudioUse& use = AudioUse();
  std::lock_guard calls(use.calls);
  SDL_CloseAudioDevice(mOpening->id);
  if (--use.devices == 0) SDL_AudioQuit();
}

void SdlSoundDevice::OpenOnThread(const std::shared_ptr<Opening>& opening) {
  // SDL keeps per-thread state (its error text) that it frees by itself
  // only for threads it made: freed as this thread ends, after its last
  // call of SDL.
  struct SdlThreadState {
    ~SdlThreadState() { SDL_TLSCleanup(); }
  } sdlThreadState;
  SdlAudioUse& use = AudioUse();
  std::lock_guard calls(use.calls);
  // ALSA's lines on a machine without a sound card stay off the terminal;
  // the first of them joins SDL's reason.
  AlsaMessageCapture alsaMessages;
  const auto reason = [&alsaMessages] {
    std::string why = SDL_GetError();
    if (const std::string alsa = alsaMessages.First(); !alsa.empty()) {
      why += why.empty() ? "" : "; ";
      why += "ALSA lib: " + alsa;
    }
    return why;
  };
  std::string whyNot;
  std::string driver;
  SDL_AudioDeviceID id = 0;
  // SDL's audio alone (SDL_AudioInit takes SDL_AUDIODRIVER as the
  // subsystem's start does): SDL's count of started subsystems is the
  // window's thread's to keep.
  if (use.devices == 0 && SDL_AudioInit(nullptr) != 0) {
    whyNot = reason();
  } else {
    // What ALSA said as SDL looked at the cards is no reason of the open
    // (ALSA keeps most of it quiet itself, through a handler of its own
    // that a replaced one bypasses): the reason counts from here.
    alsaMessages.Attach();
    if (const char* name = SDL_GetCurrentAudioDriver()) driver = name;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(kOutputRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(kOutputChannels);
    wanted.samples = 1024;
    wanted.callback = &SdlSoundDevice::Callback;
    wanted.userdata = opening.get();
    SDL_AudioSpec obtained{};
    // Opened paused: it plays once the device has taken it.
    id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id != 0) {
      ++use.devices;
    } else {
      whyNot = reason();
      if (use.devices == 0) SDL_AudioQuit();
    }
  }
  std::lock_guard lock(opening->mutex);
  if (opening->left) {
    if (id != 0) {
      SDL_CloseAudioDevice(id);
      if (--use.devices == 0) SDL_AudioQuit();
    }
    return;
  }
  opening->done = true;
  opening->id = id;
  opening->driver = std::move(driver);
  opening->whyNot = std::move(whyNot);
  opening->answered.notify_all();
}

Result SdlSoundDevice::OpenOutput(std::string& whyNot) {
  if (mOpening != nullptr && mAnswerTaken) {
    // A finished opening that failed: a new one tries again.
    mOpener.join();
    mOpening.reset();
  }
  if (mOpening == nullptr) {
    // A game that is closing does not start SDL's sound only to leave it.
    if (host::os::CloseAsked()) {
      whyNot = "the game was asked to close before its sound opened";
      return Result::DSERR_NODRIVER;
    }
    auto opening = std::make_shared<Opening>();
    opening->mixer = SharedMixer();
    std::string refusal;
    mOpener = host::os::StartThreadOrSayWhyNot(
        mStart, [opening] { OpenOnThread(opening); }, refusal);
    if (!mOpener.joinable()) {
      whyNot = "the system refused the thread that opens SDL's sound: " + refusal;
      return Result::DSERR_NODRIVER;
    }
    mOpening = std::move(opening);
    mAnswerTaken = false;
  }
  // Waits for the answer until the limit, or until the game is asked to
  // close: the waits of the start add up, and the close has its own limit.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + mAnswerLimit;
  bool closing = false;
  bool answered = false;
  {
    std::unique_lock lock(mOpening->mutex);
    for (;;) {
      answered = mOpening->done;
      if (answered) break;
      closing = host::os::CloseAsked();
      const Clock::time_point now = Clock::now();
      if (closing || now >= end) break;
      mOpening->answered.wait_for(lock,
                                  std::min<Clock::duration>(end - now, host::os::kCloseAskedLook));
    }
  }
  if (!answered) {
    whyNot = NoAnswerWords(closing);
    return Result::DSERR_NODRIVER;
  }
  return TakeAnswer(whyNot);
}

SoundDevice::LateAnswer SdlSoundDevice::AnswerLate(std::string& words) {
  if (mOpening == nullptr || mAnswerTaken) return LateAnswer::kNone;
  {
    std::lock_guard lock(mOpening->mutex);
    if (!mOpening->done) return LateAnswer::kNone;
  }
  return Succeeded(TakeAnswer(words)) ? LateAnswer::kOpened : LateAnswer::kFailed;
}

Result SdlSoundDevice::TakeAnswer(std::string& words) {
  // The thread has answered: what it wrote stays as it is.
  mAnswerTaken = true;
  if (mOpening->id == 0) {
    words = mOpening->whyNot;
    return Result::DSERR_NODRIVER;
  }
  SDL_PauseAudioDevice(mOpening->id, 0);
  words = "SDL's sound driver \"" + mOpening->driver + "\"";
  return Result::DS_OK;
}

std::string SdlSoundDevice::NoAnswerWords(bool closing) const {
  // The driver SDL is trying, read while the opening thread is inside SDL:
  // SDL keeps the name of the driver it starts in one word, pointing at a
  // name that never goes away.
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string what = driver != nullptr ? "SDL's sound driver \"" + std::string(driver) + "\""
                                             : std::string("SDL's sound");
  if (closing) return what + " had not answered when the game was asked to close";
  return what + " did not answer within " + Duration(mAnswerLimit) +
         "; the sound joins the game if it answers later";
}

void SdlSoundDevice::Callback(void* opening, std::uint8_t* stream, int length) {
  auto* shared = static_cast<Opening*>(opening);
  const std::size_t frames = static_cast<std::size_t>(length) / (kOutputChannels * sizeof(std::int16_t));
  shared->mixer->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace host::audio
