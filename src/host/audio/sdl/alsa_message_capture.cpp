#include "host/audio/sdl/alsa_message_capture.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace host::audio {
namespace {

// The library's name as the loader knows it once SDL has loaded it.
constexpr const char* kAlsaLibrary = "libasound.so.2";
// The hook: it takes a handler of ALSA's error-handler type (below); null
// puts ALSA's own printing back.
constexpr const char* kSetHandlerSymbol = "snd_lib_error_set_handler";

// What the capture keeps. Never destroyed: ALSA may call the handler from
// a thread that is still opening a device as the process ends.
struct Captured {
  std::mutex mutex;
  std::string first;
  // The thread whose messages count: the one that opens the device.
  // (What other threads of SDL's make ALSA say is kept off the terminal as
  // well, but says nothing of the device being opened.)
  std::thread::id thread;
};

Captured& Kept() {
  static auto* kept = new Captured;
  return *kept;
}

// ALSA's error-handler type: the source place, the error number (0 when the
// message has none) and the printf-style message. ALSA may call it from
// SDL's threads as well as the opening one.
void KeepAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int error,
                     const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Captured& kept = Kept();
  std::lock_guard lock(kept.mutex);
  if (!kept.first.empty() || std::this_thread::get_id() != kept.thread) return;
  kept.first = text;
  if (error != 0) kept.first += std::string(": ") + std::strerror(error > 0 ? error : -error);
}

}  // namespace

AlsaMessageCapture::AlsaMessageCapture() { Attach(); }

AlsaMessageCapture::~AlsaMessageCapture() {
  if (mSetHandler != nullptr) mSetHandler(nullptr);
  if (mLibrary != nullptr) dlclose(mLibrary);
}

void AlsaMessageCapture::Attach() {
  {
    Captured& kept = Kept();
    std::lock_guard lock(kept.mutex);
    kept.first.clear();
    kept.thread = std::this_thread::get_id();
  }
  if (mSetHandler != nullptr) return;
  // Only a library already in the process: the capture never loads ALSA.
  void* library = dlopen(kAlsaLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return;
  auto setHandler = reinterpret_cast<SetHandler>(dlsym(library, kSetHandlerSymbol));
  if (setHandler == nullptr) {
    dlclose(library);
    return;
  }
  setHandler(&KeepAlsaMessage);
  mLibrary = library;
  mSetHandler = setHandler;
}

std::string AlsaMessageCapture::First() const {
  Captured& kept = Kept();
  std::lock_guard lock(kept.mutex);
  return kept.first;
}

}  // namespace host::audio
