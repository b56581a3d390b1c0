#include "host/os/mapped_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// A file mapped when the process has used half of the descriptors it may
// hold keeps none (many packs would take them all): ReadAt then copies the
// mapping's bytes.
TEST(MappedFile, AFileMappedWhenDescriptorsRunLowKeepsNone) {
  TempFolder root;
  const std::string path = root / "pack.lvp";
  ASSERT_TRUE(WriteWholeFile(path, "LVPK0123"));
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  MappedFile spared;
  ASSERT_TRUE(spared.Open(path));
  const int next = open("/dev/null", O_RDONLY);  // the number the next descriptor takes
  ASSERT_GE(next, 0);
  close(next);
  struct rlimit low = before;
  low.rlim_cur = static_cast<rlim_t>(next) + 2;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  MappedFile map;
  const bool opened = map.Open(path);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(spared.KeepsDescriptor());
  EXPECT_FALSE(map.KeepsDescriptor());
  char bytes[8] = {};
  EXPECT_EQ(map.ReadAt(4, bytes, 8), 4u);
  EXPECT_EQ(std::string(bytes, 4), "0123");
  EXPECT_EQ(map.ReadAt(8, bytes, 8), 0u);
}

}  // namespace
}  // namespace host::os
