#include "host/os/session_bus_probe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "host/os/close_asked.h"
#include "host/os/unique_fd.h"
#include "support/scoped_env.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using Outcome = SessionBusProbe::Outcome;

// How a bus daemon answers a client, up to where it stops answering.
enum class Answers {
  kCloses,         // closes each connection as it takes it
  kOneByte,        // a byte of its answer to the authentication, then nothing
  kRejects,        // says no to the authentication, a whole line, then nothing
  kAuthenticates,  // says yes to the authentication, then never answers the first call
  kWorks,          // says yes, and answers the first call
};

// A bus that takes connections on a socket (a path, an abstract name, or a
// port of the loopback) and answers each as `answers` says.
class ScriptedBus {
 public:
  ScriptedBus(const sockaddr* address, socklen_t length, Answers answers) : mAnswers(answers) {
    mSocket.Reset(socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int yes = 1;
    setsockopt(mSocket.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(mSocket.Get(), address, length) != 0 || listen(mSocket.Get(), 8) != 0) {
      mSocket.Reset();
      return;
    }
    mThread = std::thread([this] { Serve(); });
  }
  static ScriptedBus AtPath(const std::string& path, Answers answers) {
    const sockaddr_un address = Local(path, false);
    return ScriptedBus(reinterpret_cast<const sockaddr*>(&address), sizeof address, answers);
  }
  ~ScriptedBus() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  ScriptedBus(ScriptedBus&& other) = delete;
  ScriptedBus& operator=(const ScriptedBus&) = delete;

  bool IsListening() const { return mSocket.IsValid(); }
  // The port of a loopback bus.
  int Port() const {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(mSocket.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
  }

  static sockaddr_un Local(const std::string& name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.c_str(), name.size());
    return address;
  }

 private:
  // Whether `fd` has something to read within a moment; false once stopped.
  bool Readable(int fd) {
    while (!mStop) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, 20) > 0) return true;
    }
    return false;
  }
  void Serve() {
    UniqueFd client;
    while (!mStop) {
      if (!Readable(mSocket.Get())) return;
      client.Reset(accept(mSocket.Get(), nullptr, nullptr));
      if (mAnswers == Answers::kCloses) {
        client.Reset();
        continue;
      }
      char request[512];
      if (!Readable(client.Get()) || read(client.Get(), request, sizeof request) <= 0) continue;
      const char* answer = "";
      switch (mAnswers) {
        case Answers::kCloses: break;
        case Answers::kOneByte: answer = "O"; break;
        case Answers::kRejects: answer = "REJECTED EXTERNAL\r\n"; break;
        case Answers::kAuthenticates:
        case Answers::kWorks: answer = "OK 0123456789abcdef0123456789abcdef\r\n"; break;
      }
      Write(client.Get(), answer);
      if (mAnswers == Answers::kWorks) {
        // BEGIN and the call, then the answer's first bytes.
        if (Readable(client.Get()) && read(client.Get(), request, sizeof request) > 0)
          Write(client.Get(), "l\2\1\1");
      }
      // Then nothing, until the bus goes.
      while (Readable(client.Get())) {
        if (read(client.Get(), request, sizeof request) <= 0) break;
      }
    }
  }
  static void Write(int fd, const char* text) {
    [[maybe_unused]] const ssize_t sent = write(fd, text, std::strlen(text));
  }

  Answers mAnswers;
  UniqueFd mSocket;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

