#pragma once

#include <cstddef>

namespace test_support {

// A machine without memory, for the program that links this (it replaces
// the global operator new and delete, so it is linked into a test program
// of its own): while armed, operator new throws std::bad_alloc for the
// allocations chosen, as it does when the system has no more to give.
// Blocks are still taken from malloc, which the sanitizers watch.
class FailingAllocations {
 public:
  // Every allocation of at least `bytes`, on any thread.
  static void FailFrom(std::size_t bytes);
  // Every allocation made on a thread other than the calling one, after the
  // first `after` of them (memory that runs out part way through a piece of
  // work).
  static void FailOnOtherThreads(std::size_t after = 0);
  // Allocations succeed again.
  static void Stop();
  // How many allocations failed since the last arming.
  static std::size_t Failures();
};

// Arms one way of failing for as long as the object lives.
class FailingAllocationsFrom {
 public:
  explicit FailingAllocationsFrom(std::size_t bytes) { FailingAllocations::FailFrom(bytes); }
  ~FailingAllocationsFrom() { FailingAllocations::Stop(); }
  FailingAllocationsFrom(const FailingAllocationsFrom&) = delete;
  FailingAllocationsFrom& operator=(const FailingAllocationsFrom&) = delete;
};

}  // namespace test_support
