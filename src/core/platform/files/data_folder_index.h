#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class TAssetIndex;

// The part of the asset index that holds a data folder ("user:", "common:",
// or a folder a script indexes under a prefix of its own). What lies in
// such a folder is the player's and may be anything: a link to the whole
// file system, a link round to a folder above, a tree of any size. The start
// therefore enters the folder's own files alone, and keeps its subfolders to
// be listed when a walk of the index (FindNextAssetFile) asks for names in
// them: the start takes the same time whatever the folder holds, and a name
// itself ("user:saves/slot1.dat") is found on the disk without the index.
//
// A walk through every level below a folder (recursive) follows no link out
// of the data folder, and none round to a folder it came through: such a
// folder is listed only when the walk names it (or a folder in it), and its
// leaving out is said once in the log. Main thread only, as the index.
class DataFolderIndex {
 public:
  // Whether the manifest excludes an entry's key.
  using ExcludedKey = std::function<bool(const std::string& key)>;
  // A folder that is there but cannot be listed (too many open files): the
  // key text in front of its entries' names, its path and why (errno).
  using UnlistedFolder =
      std::function<void(const std::string& keyBase, const std::string& path, int error)>;

  DataFolderIndex(TAssetIndex& index, ExcludedKey excluded, UnlistedFolder unlisted);

  // Enters the files of `folder` under `keyBase` (a normalised prefix such
  // as "user:") and keeps its subfolders for later (replacing what was kept
  // of an earlier indexing under the same keys).
  void IndexTop(const std::string& folder, const std::string& keyBase);

  // Lists the kept subfolders in which a walk of the index under
  // `folderKey` (normalised, as FindNextAssetFile takes it) may find names:
  // with `recursive`, every level below it (see above for links), otherwise
  // the folder itself.
  void ListFor(const std::string& folderKey, bool recursive);

  // Forgets every kept subfolder.
  void Clear();

 private:
  // A subfolder not listed yet.
  struct Kept {
    std::string path;       // as the game names it on the disk
    std::string canonical;  // where it is, links resolved
    std::string root;       // the data folder's canonical path
    // The canonical paths of the folders the keys pass through from the
    // data folder down to this one (itself included).
    std::vector<std::string> through;
    // Reached through a link out of the data folder or round to a folder
    // above: listed only when a walk names it.
    bool whenNamed = false;
  };

  // Lists one folder: its files are entered, its subfolders kept.
  void List(const std::string& keyBase, const Kept& folder);
  // Whether a walk under `folderKey` lists the kept folder of `keyBase` now.
  bool Wanted(const std::string& folderKey, bool recursive, const std::string& keyBase,
              const Kept& folder) const;

  TAssetIndex& mIndex;
  ExcludedKey mExcluded;
  UnlistedFolder mUnlisted;
  // The subfolders not listed yet, by the key text in front of their
  // entries' names ("user:saves/").
  std::map<std::string, Kept> mKept;
  // The links left out of a walk that were said.
  std::set<std::string> mSaidLeftOut;
};
