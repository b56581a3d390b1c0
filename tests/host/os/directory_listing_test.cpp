/*
 * Builds a small folder tree on disk and checks what a listing yields, when it closes, and that a
 * missing folder never opens.
 */
#include "host/os/directory_listing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

#include "host/os/file_io.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

TEST(DirectoryListing, ListsEntriesWithTheirKind) {
  TempFolder root;
  ASSERT_TRUE(CreateFolders(root / "Assets/sub"));
  ASSERT_TRUE(WriteWholeFile(root / "Assets/a.png", "a"));
  // The target is relative to the link's own folder, so it leads to Assets/sub and counts as a
  // folder.
  ASSERT_EQ(symlink("sub", (root / "Assets/link").c_str()), 0);

  for (const std::string& folder : {root / "Assets", root / "assets/", root / "ASSETS\\"}) {
    DirectoryListing listing(folder);
    ASSERT_TRUE(listing.IsOpen()) << folder;
    std::map<std::string, bool> entries;
    std::string name;
    bool isFolder = false;
    while (listing.Next(name, isFolder)) entries[name] = isFolder;
    // The map sorts the names, so the order of listing does not matter; "." and ".." must not
    // appear.
    EXPECT_EQ(entries, (std::map<std::string, bool>{{"a.png", false}, {"link", true}, {"sub", true}}));
    EXPECT_FALSE(listing.IsOpen());
    EXPECT_FALSE(listing.Next(name, isFolder));
  }
  DirectoryListing missing(root / "nothing");
  EXPECT_FALSE(missing.IsOpen());
}

}  // namespace
}  // namespace host::os
