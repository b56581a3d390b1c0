#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/os/unique_fd.h"

namespace test_support {

// A local server that takes every connection and never answers, as a hung
// daemon (a sound server, a session bus) does: a UNIX stream socket at
// `path` that listens, whose connections the system completes and nobody
// reads or writes. The connections waiting on it are reset when the object
// goes (Close), as when the daemon is killed.
class SilentServer {
 public:
  explicit SilentServer(std::string path) : mPath(std::move(path)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (mPath.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, mPath.c_str(), mPath.size() + 1);
    unlink(mPath.c_str());
    mSocket.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!mSocket.IsValid() ||
        bind(mSocket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(mSocket.Get(), 64) != 0)
      mSocket.Reset();
  }
  ~SilentServer() { Close(); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool IsListening() const { return mSocket.IsValid(); }
  const std::string& Path() const { return mPath; }
  // Stops listening: the connections that wait are reset.
  void Close() {
    if (!mSocket.IsValid()) return;
    mSocket.Reset();
    unlink(mPath.c_str());
  }

 private:
  std::string mPath;
  host::os::UniqueFd mSocket;
};

}  // namespace test_support
