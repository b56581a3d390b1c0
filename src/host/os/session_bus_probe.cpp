#include "host/os/session_bus_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/os/unique_fd.h"

namespace host::os {
namespace {

using Clock = std::chrono::steady_clock;

// A local socket a bus address names: a path, or an abstract name.
struct LocalSocket {
  bool abstract = false;
  std::string name;
};

int AddressHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value of a bus address with its %XX escapes undone; nothing when an
// escape is broken.
std::optional<std::string> Unescape(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      text += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = AddressHexDigit(value[i + 1]);
    const int low = AddressHexDigit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return text;
}

// The local socket of one entry of an address list ("unix:path=/x,guid=y"),
// when it names one.
std::optional<LocalSocket> LocalSocketOf(std::string_view entry) {
  constexpr std::string_view kUnix = "unix:";
  if (entry.substr(0, kUnix.size()) != kUnix) return std::nullopt;
  std::string_view pairs = entry.substr(kUnix.size());
  while (!pairs.empty()) {
    const std::size_t comma = pairs.find(',');
    const std::string_view pair = pairs.substr(0, comma);
    pairs = comma == std::string_view::npos ? std::string_view() : pairs.substr(comma + 1);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = pair.substr(0, equals);
    if (key != "path" && key != "abstract") continue;
    const std::optional<std::string> name = Unescape(pair.substr(equals + 1));
    if (!name || name->empty()) return std::nullopt;
    return LocalSocket{key == "abstract", *name};
  }
  return std::nullopt;
}

// How a connection to a local socket went.
enum class Connection { kRefused, kTaken, kWaiting };

// Connects without waiting: kTaken with `socket` connected, kWaiting when
// the server's queue of connections is full (nobody takes them: a client
// would wait), kRefused when nothing listens there.
Connection Connect(const LocalSocket& local, UniqueFd& socketFd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t room = sizeof address.sun_path - (local.abstract ? 1 : 0);
  if (local.name.size() > room) return Connection::kRefused;
  char* at = address.sun_path + (local.abstract ? 1 : 0);
  std::memcpy(at, local.name.data(), local.name.size());
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (local.abstract ? 1 : 0) +
                             local.name.size() + (local.abstract ? 0 : 1));
  socketFd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socketFd) return Connection::kRefused;
  if (connect(socketFd.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0)
    return Connection::kTaken;
  return errno == EAGAIN ? Connection::kWaiting : Connection::kRefused;
}

// Whether the bus says anything (or closes) within `end` after the start
// of the handshake: a zero byte, then the request for the ways to
// authenticate, which a bus answers at once.
bool AnswersBy(int socketFd, Clock::time_point end) {
  static constexpr char kStart[] = "\0AUTH\r\n";
  if (send(socketFd, kStart, sizeof kStart - 1, MSG_NOSIGNAL) < 0) return errno != EAGAIN;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{socketFd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return polled < 0;  // an error of the poll itself holds nobody
    char byte;
    const ssize_t got = recv(socketFd, &byte, 1, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return true;  // a word, the end of the connection, or an error
  }
}

// The addresses the bus's clients try, in order.
std::string SessionBusAddresses() {
  if (const char* named = std::getenv(kSessionBusVariable); named != nullptr && *named != '\0')
    return named;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const std::string path = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  return "unix:path=" + path;
}

}  // namespace

SessionBusProbe ProbeSessionBus(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  const std::string addresses = SessionBusAddresses();
  std::string_view rest = addresses;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view entry = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    const std::optional<LocalSocket> local = LocalSocketOf(entry);
    // A client tries the addresses in turn until one takes its connection;
    // one the probe cannot try leaves the rest to the client.
    if (!local) return {SessionBusProbe::Outcome::kNoBus, std::string(entry)};
    UniqueFd connection;
    switch (Connect(*local, connection)) {
      case Connection::kRefused: continue;
      case Connection::kWaiting: return {SessionBusProbe::Outcome::kSilent, std::string(entry)};
      case Connection::kTaken:
        return {AnswersBy(connection.Get(), end) ? SessionBusProbe::Outcome::kAnswered
                                                 : SessionBusProbe::Outcome::kSilent,
                std::string(entry)};
    }
  }
  return {};
}

}  // namespace host::os
