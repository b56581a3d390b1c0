#include "host/os/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/os/process_exit.h"

namespace host::os {
namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseAnswer[] = "ok\n";
constexpr int kAnswerTimeoutMs = 2000;

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
      access(runtime, W_OK | X_OK) == 0) {
    return runtime;
  }
  return "/tmp";
}

// A file-name-safe stem for the name: its readable characters, shortened,
// followed by a hash of the whole name so that long names stay distinct.
std::string FileStem(const std::string& name, bool sharedFolder) {
  std::string stem;
  for (const char c : name) {
    if (stem.size() == 48) break;
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.';
    stem += safe ? c : '_';
  }
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
  stem += suffix;
  // In a folder that every user shares, each user gets files of their own.
  if (sharedFolder) stem += "-u" + std::to_string(getuid());
  return stem;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Reads the text `expected` (without its NUL) from the connection, each piece
// within the answer time-out; false when something else or too little comes.
bool ReceiveText(int fd, const char* expected) {
  const std::size_t size = std::strlen(expected);
  char received[16] = {};
  if (size > sizeof received) return false;
  std::size_t got = 0;
  while (got < size && WaitReadable(fd, kAnswerTimeoutMs)) {
    const ssize_t n = read(fd, received + got, size - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == size && std::memcmp(received, expected, size) == 0;
}

}  // namespace

// Accepts connections on the instance socket and answers raise requests.
class SingleInstance::Listener {
 public:
  // Starts listening; a thread the system refuses leaves Listening false
  // and says why in `refusal`.
  Listener(UniqueFd socket, std::function<void()> onRaise, const ThreadStarter& start,
           std::string& refusal)
      : mSocket(std::move(socket)), mOnRaise(std::move(onRaise)) {
    MakePipe(mWakeRead, mWakeWrite);
    mThread = StartThreadOrSayWhyNot(
        start, [this] { Run(); }, refusal);
  }

  bool Listening() const { return mThread.joinable(); }

  // Stops the thread; the descriptors close with the members.
  ~Listener() {
    if (mWakeWrite) {
      const char stop = 1;
      [[maybe_unused]] ssize_t written = write(mWakeWrite.Get(), &stop, 1);
    }
    mStopping = true;
    if (mThread.joinable()) mThread.join();
  }

 private:
  void Run() {
    while (!mStopping) {
      const bool canWake = mWakeRead.IsValid();
      pollfd entries[2] = {{mSocket.Get(), POLLIN, 0}, {mWakeRead.Get(), POLLIN, 0}};
      const int ready = poll(entries, canWake ? 2 : 1, canWake ? -1 : 100);
      if (ready < 0 && errno != EINTR) return;
      if (entries[1].revents != 0) return;
      if ((entries[0].revents & POLLIN) == 0) continue;
      const UniqueFd client(accept4(mSocket.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) continue;
      Serve(client.Get());
    }
  }

  void Serve(int client) {
    if (!ReceiveText(client, kRaiseRequest)) return;
    if (mOnRaise) mOnRaise();
    [[maybe_unused]] ssize_t written = send(client, kRaiseAnswer, sizeof kRaiseAnswer - 1, MSG_NOSIGNAL);
  }

  UniqueFd mSocket;
  UniqueFd mWakeRead;  // the thread's stop signal
  UniqueFd mWakeWrite;
  std::function<void()> mOnRaise;
  std::atomic<bool> mStopping{false};
  std::thread mThread;
};

SingleInstance::SingleInstance(const std::string& name) {
  std::string folder = RuntimeFolder();
  std::string stem = FileStem(name, folder == "/tmp");
  if (folder.size() + stem.size() + 6 >= sizeof(sockaddr_un::sun_path)) {
    folder = "/tmp";
    stem = FileStem(name, true);
  }
  mLockPath = folder + "/" + stem + ".lock";
  mSocketPath = folder + "/" + stem + ".sock";
}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::Acquire(std::function<void()> onRaiseRequest, const ThreadStarter& start) {
  Release();
  mListenerRefusal.clear();
  UniqueFd lock(open(mLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // Without a lock file there is no way to tell: run as the first copy.
  if (!lock) return true;
  if (flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  mLockFd = std::move(lock);

  sockaddr_un address{};
  if (!FillAddress(mSocketPath, address)) return true;
  UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return true;
  // The lock makes this copy the owner: a socket file left by a copy that
  // crashed is stale.
  unlink(mSocketPath.c_str());
  if (bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.Get(), 4) != 0) {
    return true;
  }
  mListener = std::make_unique<Listener>(std::move(listener), std::move(onRaiseRequest), start,
                                         mListenerRefusal);
  if (!mListener->Listening()) {
    // Nobody answers on the socket: a later copy finds none and ends at once.
    mListener.reset();
    unlink(mSocketPath.c_str());
  }
  return true;
}

bool SingleInstance::RequestRaise() const {
  sockaddr_un address{};
  if (!FillAddress(mSocketPath, address)) return false;
  const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection) return false;
  const int fd = connection.Get();
  return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
         send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
             static_cast<ssize_t>(sizeof kRaiseRequest - 1) &&
         ReceiveText(fd, kRaiseAnswer);
}

void SingleInstance::Release() {
  if (mListener) {
    mListener.reset();
    unlink(mSocketPath.c_str());
  }
  if (mLockFd) {
    flock(mLockFd.Get(), LOCK_UN);
    mLockFd.Reset();
  }
}

bool SingleInstance::IsHeld() const { return mLockFd.IsValid(); }

void EnsureSingleInstance(SingleInstance& instance, std::function<void()> onRaiseRequest,
                          const ThreadStarter& start) {
  if (instance.Acquire(std::move(onRaiseRequest), start)) return;
  // Started from a terminal, the second copy says why nothing else happens.
  if (instance.RequestRaise())
    std::fprintf(stderr, "A copy of this program is already running (one runs at a time; "
                         "--multiple starts more): its window is brought to the front, and this "
                         "copy ends\n");
  else
    std::fprintf(stderr, "A copy of this program is already running (one runs at a time; "
                         "--multiple starts more), and did not answer the request to bring its "
                         "window to the front: this copy ends\n");
  std::fflush(stderr);
  ExitProcess(0);
}

}  // namespace host::os
