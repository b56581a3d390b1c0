#include "game/close_signals.h"

#include <atomic>

namespace {
// What a signal handler may touch: a lock-free flag.
std::atomic<bool> gCloseRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteCloseRequest(int) { gCloseRequested.store(true); }
}  // namespace

TCloseSignals::TCloseSignals() {
  gCloseRequested.store(false);
  struct sigaction action {};
  action.sa_handler = NoteCloseRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &mPreviousTerminate);
  sigaction(SIGINT, &action, &mPreviousInterrupt);
}

TCloseSignals::~TCloseSignals() {
  sigaction(SIGTERM, &mPreviousTerminate, nullptr);
  sigaction(SIGINT, &mPreviousInterrupt, nullptr);
}

bool TCloseSignals::TakeRequest() { return gCloseRequested.exchange(false); }

bool TCloseSignals::Pending() const { return gCloseRequested.load(); }
