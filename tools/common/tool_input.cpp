/*
 * Reads an input block by block until the end, so that a pipe or device of unknown length works
 * like a file; on failure the caller gets false and an empty string.
 */
#include "tool_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/os/unique_fd.h"
#include "tool_output.h"

namespace tool_input {

bool ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  host::os::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    tool_output::SayFailure(path, std::strerror(errno));
    return false;
  }
  char chunk[16384];
  for (;;) {
    const ssize_t got = read(file.Get(), chunk, sizeof chunk);
    // A read of zero bytes marks the end, so an empty file succeeds.
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      // (a folder opens, and says what it is when read)
      tool_output::SayFailure(path, std::strerror(errno));
      bytes.clear();
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace tool_input
