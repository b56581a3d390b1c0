/*
 * Keeps a close request in one process-wide flag that waits can poll.
 */
#include "host/os/close_asked.h"

#include <atomic>

namespace host::os {
namespace {

std::atomic<bool> gCloseAsked{false};
// A lock could deadlock a handler that interrupts its holder.
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

bool CloseAsked() { return gCloseAsked.load(); }

void NoteCloseAsked() { gCloseAsked.store(true); }

void ForgetCloseAsked() { gCloseAsked.store(false); }

}  // namespace host::os
