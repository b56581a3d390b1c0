#include "host/os/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace host::os {
namespace {

TEST(Clock, SleepAdvancesTheMillisecondClock) {
  const std::uint32_t before = TimeMs();
  SleepMs(20);
  // Unsigned subtraction stays right across the 32-bit wrap.
  EXPECT_GE(static_cast<std::uint32_t>(TimeMs() - before), 20u);
}

}  // namespace
}  // namespace host::os
