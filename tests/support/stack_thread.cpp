#include "support/stack_thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

constexpr unsigned char kUnused = 0xA5;

void* RunBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

// Read without the address sanitizer's checks: the frames that were there
// are gone, and what the sanitizer kept of them is not this reading's.
__attribute__((no_sanitize_address)) size_t UnusedBytes(const unsigned char* stack, size_t bytes) {
  // A word at a time up to the first word changed (the stack is page
  // aligned), then a byte at a time.
  uint64_t pattern;
  std::memset(&pattern, kUnused, sizeof pattern);
  size_t unused = 0;
  while (unused + sizeof pattern <= bytes && *reinterpret_cast<const uint64_t*>(stack + unused) == pattern)
    unused += sizeof pattern;
  while (unused < bytes && stack[unused] == kUnused) ++unused;
  return unused;
}

// A stack mapped for a run: a page that no access may touch lies below it,
// as below any thread's, so that running off the end is a fault, not a
// write elsewhere. The last one is kept for the next run of its size, as
// mapping and first touching a stack costs more than most runs.
struct Mapping {
  void* base = nullptr;
  size_t bytes = 0;
  unsigned char* Stack() const { return static_cast<unsigned char*>(base) + Page(); }
  static size_t Page() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
};

std::mutex gKeptLock;
Mapping gKept;

Mapping TakeMapping(size_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(gKeptLock);
    if (gKept.base != nullptr && gKept.bytes == bytes) return std::exchange(gKept, Mapping{});
  }
  Mapping made{mmap(nullptr, bytes + Mapping::Page(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                    -1, 0),
                bytes};
  if (made.base == MAP_FAILED || mprotect(made.base, Mapping::Page(), PROT_NONE) != 0) std::abort();
  return made;
}

void KeepMapping(Mapping mapping) {
  const std::lock_guard<std::mutex> lock(gKeptLock);
  std::swap(gKept, mapping);
  if (mapping.base != nullptr) munmap(mapping.base, mapping.bytes + Mapping::Page());
}

}  // namespace

size_t RunOnStack(size_t bytes, const std::function<void()>& body) {
  const Mapping mapping = TakeMapping(bytes);
  unsigned char* stack = mapping.Stack();
  std::memset(stack, kUnused, bytes);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, bytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, RunBody, const_cast<std::function<void()>*>(&body)) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  const size_t used = bytes - UnusedBytes(stack, bytes);
  KeepMapping(mapping);
  return used;
}
