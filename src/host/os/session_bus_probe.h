#pragma once

#include <chrono>
#include <string>

namespace host::os {

// The environment variable that names the desktop's session bus (D-Bus),
// and the address that makes this process's clients of the bus fail at once
// (the client library knows no such transport), for a run that leaves the
// bus out.
inline constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
inline constexpr const char* kNoSessionBusAddress = "disabled:";

// What a bounded look at the session bus found. Libraries (SDL's video
// among them) connect to the bus and wait without limit for its answer: a
// bus whose daemon hangs, taking connections and never answering, would
// hold them for good.
struct SessionBusProbe {
  enum class Outcome {
    // No bus the probe can try: none named, one that is neither a local
    // socket nor a port on the loopback, or nothing listening there (a
    // client fails at once).
    kNoBus,
    // The bus answered each step of the handshake, or closed the
    // connection: a client is not held.
    kAnswered,
    // The bus took the connection (or kept it waiting) and did not answer
    // a step within the limit.
    kSilent,
    // The game was asked to close before the bus answered.
    kCut,
  };
  Outcome outcome = Outcome::kNoBus;
  // The address tried, as the environment gives it
  // ("unix:path=/run/user/1000/bus"); its first 256 characters and its
  // length when it is longer.
  std::string address;
};

// Connects to the session bus as its clients do (the first address of
// DBUS_SESSION_BUS_ADDRESS's list that takes a connection; without the
// variable, $XDG_RUNTIME_DIR/bus) and goes through the steps of the
// handshake a client waits on (the answer to its authentication, a whole
// line, and then to its first call), all within `limit`, and no longer than
// until the game is asked to close (host/os/close_asked.h). Local sockets
// (paths and abstract names) and TCP ports on the loopback are tried;
// another transport or host is never dialled, and it and the addresses
// after it are left to the client (kNoBus).
SessionBusProbe ProbeSessionBus(std::chrono::milliseconds limit);

}  // namespace host::os
