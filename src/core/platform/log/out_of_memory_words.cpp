#include "core/platform/log/out_of_memory_words.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

#include "core/platform/log/log.h"

namespace {

// Set once the end for want of memory has been said.
std::atomic<bool> gSaid{false};

}  // namespace

void SayOutOfMemoryEnd(const char* words) {
  if (!MarkOutOfMemoryEndSaid()) return;
  // Standard error takes the words as they are, which needs no memory
  // (where memory ran out, making a line of them may fail again); the log's
  // line takes some, and where it cannot be made the log's last line says
  // them instead. Said once either way, however the saying goes.
  [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, words, std::strlen(words));
  [[maybe_unused]] const ssize_t ended = write(STDERR_FILENO, "\n", 1);
  try {
    Log("%s", words);
  } catch (const std::bad_alloc&) {
    LogLastLine(words);
  }
}

bool MarkOutOfMemoryEndSaid() noexcept { return !gSaid.exchange(true); }
