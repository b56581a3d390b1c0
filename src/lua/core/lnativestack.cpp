#include "lua/core/lnativestack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/os/thread_stack.h"

namespace lua {

namespace {

constexpr std::size_t kMinimumReserve = 256 * 1024;

// Where the reserve of the calling OS thread's stack begins and where its
// lower half begins; both 0 when the stack holds no more than the reserve.
struct ReserveBounds {
    std::uintptr_t reserve = 0;
    std::uintptr_t lowerHalf = 0;
};

ReserveBounds reserveOfThisThread() {
    ReserveBounds bounds;
    const host::os::StackExtent& stack = host::os::ThisThreadStack();
    const std::size_t size = stack.Size();
    const std::size_t reserve = std::max(kMinimumReserve, size / 8);
    if (reserve < size) {
        bounds.reserve = stack.low + reserve;
        bounds.lowerHalf = stack.low + reserve / 2;
    }
    return bounds;
}

}  // namespace

NativeStackRoom luaD_nativestackroom() {
    // The stack of an OS thread never moves: ask once per thread.
    thread_local const ReserveBounds bounds = reserveOfThisThread();
    std::uintptr_t frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (frame >= bounds.reserve) return NativeStackRoom::Ample;
    return frame >= bounds.lowerHalf ? NativeStackRoom::Short : NativeStackRoom::Exhausted;
}

}  // namespace lua
