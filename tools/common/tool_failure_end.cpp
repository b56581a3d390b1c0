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

// The system's reason (an errno value) of the last write that standard
// output refused, 0 while none did. The reason is kept from the write
// itself: the failure may have been met long before it is named (by a
// script's own flush, which took errno's word for itself), when nothing
// is left to write and errno says nothing.
std::atomic<int> gOutputError{0};

// Standard output's writes, through the C library's buffer: each block
// written whole, or the reason of the write that failed kept (errno keeps
// it too, for the caller that asked).
ssize_t WriteStandardOutput(void*, const char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(STDOUT_FILENO, buffer + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      gOutputError = errno;
      return static_cast<ssize_t>(done);
    }
    done += static_cast<std::size_t>(wrote);
  }
  return static_cast<ssize_t>(size);
}

// Standard output's seeks, as the descriptor's own (an output redirected
// into a file may be sought in as before).
int SeekStandardOutput(void*, off64_t* position, int whence) {
  const off64_t at = lseek64(STDOUT_FILENO, *position, whence);
  if (at < 0) return -1;
  *position = at;
  return 0;
}

// Puts a stream that keeps the reason of a refused write in standard
// output's place, buffered as the C library buffers that output (by line
// on a terminal, by block otherwise). Without memory for it the library's
// own stream stays, and the words fall back on errno.
void KeepStandardOutputReasons() {
  cookie_io_functions_t functions{};
  functions.write = WriteStandardOutput;
  functions.seek = SeekStandardOutput;
  std::FILE* stream = fopencookie(nullptr, "w", functions);
  if (stream == nullptr) return;
  std::setvbuf(stream, nullptr, isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF, BUFSIZ);
  std::fflush(stdout);
  stdout = stream;
}

// Ends the program with 1 when what it printed could not all be written.
void EndUnlessOutputWritten() {
  if (!FlushStandardOutput()) _exit(1);
}

}  // namespace

void Install(std::string_view programName) {
  host::os::PrepareProcess();
  static bool outputKept = false;
  if (!outputKept) {
    outputKept = true;
    KeepStandardOutputReasons();
  }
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
  const int kept = gOutputError.load();
  const char* reason = error != 0  ? std::strerror(error)
                       : kept != 0 ? std::strerror(kept)
                                   : "a write to it failed";
  SayLine("standard output: ", reason);
  return false;
}

bool MemoryRanOut() { return gMemoryRanOut.load(); }

}  // namespace tool_failure_end
