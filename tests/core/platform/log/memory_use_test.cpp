/*
 * Checks that the current and peak memory counters read zero.
 */
#include "core/platform/log/memory_use.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryUseTest, CountersReadZero) {
  EXPECT_EQ(GetMemoryUsed(), 0u);
  EXPECT_EQ(GetPeakMemoryUsed(), 0u);
}

}  // namespace
