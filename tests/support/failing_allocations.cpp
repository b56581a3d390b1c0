/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * can be told to refuse. Every replaced new goes through Allocate, which asks Fails whether the
 * armed mode refuses this request and counts the refusals. Arming and stopping just write atomics
 * shared by all threads, so a mode set on one thread governs allocations on the others.
 */
#include "support/failing_allocations.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace test_support {
namespace {

enum class Mode : int { kOff, kFromSize, kOtherThreads };

std::atomic<Mode> gMode{Mode::kOff};
std::atomic<std::size_t> gFromBytes{0};
std::atomic<pthread_t> gArmingThread{};
std::atomic<std::size_t> gFailures{0};
// Allocations on other threads left before they fail (kOtherThreads).
std::atomic<std::ptrdiff_t> gLeft{0};

bool Fails(std::size_t bytes) {
  switch (gMode.load(std::memory_order_acquire)) {
    case Mode::kOff:
      return false;
    case Mode::kFromSize:
      return bytes >= gFromBytes.load(std::memory_order_relaxed);
    case Mode::kOtherThreads:
      // The short circuit keeps the arming thread from using up the count. fetch_sub answers the
      // value before the decrement: with gLeft at 2, other threads get 2 and 1 and succeed, then
      // 0, -1 and so on, which fail.
      return pthread_equal(pthread_self(), gArmingThread.load(std::memory_order_relaxed)) == 0 &&
             gLeft.fetch_sub(1, std::memory_order_relaxed) <= 0;
  }
  return false;
}

void* Allocate(std::size_t bytes, std::size_t alignment) {
  if (Fails(bytes)) {
    gFailures.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  // A request for zero bytes must still yield a non-null pointer, and malloc(0) may answer null,
  // which would be thrown as a failure below.
  if (bytes == 0) bytes = 1;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(bytes);
  } else if (posix_memalign(&block, alignment, bytes) != 0) {
    block = nullptr;
  }
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void FailingAllocations::FailFrom(std::size_t bytes) {
  gFailures.store(0);
  gFromBytes.store(bytes);
  // The release store pairs with the acquire load in Fails: a thread that sees the new mode also
  // sees the threshold stored before it.
  gMode.store(Mode::kFromSize, std::memory_order_release);
}

void FailingAllocations::FailOnOtherThreads(std::size_t after) {
  gFailures.store(0);
  gLeft.store(static_cast<std::ptrdiff_t>(after));
  gArmingThread.store(pthread_self());
  gMode.store(Mode::kOtherThreads, std::memory_order_release);
}

void FailingAllocations::Stop() { gMode.store(Mode::kOff, std::memory_order_release); }

std::size_t FailingAllocations::Failures() { return gFailures.load(); }

}  // namespace test_support

// The replacements of the global allocation functions.
void* operator new(std::size_t bytes) { return test_support::Allocate(bytes, 0); }
void* operator new[](std::size_t bytes) { return test_support::Allocate(bytes, 0); }
void* operator new(std::size_t bytes, std::align_val_t align) {
  return test_support::Allocate(bytes, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t bytes, std::align_val_t align) {
  return test_support::Allocate(bytes, static_cast<std::size_t>(align));
}
// Goes through the throwing path so that a refusal is counted here too, then turns it into null.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return test_support::Allocate(bytes, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return test_support::Allocate(bytes, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
