#include "tool_failure_end.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "host/os/process_setup.h"

namespace tool_failure_end {
namespace {

// The program's name, and its words for memory that ran out, kept where
// no allocation is needed to make or say them (memory may run out before
// the program's first line).
char gName[64] = "tool";
char gOutOfMemoryWords[256] = "tool: not enough memory\n";

// Set once an allocation of the program's has failed: an exception that
// cannot be made for want of memory ends the program with no exception
// in hand, and this tells why.
std::atomic<bool> gMemoryRanOut{false};

// Writes the text to standard error without the memory it may lack.
void SayRaw(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t wrote = write(STDERR_FILENO, text, length);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += wrote;
    length -= static_cast<std::size_t>(wrote);
  }
}

// Says "<name>: <what><more>" on a line.
void SayLine(const char* what, const char* more = "") {
  SayRaw(gName, std::strlen(gName));
  SayRaw(": ", 2);
  SayRaw(what, std::strlen(what));
  SayRaw(more, std::strlen(more));
  SayRaw("\n", 1);
}

// Operator new calls this when the memory it asks for cannot be had; the
// failure then goes on as usual, as std::bad_alloc.
void NoteMemoryRanOut() {
  gMemoryRanOut = true;
  throw std::bad_alloc();
}

[[noreturn]] void EndWithWords() {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    if (gMemoryRanOut) {
      SayRaw(gOutOfMemoryWords, std::strlen(gOutOfMemoryWords));
    } else {
      SayLine("ended on an internal error");
    }
    _exit(1);
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    SayRaw(gOutOfMemoryWords, std::strlen(gOutOfMemoryWords));
  } catch (const std::exception& failure) {
    SayLine(failure.what());
  } catch (...) {
    SayLine("ended on an exception of unknown kind");
  }
  _exit(1);
}

// Set once standard output was found not to take what was printed (and
// that was said).
bool gOutputFailed = false;

// Ends the program with 1 when what it printed could not all be written.
void EndUnlessOutputWritten() {
  if (!FlushStandardOutput()) _exit(1);
}

}  // namespace

void Install(std::string_view programName) {
  host::os::PrepareProcess();
  std::snprintf(gName, sizeof gName, "%.*s", static_cast<int>(programName.size()), programName.data());
  std::snprintf(gOutOfMemoryWords, sizeof gOutOfMemoryWords,
                "%s: not enough memory; the outputs not yet written are left as they were\n", gName);
  std::set_new_handler(NoteMemoryRanOut);
  std::set_terminate(EndWithWords);
  static bool flushAtExit = false;
  if (!flushAtExit) flushAtExit = std::atexit(EndUnlessOutputWritten) == 0;
}

bool FlushStandardOutput() {
  if (gOutputFailed) return false;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && std::ferror(stdout) == 0) return true;
  gOutputFailed = true;
  const char* reason = error != 0 ? std::strerror(error) : "a write to it failed";
  SayLine("standard output: ", reason);
  return false;
}

bool MemoryRanOut() { return gMemoryRanOut.load(); }

}  // namespace tool_failure_end
