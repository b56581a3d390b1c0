#pragma once

#include <cstddef>
#include <limits>

namespace test_support {

// A memory allocator for allocation-failure tests, with the shape of the
// language's allocation function (pass Allocate and the object's address to
// lua_newstate). An allocation that grows a block fails once the live total
// would pass the limit, or when it is the one chosen with FailAt. It counts
// the live bytes, which assumes every block is freed with the size it was made
// with, and the peak.
class LimitedAllocator {
 public:
  // No limit unless one is given.
  explicit LimitedAllocator(std::size_t limit = std::numeric_limits<std::size_t>::max()) : mLimit(limit) {}

  // Makes the n-th growing allocation from now fail, once (0: none).
  void FailAt(int n) { mUntilFailure = n; }
  // The bytes allocated and not yet freed.
  std::size_t Used() const { return mUsed; }
  // The most bytes that were live at once.
  std::size_t Peak() const { return mPeak; }

  // Frees the block when newSize is 0 (answering null), otherwise grows or
  // shrinks it; null on a failure, leaving the block as it was. `allocator`
  // is the LimitedAllocator.
  static void* Allocate(void* allocator, void* block, std::size_t oldSize, std::size_t newSize, int, int);

 private:
  std::size_t mLimit;
  std::size_t mUsed = 0;
  std::size_t mPeak = 0;
  int mUntilFailure = 0;
};

}  // namespace test_support
