#include "host/os/session_bus_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "host/os/close_asked.h"
#include "host/os/unique_fd.h"

namespace host::os {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = SessionBusProbe::Outcome;

// Where one entry of a bus address list connects: a local socket (a path or
// an abstract name), or a TCP port on this machine's loopback.
struct BusEndpoint {
  std::vector<sockaddr_storage> addresses;  // tried in turn
  std::vector<socklen_t> lengths;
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

// The value of `key` in an entry's "key=value,..." pairs, unescaped; nothing
// when the key is not there or its escape is broken.
std::optional<std::string> Value(std::string_view pairs, std::string_view key) {
  while (!pairs.empty()) {
    const std::size_t comma = pairs.find(',');
    const std::string_view pair = pairs.substr(0, comma);
    pairs = comma == std::string_view::npos ? std::string_view() : pairs.substr(comma + 1);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == key)
      return Unescape(pair.substr(equals + 1));
  }
  return std::nullopt;
}

void AddAddress(BusEndpoint& endpoint, const void* address, socklen_t length) {
  sockaddr_storage stored{};
  std::memcpy(&stored, address, length);
  endpoint.addresses.push_back(stored);
  endpoint.lengths.push_back(length);
}

// A socket path or abstract name ("unix:path=/run/user/1000/bus").
std::optional<BusEndpoint> UnixEndpoint(std::string_view pairs) {
  for (const std::string_view key : {"path", "abstract"}) {
    const std::optional<std::string> name = Value(pairs, key);
    if (!name) continue;
    const bool abstract = key == "abstract";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t room = sizeof address.sun_path - 1;
    // A name the system cannot take: the client fails at once too.
    if (name->empty() || name->size() > room) return BusEndpoint{};
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name->data(), name->size());
    BusEndpoint endpoint;
    AddAddress(endpoint, &address,
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name->size() + 1));
    return endpoint;
  }
  return std::nullopt;
}

