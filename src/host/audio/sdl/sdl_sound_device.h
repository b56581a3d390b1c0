#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "host/audio/sound_device.h"
#include "host/os/thread_starter.h"

namespace host::audio {

// A device that feeds SDL2's audio callback from the mixer, asking SDL for
// 44100 Hz 16-bit stereo (SDL converts if the hardware wants otherwise).
// Works with every SDL audio driver, "dummy" and "disk" included, which
// SDL_AUDIODRIVER selects.
//
// SDL's drivers may wait without end as they open (a sound server that
// takes the connection and never answers): a thread of the device's own
// opens the output, and Open waits for it at most `answerLimit`, and no
// longer than until the game is asked to close (host/os/close_asked.h). A device
// that did not answer by then fails to open, and the thread goes on: an
// output that opens later is taken through TakeLateAnswer. A device that
// goes while its thread is still inside SDL leaves the thread behind, and
// the thread closes what it opens: the device's destruction never waits
// on SDL's drivers.
class SdlSoundDevice : public SoundDevice {
 public:
  // How long Open waits for SDL's driver to answer.
  static constexpr std::chrono::milliseconds kAnswerLimit = kDeviceAnswerLimit;

  // The opening thread starts through `start` (std::thread's when empty).
  explicit SdlSoundDevice(std::chrono::milliseconds answerLimit = kAnswerLimit,
                          host::os::ThreadStarter start = {});
  // Closes the SDL device (the callback has returned when this ends), or
  // leaves an opening still under way to close what it opens.
  ~SdlSoundDevice() override;
  DeviceKind Kind() const override { return DeviceKind::Sdl; }

 protected:
  // DSERR_NODRIVER when SDL's audio cannot start or no device opens, with
  // SDL's reason and the first word of the system's sound library; also
  // when SDL's driver did not answer in time (named in `whyNot`), or the
  // system refused the opening thread.
  Result OpenOutput(std::string& whyNot) override;
  LateAnswer AnswerLate(std::string& words) override;

 private:
  struct Opening;

  static void OpenOnThread(const std::shared_ptr<Opening>& opening);
  static void Callback(void* opening, std::uint8_t* stream, int length);
  // Takes the finished opening's outcome: DS_OK with the output playing
  // and `words` naming the driver, or the failure with its reason.
  Result TakeAnswer(std::string& words);
  // The words for an opening that has not answered in time, or by the
  // moment the game was asked to close (`closing`).
  std::string NoAnswerWords(bool closing) const;

  std::chrono::milliseconds mAnswerLimit;
  host::os::ThreadStarter mStart;
  // Shared with the opening thread; null before the first Open.
  std::shared_ptr<Opening> mOpening;
  std::thread mOpener;
  // Whether the current opening's outcome was taken (an output that opened
  // late, or a failure, is told once).
  bool mAnswerTaken = false;
};

}  // namespace host::audio
