/*
 * Sets a value through TPlatformConfig's static calls and finds it again in
 * TSettingsStore::Global(), so both work on the same data, and Global() keeps returning one
 * object.
 */
#include "core/platform/settings/tplatform_config.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformConfigTest, WorksOnTheProcessWideStore) {
  TPlatformConfig::SetConfig("platformconfigtest", "3");
  EXPECT_TRUE(TPlatformConfig::IsEnabled("platformconfigtest"));
  EXPECT_STREQ(TPlatformConfig::GetConfig("platformconfigtest", "").CStr(), "3");
  EXPECT_STREQ(TSettingsStore::Global().GetConfig("platformconfigtest").CStr(), "3");
  EXPECT_EQ(&TSettingsStore::Global(), &TSettingsStore::Global());
}

}  // namespace
