/*
 * Serves a Lua-style allocation callback from realloc while keeping live and peak byte totals,
 * refusing growth by total or by turn.
 */
#include "support/limited_allocator.h"

#include <cstdlib>

namespace test_support {

void* LimitedAllocator::Allocate(void* allocator, void* block, std::size_t oldSize, std::size_t newSize, int, int) {
  auto* self = static_cast<LimitedAllocator*>(allocator);
  if (newSize == 0) {
    std::free(block);
    self->mUsed -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize) {
    if (self->mUsed - oldSize + newSize > self->mLimit) return nullptr;
    // FailAt(2) lets one growth pass (2 to 1) and refuses the next (1 to 0); at 0 the countdown is
    // off.
    if (self->mUntilFailure > 0 && --self->mUntilFailure == 0) return nullptr;
  }
  void* moved = std::realloc(block, newSize);
  if (moved != nullptr) {
    self->mUsed = self->mUsed - oldSize + newSize;
    if (self->mUsed > self->mPeak) self->mPeak = self->mUsed;
  }
  return moved;
}

}  // namespace test_support
