#include "host/os/url.h"

#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "host/os/path_case.h"

extern char** environ;

namespace host::os {
namespace {

// The started programs that no thread waits for: each call collects those
// that have ended, so that they do not stay behind as zombies.
std::mutex gUncollectedMutex;
std::vector<pid_t> gUncollected;

void CollectEndedPrograms() {
  std::lock_guard lock(gUncollectedMutex);
  std::erase_if(gUncollected, [](pid_t child) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return ended != 0;  // collected, or no longer a child of ours
  });
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  const std::string lower = AsciiLower(address.substr(0, 8));
  const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!web) return false;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool OpenUrl(const std::string& address, const std::string& program, const ThreadStarter& start,
             std::string* reaperRefusal) {
  CollectEndedPrograms();
  if (!IsWebAddress(address)) return false;
  std::string command = program.empty() ? std::string(kDefaultUrlLauncher) : program;
  std::vector<char*> arguments = {command.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, command.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) return false;
  // Collect the child when it ends so that it leaves no zombie behind.
  std::string refusal;
  std::thread reaper = StartThreadOrSayWhyNot(
      start,
      [child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
      },
      refusal);
  if (reaper.joinable()) {
    reaper.detach();
  } else {
    std::lock_guard lock(gUncollectedMutex);
    gUncollected.push_back(child);
    if (reaperRefusal != nullptr) *reaperRefusal = refusal;
  }
  return true;
}

}  // namespace host::os
