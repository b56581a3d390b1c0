#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

namespace test_support {

// Room for the runtime's own small mappings (the sanitizers keep books in
// pages they map as they go) that a test leaves when it takes the memory
// away: far less than the room the sound decoder is given.
inline constexpr std::size_t kRuntimeRoomBytes = std::size_t{1} << 20;

// Limits the address space of this process to what it holds now and
// `moreBytes` more (RLIMIT_AS, from the kernel's own count); false when it
// cannot. Meant for a child of RunInAddressSpaceLimit.
inline bool LimitAddressSpaceGrowth(std::size_t moreBytes) {
  std::size_t heldKb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) heldKb = std::stoul(line.substr(7));
  rlimit limit{};
  if (heldKb == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = heldKb * 1024 + moreBytes;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Within a child of RunInAddressSpaceLimit, while the object lives: the
// address space may grow by at most `moreBytes` past what it holds as the
// object is made, far less than the runtime's room (the sanitizers may
// then fail: keep the work done meanwhile short). The limit before comes
// back when it goes.
class TightAddressSpace {
 public:
  explicit TightAddressSpace(std::size_t moreBytes) {
    getrlimit(RLIMIT_AS, &mBefore);
    if (!LimitAddressSpaceGrowth(moreBytes)) _exit(101);
  }
  ~TightAddressSpace() { setrlimit(RLIMIT_AS, &mBefore); }
  TightAddressSpace(const TightAddressSpace&) = delete;
  TightAddressSpace& operator=(const TightAddressSpace&) = delete;

 private:
  rlimit mBefore{};
};

// Less than a Lua state's first region of small blocks (16 KiB): no new
// state can be made.
inline constexpr std::size_t kLessThanALuaStateBytes = 8 * 1024;

// Runs `body` in a child process whose address space may grow by at most
// `moreBytes` past what it holds as the child starts (RLIMIT_AS): a machine
// whose memory runs out there, in every allocation that needs more of it.
// Answers the child's exit code (`body`'s answer; 100 for an exception that
// left it), or 128 plus the signal that ended it. The child ends without
// running the process's exit code (nothing of the parent's is flushed or
// destroyed twice).
inline int RunInAddressSpaceLimit(std::size_t moreBytes, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!LimitAddressSpaceGrowth(moreBytes)) _exit(101);
    int code = 100;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_support