// What the probe finds for the ways a bus, or its address, can be: it takes
// no longer than its limit, dials nothing beyond this machine, and a bus
// that would hold a client at any step of its handshake is told as silent.
// The first address of the list that takes the connection is the one
// looked at, as a client does.
TEST(SessionBusProbeTest, EachStepABusCanStopAnsweringAtIsToldAndOnlyLocalAddressesAreDialled) {
  test_support::TempFolder folder("bus");
  test_support::SilentServer silent(folder / "silent");
  ASSERT_TRUE(silent.IsListening());
  ScriptedBus closes = ScriptedBus::AtPath(folder / "closes", Answers::kCloses);
  ScriptedBus oneByte = ScriptedBus::AtPath(folder / "byte", Answers::kOneByte);
  ScriptedBus rejects = ScriptedBus::AtPath(folder / "rejects", Answers::kRejects);
  ScriptedBus authenticates = ScriptedBus::AtPath(folder / "auth", Answers::kAuthenticates);
  ScriptedBus works = ScriptedBus::AtPath(folder / "works", Answers::kWorks);
  const std::string abstractName = "hadex-probe-" + std::to_string(getpid());
  const sockaddr_un abstractAddress = ScriptedBus::Local(abstractName, true);
  ScriptedBus abstractBus(
      reinterpret_cast<const sockaddr*>(&abstractAddress),
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size()),
      Answers::kOneByte);
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ScriptedBus tcpBus(reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback,
                     Answers::kAuthenticates);
  for (const ScriptedBus* bus :
       {&closes, &oneByte, &rejects, &authenticates, &works, &abstractBus, &tcpBus})
    ASSERT_TRUE(bus->IsListening());
  const std::string tcp = "tcp:host=localhost,port=" + std::to_string(tcpBus.Port());
  const std::string regularFile = folder / "file";
  std::ofstream(regularFile) << "not a socket";
  const std::string nowhere = "unix:path=" + (folder / "nothing");
  const std::string silentBus = "unix:path=" + silent.Path();
  const std::string megabyte(1 << 20, 'a');
  const struct {
    std::string address;  // the variable's value; empty: unset
    Outcome outcome;
    std::string tried;
  } cases[] = {
      {silentBus, Outcome::kSilent, silentBus},
      {nowhere + ";" + silentBus + ",guid=0a", Outcome::kSilent, silentBus + ",guid=0a"},
      {"unix:path=" + folder.Path() + "/%73ilent", Outcome::kSilent,
       "unix:path=" + folder.Path() + "/%73ilent"},
      {"unix:path=" + (folder / "byte"), Outcome::kSilent, "unix:path=" + (folder / "byte")},
      {"unix:abstract=" + abstractName, Outcome::kSilent, "unix:abstract=" + abstractName},
      {"unix:path=" + (folder / "auth"), Outcome::kSilent, "unix:path=" + (folder / "auth")},
      {tcp, Outcome::kSilent, tcp},
      // A port of the loopback where nothing listens fails a client at once.
      {"tcp:host=127.0.0.1,port=1;" + silentBus, Outcome::kSilent, silentBus},
      {"unix:path=" + (folder / "closes"), Outcome::kAnswered, "unix:path=" + (folder / "closes")},
      {"unix:path=" + (folder / "rejects"), Outcome::kAnswered,
       "unix:path=" + (folder / "rejects")},
      {"unix:path=" + (folder / "works"), Outcome::kAnswered, "unix:path=" + (folder / "works")},
      {"unix:path=" + regularFile, Outcome::kNoBus, ""},
      {nowhere, Outcome::kNoBus, ""},
      // Another machine is never dialled, nor a name looked up: it is the
      // client's, and so are the addresses after it.
      {"tcp:host=192.0.2.1,port=9;" + silentBus, Outcome::kNoBus, "tcp:host=192.0.2.1,port=9"},
      {"tcp:host=bus.example,port=9", Outcome::kNoBus, "tcp:host=bus.example,port=9"},
      {"unixexec:path=/bin/true;" + silentBus, Outcome::kNoBus, "unixexec:path=/bin/true"},
      {"unix:path=" + folder.Path() + "/%7", Outcome::kNoBus, "unix:path=" + folder.Path() + "/%7"},
      {"unix:path=/" + megabyte + ";" + silentBus, Outcome::kSilent, silentBus},
      {megabyte, Outcome::kNoBus, std::string(megabyte, 0, 256) + "... (1048576 characters)"},
      {"", Outcome::kNoBus, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.substr(0, 200));
    const test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
    const test_support::ScopedEnv bus(kSessionBusVariable,
                                      c.address.empty() ? std::nullopt : std::optional(c.address));
    // A bus that answers does so at once; the others take the whole limit.
    const SessionBusProbe probe =
        ProbeSessionBus(c.outcome == Outcome::kAnswered ? std::chrono::milliseconds(20000)
                                                        : std::chrono::milliseconds(150));
    EXPECT_EQ(probe.outcome, c.outcome);
    EXPECT_EQ(probe.address, c.tried);
  }
  {
    // Without the variable, the bus in the user's runtime folder.
    test_support::SilentServer runtimeBus(folder / "bus");
    const test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
    const test_support::ScopedEnv bus(kSessionBusVariable, nullptr);
    EXPECT_EQ(ProbeSessionBus(std::chrono::milliseconds(100)).outcome, Outcome::kSilent);
  }
}

// A close asked for while the probe waits ends the wait: the limit is long
// enough here that only the request can end it.
TEST(SessionBusProbeTest, ACloseRequestEndsTheWaitForASilentBus) {
  test_support::TempFolder folder("bus-cut");
  test_support::SilentServer silent(folder / "silent");
  ASSERT_TRUE(silent.IsListening());
  const test_support::ScopedEnv bus(kSessionBusVariable, "unix:path=" + silent.Path());
  struct Forget {
    ~Forget() { ForgetCloseAsked(); }
  } forget;
  std::thread asker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    NoteCloseAsked();
  });
  const SessionBusProbe probe = ProbeSessionBus(std::chrono::minutes(10));
  asker.join();
  EXPECT_EQ(probe.outcome, Outcome::kCut);
}

}  // namespace
}  // namespace host::os
