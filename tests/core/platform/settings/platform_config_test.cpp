/*
 * Writes one setting through the static TPlatformConfig calls and reads it back both there and
 * from TSettingsStore::Global(), which shows that the two share one store.
 */
#include "core/platform/settings/platform_config.h"

#include <gtest/gtest.h>

#include "support/platform_test.h"

namespace {

// The process-wide store is emptied after the test.
class PlatformConfigTest : public test_support::PlatformTest {};

TEST_F(PlatformConfigTest, WorksOnTheProcessWideStore) {
  TPlatformConfig::SetConfig("platformconfigtest", "3");
  EXPECT_TRUE(TPlatformConfig::IsEnabled("platformconfigtest"));
  EXPECT_STREQ(TPlatformConfig::GetConfig("platformconfigtest", "").CStr(), "3");
  EXPECT_STREQ(TSettingsStore::Global().GetConfig("platformconfigtest").CStr(), "3");
  // Comparing addresses shows that repeated calls return the same object, not equal copies.
  EXPECT_EQ(&TSettingsStore::Global(), &TSettingsStore::Global());
}

}  // namespace
