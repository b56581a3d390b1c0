#include "lua/core/lnativestack.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lua {

namespace {

constexpr std::size_t kMinimumReserve = 256 * 1024;

// Where the reserve of the calling OS thread's stack begins and where its
// lower half begins; both 0 when the thread's stack cannot be asked for.
struct ReserveBounds {
    std::uintptr_t reserve = 0;
    std::uintptr_t lowerHalf = 0;
};

ReserveBounds reserveOfThisThread() {
    ReserveBounds bounds;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
        std::size_t reserve = std::max(kMinimumReserve, size / 8);
        if (reserve < size) {
            bounds.reserve = reinterpret_cast<std::uintptr_t>(base) + reserve;
            bounds.lowerHalf = reinterpret_cast<std::uintptr_t>(base) + reserve / 2;
        }
    }
    pthread_attr_destroy(&attr);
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
