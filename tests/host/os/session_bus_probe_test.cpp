#include "host/os/session_bus_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "host/os/unique_fd.h"
#include "support/scoped_env.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using Outcome = SessionBusProbe::Outcome;

// A bus that answers the start of the handshake as a bus daemon does, once.
class AnsweringBus {
 public:
  explicit AnsweringBus(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    mSocket.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (bind(mSocket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(mSocket.Get(), 4) != 0)
      return;
    mThread = std::thread([this] {
      UniqueFd client(accept(mSocket.Get(), nullptr, nullptr));
      char request[16];
      if (client && read(client.Get(), request, sizeof request) > 0) {
        static constexpr char kAnswer[] = "REJECTED EXTERNAL\r\n";
        [[maybe_unused]] const ssize_t sent = write(client.Get(), kAnswer, sizeof kAnswer - 1);
      }
    });
  }
  ~AnsweringBus() {
    if (mThread.joinable()) mThread.join();
  }
  AnsweringBus(const AnsweringBus&) = delete;
  AnsweringBus& operator=(const AnsweringBus&) = delete;

 private:
  UniqueFd mSocket;
  std::thread mThread;
};

// The address forms a client tries, against a bus that never answers, one
// that does, and places where nothing listens: the first address of the
// list that takes the connection is the one looked at.
TEST(SessionBusProbeTest, ABusThatTakesTheConnectionAndKeepsSilentIsTold) {
  test_support::TempFolder folder("bus");
  test_support::SilentServer silent(folder / "silent");
  ASSERT_TRUE(silent.IsListening());
  const std::string nowhere = "unix:path=" + (folder / "nothing");
  const struct {
    std::string address;  // the variable's value; empty: unset
    Outcome outcome;
    std::string tried;
  } cases[] = {
      {"unix:path=" + silent.Path(), Outcome::kSilent, "unix:path=" + silent.Path()},
      {nowhere + ";unix:path=" + silent.Path() + ",guid=0a", Outcome::kSilent,
       "unix:path=" + silent.Path() + ",guid=0a"},
      {"unix:path=" + folder.Path() + "/%73ilent", Outcome::kSilent,
       "unix:path=" + folder.Path() + "/%73ilent"},
      {nowhere, Outcome::kNoBus, ""},
      {"tcp:host=localhost,port=1;unix:path=" + silent.Path(), Outcome::kNoBus,
       "tcp:host=localhost,port=1"},
      {"unix:path=" + folder.Path() + "/%7", Outcome::kNoBus, "unix:path=" + folder.Path() + "/%7"},
      {"", Outcome::kNoBus, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
    const test_support::ScopedEnv bus(kSessionBusVariable,
                                      c.address.empty() ? std::nullopt : std::optional(c.address));
    const SessionBusProbe probe = ProbeSessionBus(std::chrono::milliseconds(100));
    EXPECT_EQ(probe.outcome, c.outcome);
    EXPECT_EQ(probe.address, c.tried);
  }
  {
    AnsweringBus answering(folder / "answering");
    const test_support::ScopedEnv bus(kSessionBusVariable, "unix:path=" + (folder / "answering"));
    EXPECT_EQ(ProbeSessionBus(std::chrono::seconds(20)).outcome, Outcome::kAnswered);
  }
  {
    // Without the variable, the bus in the user's runtime folder.
    test_support::SilentServer runtimeBus(folder / "bus");
    const test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
    const test_support::ScopedEnv bus(kSessionBusVariable, nullptr);
    EXPECT_EQ(ProbeSessionBus(std::chrono::milliseconds(100)).outcome, Outcome::kSilent);
  }
}

}  // namespace
}  // namespace host::os
