#pragma once

#include <signal.h>

// Turns SIGTERM and SIGINT into close requests while it lives: the handler
// only notes the signal, and the game's loop takes the note and asks the
// game window to close, so the game shuts down as it does when the player
// closes the window. The previous handlers come back on destruction. One at
// a time per process.
class TCloseSignals {
 public:
  TCloseSignals();
  ~TCloseSignals();
  TCloseSignals(const TCloseSignals&) = delete;
  TCloseSignals& operator=(const TCloseSignals&) = delete;

  // True once for each time a signal arrived since the last call.
  bool TakeRequest();
  // True when a signal arrived that was not taken yet (the request stays).
  bool Pending() const;

 private:
  struct sigaction mPreviousTerminate {};
  struct sigaction mPreviousInterrupt {};
};
