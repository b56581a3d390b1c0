#pragma once

#include <string>

namespace host::audio {

// While it lives, the messages that ALSA (the system's sound library under
// SDL's audio) would print on standard error are kept instead, so that a
// machine without a sound card fills no terminal with the library's lines;
// the first one kept is part of the device's reason. ALSA offers a hook for
// this, reached through the loader: nothing needs ALSA's headers or library
// at build time, and where ALSA is not loaded nothing happens. One at a time
// per process.
class AlsaMessageCapture {
 public:
  AlsaMessageCapture();
  // ALSA prints its messages again.
  ~AlsaMessageCapture();
  AlsaMessageCapture(const AlsaMessageCapture&) = delete;
  AlsaMessageCapture& operator=(const AlsaMessageCapture&) = delete;

  // From here on: takes the messages if ALSA was loaded since (SDL may load
  // it only as its audio starts), and the first message counts from now.
  void Attach();
  // Whether ALSA's messages are being kept.
  bool Attached() const { return mSetHandler != nullptr; }
  // The first message of the thread that made the capture (without ALSA's
  // source place), empty when none.
  std::string First() const;

 private:
  // ALSA's handler type and its hook's.
  using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                const char* format, ...);
  using SetHandler = int (*)(ErrorHandler);
  // The library, held while its messages are taken.
  void* mLibrary = nullptr;
  SetHandler mSetHandler = nullptr;
};

}  // namespace host::audio