// A TCP port on this machine ("tcp:host=localhost,port=4000"): the loopback
// alone, which is reached without the network and without asking a name
// service. Nothing for another host: the probe never dials out.
std::optional<BusEndpoint> LoopbackEndpoint(std::string_view pairs) {
  const std::optional<std::string> host = Value(pairs, "host");
  const std::optional<std::string> portText = Value(pairs, "port");
  const std::optional<std::string> family = Value(pairs, "family");
  if (!host || !portText || portText->empty() || portText->size() > 5 ||
      !std::all_of(portText->begin(), portText->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int port = std::atoi(portText->c_str());
  if (port <= 0 || port > 65535) return std::nullopt;
  const bool v4 = !family || *family == "ipv4";
  const bool v6 = !family || *family == "ipv6";
  BusEndpoint endpoint;
  sockaddr_in in4{};
  in4.sin_family = AF_INET;
  in4.sin_port = htons(static_cast<std::uint16_t>(port));
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(static_cast<std::uint16_t>(port));
  if (*host == "localhost") {
    in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in6.sin6_addr = in6addr_loopback;
    if (v4) AddAddress(endpoint, &in4, sizeof in4);
    if (v6) AddAddress(endpoint, &in6, sizeof in6);
  } else if (inet_pton(AF_INET, host->c_str(), &in4.sin_addr) == 1) {
    if ((ntohl(in4.sin_addr.s_addr) >> 24) != 127) return std::nullopt;
    AddAddress(endpoint, &in4, sizeof in4);
  } else if (inet_pton(AF_INET6, host->c_str(), &in6.sin6_addr) == 1) {
    if (!IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) return std::nullopt;
    AddAddress(endpoint, &in6, sizeof in6);
  } else {
    return std::nullopt;
  }
  return endpoint;
}

// The endpoint of one entry of an address list, when the probe may try it.
std::optional<BusEndpoint> EndpointOf(std::string_view entry) {
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view transport = entry.substr(0, colon);
  const std::string_view pairs = entry.substr(colon + 1);
  if (transport == "unix") return UnixEndpoint(pairs);
  if (transport == "tcp") return LoopbackEndpoint(pairs);
  return std::nullopt;
}

// How a step of the probe went.
enum class Step { kDone, kRefused, kClosed, kSilent, kCut };

// Waits until `fd` is ready for `events`, until `end` or a close request.
Step WaitFor(int fd, short events, Clock::time_point end) {
  for (;;) {
    if (CloseAsked()) return Step::kCut;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return Step::kSilent;
    pollfd ready{fd, events, 0};
    const int polled =
        poll(&ready, 1,
             static_cast<int>(std::min<std::chrono::milliseconds>(left, kCloseAskedLook).count()));
    if (polled < 0 && errno != EINTR) return Step::kClosed;  // nothing a client could wait on
    if (polled > 0) return Step::kDone;
  }
}

// Connects to one of the endpoint's addresses without waiting past `end`:
// kDone with `connection` made; kRefused when nothing listens there;
// kSilent when a connection is not taken in time (a local listener whose
// queue stays full, as nobody takes its connections, or a port that does
// not complete it).
Step Connect(const BusEndpoint& endpoint, Clock::time_point end, UniqueFd& connection) {
  for (std::size_t i = 0; i < endpoint.addresses.size(); ++i) {
    const auto* address = reinterpret_cast<const sockaddr*>(&endpoint.addresses[i]);
    for (;;) {
      connection.Reset(socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (!connection) break;
      if (connect(connection.Get(), address, endpoint.lengths[i]) == 0) return Step::kDone;
      if (errno == EINPROGRESS) {
        const Step connected = WaitFor(connection.Get(), POLLOUT, end);
        if (connected != Step::kDone) return connected;
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(connection.Get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
          return Step::kDone;
        break;
      }
      if (errno != EAGAIN) break;
      // A local listener's queue is full: a client waits until a place
      // frees, and so does the probe, in short steps.
      if (CloseAsked()) return Step::kCut;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return Step::kSilent;
      poll(nullptr, 0,
           static_cast<int>(std::min<std::chrono::milliseconds>(left, kCloseAskedLook).count()));
    }
  }
  connection.Reset();
  return Step::kRefused;
}

// Sends all of `bytes` by `end`.
Step Send(int fd, std::string_view bytes, Clock::time_point end) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN) return Step::kClosed;
    if (const Step ready = WaitFor(fd, POLLOUT, end); ready != Step::kDone) return ready;
  }
  return Step::kDone;
}

// Reads what the bus sends until `enough` says it has it, by `end`. A bus
// that sends more than a client takes for one answer is dropped by the
// client at once: kClosed.
template <typename Enough>
Step Receive(int fd, std::string& got, Clock::time_point end, Enough enough) {
  constexpr std::size_t kLongestAnswer = 16 * 1024;
  while (!enough(got)) {
    if (got.size() > kLongestAnswer) return Step::kClosed;
    char bytes[256];
    const ssize_t count = recv(fd, bytes, sizeof bytes, 0);
    if (count == 0) return Step::kClosed;
    if (count > 0) {
      got.append(bytes, static_cast<std::size_t>(count));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Step::kClosed;
    if (const Step ready = WaitFor(fd, POLLIN, end); ready != Step::kDone) return ready;
  }
  return Step::kDone;
}

void Append32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
}

// The call every client makes first once authenticated ("Hello", which the
// bus answers with the client's name), in the bus's little-endian wire form.
std::string HelloCall() {
  std::string fields;
  const auto field = [&fields](char code, char type, std::string_view value) {
    // Each field is a structure, aligned to 8 bytes (the fields start at
    // byte 16 of the message).
    while (fields.size() % 8 != 0) fields += '\0';
    fields += code;
    fields += '\1';
    fields += type;
    fields += '\0';
    Append32(fields, static_cast<std::uint32_t>(value.size()));
    fields += value;
    fields += '\0';
  };
  field(1, 'o', "/org/freedesktop/DBus");  // path
  field(6, 's', "org.freedesktop.DBus");   // destination
  field(2, 's', "org.freedesktop.DBus");   // interface
  field(3, 's', "Hello");                  // member
  std::string call = {'l', 1, 0, 1};       // little-endian, a method call, version 1
  Append32(call, 0);                       // no body
  Append32(call, 1);                       // serial
  Append32(call, static_cast<std::uint32_t>(fields.size()));
  call += fields;
  while (call.size() % 8 != 0) call += '\0';
  return call;
}

// Goes through the steps a client of the bus waits on as it connects, each
// answered at once by a bus that works: the first answer to authentication
// (a whole line), and once authenticated, the answer to Hello. kDone when
// the bus answered each step, or said no (the client then goes on or fails
// at once); kClosed when it closed the connection (the client fails at
// once); kSilent when a step had no answer by `end`.
Step Handshake(int fd, Clock::time_point end) {
  std::string uid;
  for (const char digit : std::to_string(getuid())) {
    static constexpr char kHex[] = "0123456789abcdef";
    uid += kHex[(digit >> 4) & 0xf];
    uid += kHex[digit & 0xf];
  }
  using namespace std::string_literals;
  if (const Step sent = Send(fd, "\0AUTH EXTERNAL "s + uid + "\r\n", end); sent != Step::kDone)
    return sent;
  std::string line;
  const Step answered = Receive(
      fd, line, end, [](const std::string& got) { return got.find("\r\n") != std::string::npos; });
  if (answered != Step::kDone) return answered;
  // Refused (REJECTED, ERROR): the client tries its other ways or gives up,
  // on a bus that answers.
  if (line.rfind("OK ", 0) != 0) return Step::kDone;
  if (const Step sent = Send(fd, "BEGIN\r\n"s + HelloCall(), end); sent != Step::kDone) return sent;
  std::string reply;
  return Receive(fd, reply, end, [](const std::string& got) { return !got.empty(); });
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

// An address as the words name it: whole, or its start and its length when
// it is longer than a line holds.
std::string Named(std::string_view entry) {
  constexpr std::size_t kLongestNamed = 256;
  if (entry.size() <= kLongestNamed) return std::string(entry);
  return std::string(entry.substr(0, kLongestNamed)) + "... (" + std::to_string(entry.size()) +
         " characters)";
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
    const std::optional<BusEndpoint> endpoint = EndpointOf(entry);
    // A client tries the addresses in turn until one takes its connection;
    // one the probe may not try leaves the rest to the client.
    if (!endpoint) return {Outcome::kNoBus, Named(entry)};
    UniqueFd connection;
    Step step = Connect(*endpoint, end, connection);
    if (step == Step::kRefused) continue;
    if (step == Step::kDone) step = Handshake(connection.Get(), end);
    switch (step) {
      case Step::kDone:
      case Step::kClosed: return {Outcome::kAnswered, Named(entry)};
      case Step::kSilent:
      case Step::kRefused: return {Outcome::kSilent, Named(entry)};
      case Step::kCut: return {Outcome::kCut, Named(entry)};
    }
  }
  return {};
}

}  // namespace host::os
