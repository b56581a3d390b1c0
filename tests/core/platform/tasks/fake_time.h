#pragma once

#include <cstdint>

#include "core/platform/tasks/platform_time.h"
#include "support/platform_test.h"

// A fixture whose platform time moves only when the test advances it.
class FakeTimeTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetPlatformTimeSource([this] { return mNow; });
  }
  void Advance(uint32_t ms) { mNow += ms; }

  uint32_t mNow = 50000;
};
