#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "core/platform/tasks/platform_time.h"

// A fixture whose platform time moves only when the test advances it.
class FakeTimeTest : public testing::Test {
 protected:
  void SetUp() override {
    SetPlatformTimeSource([this] { return mNow; });
  }
  void TearDown() override { SetPlatformTimeSource({}); }
  void Advance(uint32_t ms) { mNow += ms; }

  uint32_t mNow = 50000;
};
