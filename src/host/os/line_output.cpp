#include "host/os/line_output.h"

#include <unistd.h>

#include <cstring>

namespace host::os {
namespace {

// The C library hands the stream's buffered text here; all of it counts as
// taken, what the output dropped included, so the stream never sees an
// error.
ssize_t WriteThrough(void* cookie, const char* buffer, std::size_t size) {
  static_cast<LineOutput*>(cookie)->Write(buffer, size);
  return static_cast<ssize_t>(size);
}

// The outputs in the standard streams' place; they live as long as the
// process, since the C library writes what is left in them as it ends.
std::atomic<LineOutput*> gStandardOutput{nullptr};
std::atomic<LineOutput*> gStandardError{nullptr};

}  // namespace

// A pipe that says it takes a write takes PIPE_BUF bytes at once, so asking
// it first is enough. A terminal says so while it has room for a single
// byte and then waits for the rest of a longer write: it gets a description
// of its own, in non-blocking mode, which leaves the shared one as it is.
LineOutput::LineOutput(int fd)
    : mOutput(fd, isatty(fd) ? NonBlockingOutput::Opening::kAnew : NonBlockingOutput::Opening::kNever) {}

void LineOutput::Write(const char* text, std::size_t size) noexcept {
  while (size > 0) {
    const void* newline = std::memchr(text, '\n', size);
    const std::size_t line =
        newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1 : size;
    std::size_t done = 0;
    while (done < line) {
      const std::size_t took = mOutput.Write(text + done, line - done);
      if (took == 0) break;
      done += took;
    }
    if (done < line) mDropped.fetch_add(1);
    text += line;
    size -= line;
  }
}

std::FILE* LineOutput::Stream() {
  if (mStream != nullptr) return mStream;
  cookie_io_functions_t functions{};
  functions.write = WriteThrough;
  mStream = fopencookie(this, "w", functions);
  if (mStream != nullptr) std::setvbuf(mStream, nullptr, _IOLBF, BUFSIZ);
  return mStream;
}

void MakeStandardStreamsNeverWait() {
  if (gStandardOutput.load() != nullptr) return;
  auto* output = new LineOutput(STDOUT_FILENO);
  auto* error = new LineOutput(STDERR_FILENO);
  std::FILE* outputStream = output->Stream();
  std::FILE* errorStream = error->Stream();
  // Without memory for the streams the C library's stay (and may wait).
  if (outputStream == nullptr || errorStream == nullptr) {
    if (outputStream != nullptr) std::fclose(outputStream);
    if (errorStream != nullptr) std::fclose(errorStream);
    delete output;
    delete error;
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  stdout = outputStream;
  stderr = errorStream;
  gStandardOutput.store(output);
  gStandardError.store(error);
}

DroppedStandardLines StandardLinesDropped() {
  DroppedStandardLines dropped;
  if (const LineOutput* output = gStandardOutput.load()) dropped.output = output->DroppedLines();
  if (const LineOutput* error = gStandardError.load()) dropped.error = error->DroppedLines();
  return dropped;
}

}  // namespace host::os
