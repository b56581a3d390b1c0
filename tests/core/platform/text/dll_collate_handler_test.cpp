/*
 * Loads collation libraries by path and checks that a handler comes back only when the library
 * opens and has the export.
 */
#include "core/platform/text/dll_collate_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/os/dynamic_library.h"

namespace {

TEST(DllCollateHandlerTest, LoadsALibraryThatExportsTheCollation) {
  const std::unique_ptr<TDllCollateHandler> handler = LoadCollateHandlerFrom(COLLATE_REVERSE_LIBRARY);
  ASSERT_NE(handler, nullptr);
  // The library sorts in reverse, so "a" above "b" shows that its function answers and not plain
  // byte order.
  EXPECT_GT(handler->Compare("a", "b"), 0);
  EXPECT_LT(handler->Compare("b", "a"), 0);
  EXPECT_EQ(handler->Compare("a", "a"), 0);
}

TEST(DllCollateHandlerTest, MissingLibraryOrExportGivesNoHandler) {
  EXPECT_EQ(LoadCollateHandlerFrom("/nonexistent/lvlocale.so"), nullptr);
  EXPECT_EQ(LoadCollateHandlerFrom("libm.so.6"), nullptr);  // loads, but lacks the export
  // Nothing is installed beside the test program.
  EXPECT_EQ(LoadCollateHandler(), nullptr);
}

}  // namespace
