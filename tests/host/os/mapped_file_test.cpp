#include "host/os/mapped_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/os/file_io.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

TEST(MappedFile, MapsWholeFilesReadOnly) {
  TempFolder root;
  ASSERT_TRUE(WriteWholeFile(root / "Pack.lvp", "LVPK"));
  ASSERT_TRUE(WriteWholeFile(root / "empty", ""));

  MappedFile map;
  ASSERT_TRUE(map.Open(root / "pack.LVP"));
  ASSERT_EQ(map.Size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.Data()), map.Size()), "LVPK");

  MappedFile moved = std::move(map);
  EXPECT_FALSE(map.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_EQ(moved.Data(), nullptr);

  EXPECT_FALSE(moved.Open(root / "empty"));
  EXPECT_FALSE(moved.Open(root / "missing"));
  EXPECT_FALSE(moved.Open(root.Path()));
}

}  // namespace
}  // namespace host::os
