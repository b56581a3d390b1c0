#pragma once

#include <cstddef>
#include <functional>

// Runs `body` on a thread of its own whose stack holds `bytes` (a page
// multiple) and waits for it. The stack is filled with a pattern first, so
// that afterwards the deepest byte `body` changed tells how much of it was
// used: answered in bytes. A body that runs off the end of the stack ends
// the test program, as it would end the game.
size_t RunOnStack(size_t bytes, const std::function<void()>& body);
