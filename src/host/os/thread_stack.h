#pragma once

#include <cstddef>
#include <cstdint>

namespace host::os {

// The stack of the calling thread, for code that recurses as deep as the
// data it walks and must stop before the stack ends. Stacks grow downwards
// on every system the engine runs on.

// The most a stack is counted as holding: a main thread whose limit is
// "unlimited" (or larger than this) counts as having this much.
inline constexpr size_t kLargestCountedStack = size_t{64} << 20;

// Where the calling thread's stack lies: it may grow down to `low`; `high`
// is its top. Both 0 when the system does not say.
struct StackExtent {
  uintptr_t low = 0;
  uintptr_t high = 0;
  size_t Size() const { return high - low; }
};

// Asks the system where the calling thread's stack lies: a thread's is what
// it was made with; the main thread's reaches its limit (RLIMIT_STACK, as
// it is now) below the top, or the next mapping below when that is nearer.
// A stack larger than kLargestCountedStack counts as that much, its top
// kept. When the system cannot say, the stack is taken to reach half the
// limit below the caller's frame.
StackExtent AskThisThreadStack();

// The calling thread's stack as asked once for the thread (a thread's stack
// never moves), and the bytes it holds in all.
const StackExtent& ThisThreadStack();
size_t ThisThreadStackSize();

// How many bytes of the calling thread's stack lie below the caller's frame:
// what the calls made from here may still use (0 when past the end).
size_t StackLeft();

}  // namespace host::os
