/*
 * Checks that a directory listing gives files alone or files and folders, and that one iterator
 * can be pointed at another folder.
 */
#include "core/platform/files/dir_iterator.h"

#include <set>
#include <string>

#include "file_layer_fixture.h"

namespace {

// Passing null for the flag asks for files only. The set makes the order of the listing
// irrelevant.
std::set<std::string> List(TDirIterator& listing, bool withFolders) {
  std::set<std::string> names;
  TString name;
  bool isDirectory = false;
  while (listing.Next(name, withFolders ? &isDirectory : nullptr)) {
    names.insert(std::string(name.CStr()) + (withFolders && isDirectory ? "/" : ""));
  }
  return names;
}

TEST_F(FileLayerTest, DirIteratorListsFilesOrEverything) {
  Put("assets/a.png", "a");
  Put("assets/b.txt", "b");
  Put("assets/sub/c.png", "c");
  using Names = std::set<std::string>;
  for (const char* folder : {"assets", "assets/", "Assets\\"}) {
    TDirIterator files(folder);
    EXPECT_EQ(List(files, false), (Names{"a.png", "b.txt"})) << folder;
    TDirIterator all(folder);
    EXPECT_EQ(List(all, true), (Names{"a.png", "b.txt", "sub/"})) << folder;
  }
  TDirIterator listing("assets");
  // Opening again starts afresh in the new folder; opening null leaves nothing to list.
  listing.Open("assets/sub");
  EXPECT_EQ(List(listing, false), Names{"c.png"});
  listing.Open(nullptr);
  EXPECT_EQ(List(listing, true), Names{});
  TDirIterator missing("nothing");
  EXPECT_EQ(List(missing, true), Names{});
}

}  // namespace
