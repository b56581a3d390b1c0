/*
 * Installs a terminate handler that sorts uncaught exceptions by type: std::bad_alloc gets a fixed
 * message and exit code 1, while the rest go to the handler that was set before, then to abort.
 */
#include "game/out_of_memory_end.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "core/platform/log/log.h"
#include "core/platform/log/out_of_memory_words.h"

namespace {

// Made ready beforehand: no memory is left to make it when it is needed.
constexpr char kLastWords[] =
    "The game ran out of memory where it could not stop in order: it ends now (saved progress "
    "is as last saved)";

std::terminate_handler gPrevious = nullptr;

bool EndsForLackOfMemory() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return false;
  // An exception_ptr does not show its type, so the exception is thrown again and caught by type.
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
  }
  return false;
}

[[noreturn]] void EndWithWords() {
  if (EndsForLackOfMemory()) {
    if (MarkOutOfMemoryEndSaid()) {
      LogLastLine(kLastWords);
      [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, kLastWords, sizeof kLastWords - 1);
      [[maybe_unused]] const ssize_t ended = write(STDERR_FILENO, "\n", 1);
    }
    // _exit runs no atexit handlers or static destructors, which could ask for memory again.
    _exit(1);
  }
  if (gPrevious != nullptr) gPrevious();
  std::abort();
}

}  // namespace

void InstallOutOfMemoryEnd() {
  const std::terminate_handler previous = std::set_terminate(EndWithWords);
  // A second install gets EndWithWords back; keeping it would make the handler call itself
  // endlessly.
  if (previous != EndWithWords) gPrevious = previous;
}
