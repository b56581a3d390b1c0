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
    // No bus the probe can try: none named, one that is no local socket,
    // or nothing listening there (a client fails at once).
    kNoBus,
    // The bus answered the start of the handshake, or closed the
    // connection: a client is not held.
    kAnswered,
    // The bus took the connection and did not answer within the limit.
    kSilent,
  };
  Outcome outcome = Outcome::kNoBus;
  // The address tried, as the environment gives it
  // ("unix:path=/run/user/1000/bus").
  std::string address;
};

// Connects to the session bus as its clients do (the first address of
// DBUS_SESSION_BUS_ADDRESS's list that takes a connection; without the
// variable, $XDG_RUNTIME_DIR/bus) and starts the handshake, waiting at most
// `limit` for the first word of the answer. Local sockets alone (paths and
// abstract names) are tried: other transports give kNoBus.
SessionBusProbe ProbeSessionBus(std::chrono::milliseconds limit);

}  // namespace host::os
