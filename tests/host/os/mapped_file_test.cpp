#include "host/os/mapped_file.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// ReadAt reads the file as it is now: after the file is cut short it
// answers fewer bytes where the mapping would fault.
TEST(MappedFile, ReadAtReadsTheFileAsItIsNow) {
  TempFolder root;
  const std::string path = root / "pack.lvp";
  ASSERT_TRUE(WriteWholeFile(path, std::string(3 * 4096, 'p') + "end"));
  MappedFile map;
  ASSERT_TRUE(map.Open(path));
  char bytes[8] = {};
  EXPECT_EQ(map.ReadAt(3 * 4096, bytes, 8), 3u);
  EXPECT_EQ(std::string(bytes, 3), "end");

  std::filesystem::resize_file(path, 4096 + 2);
  EXPECT_EQ(map.Size(), 3u * 4096 + 3);  // the size when mapped
  EXPECT_EQ(map.ReadAt(4096, bytes, 8), 2u);
  EXPECT_EQ(map.ReadAt(2 * 4096, bytes, 8), 0u);
  EXPECT_EQ(map.ReadAt(map.Size() + 100, bytes, 8), 0u);

  MappedFile moved = std::move(map);  // the descriptor goes with the mapping
  EXPECT_EQ(moved.ReadAt(0, bytes, 2), 2u);
  EXPECT_EQ(map.ReadAt(0, bytes, 2), 0u);
  moved.Close();
  EXPECT_EQ(moved.ReadAt(0, bytes, 2), 0u);
}

}  // namespace
}  // namespace host::os
