#include "core/platform/files/data_folder_index.h"

#include <cerrno>
#include <utility>

#include "core/platform/files/asset_index.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "host/os/directory_listing.h"
#include "host/os/folders.h"

namespace {

// Whether `path` is `folder` or lies inside it (both canonical).
bool WithinFolder(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path == folder ||
         (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

}  // namespace

DataFolderIndex::DataFolderIndex(TAssetIndex& index, ExcludedKey excluded, UnlistedFolder unlisted)
    : mIndex(index), mExcluded(std::move(excluded)), mUnlisted(std::move(unlisted)) {}

void DataFolderIndex::IndexTop(const std::string& folder, const std::string& keyBase) {
  for (auto kept = mKept.lower_bound(keyBase);
       kept != mKept.end() && kept->first.starts_with(keyBase);)
    kept = mKept.erase(kept);
  Kept top;
  top.path = folder;
  top.canonical = host::os::CanonicalPath(folder);
  if (top.canonical.empty()) top.canonical = folder;
  top.root = top.canonical;
  top.through = {top.canonical};
  List(keyBase, top);
}

void DataFolderIndex::List(const std::string& keyBase, const Kept& folder) {
  host::os::DirectoryListing listing;
  if (!listing.Open(folder.path)) {
    // A folder that is there and cannot be listed hides its files: said.
    if (const int error = errno; error != 0 && error != ENOENT && error != ENOTDIR)
      mUnlisted(keyBase, folder.path, error);
    return;
  }
  std::string name;
  bool isFolder = false;
  bool isLink = false;
  while (listing.Next(name, isFolder, &isLink)) {
    const std::string lowerName = NormaliseAssetName(name.c_str()).CStr();
    const std::string key = keyBase + lowerName;
    if (mExcluded(key)) continue;
    const std::string path = folder.path + "/" + name;
    if (!isFolder) {
      mIndex.Set(key.c_str(), path.c_str());
      continue;
    }
    if (lowerName == ".svn") continue;
    Kept child;
    child.path = path;
    child.root = folder.root;
    child.through = folder.through;
    child.whenNamed = folder.whenNamed;
    if (isLink) {
      // A link out of the data folder, or round to a folder the keys came
      // through (or one above it): not taken into a walk of every level.
      child.canonical = host::os::CanonicalPath(path);
      bool round = child.canonical.empty() || !WithinFolder(child.canonical, folder.root);
      for (const std::string& passed : folder.through)
        if (!round && WithinFolder(passed, child.canonical)) round = true;
      if (round) child.whenNamed = true;
    } else {
      child.canonical = folder.canonical + "/" + name;
    }
    child.through.push_back(child.canonical);
    mKept.insert_or_assign(key + "/", std::move(child));
  }
}

bool DataFolderIndex::Wanted(const std::string& folderKey, bool recursive,
                             const std::string& keyBase, const Kept& folder) const {
  // The walk names the folder, or a folder in it.
  if (folderKey.starts_with(keyBase) || folderKey + "/" == keyBase) return true;
  if (!keyBase.starts_with(folderKey)) return false;
  // Below the walk's folder: its entries are the walk's own names (without
  // recursive only where they lie directly in the walk's folder).
  if (!recursive) return keyBase.find('/', folderKey.size() + 1) == std::string::npos;
  return !folder.whenNamed;
}

void DataFolderIndex::ListFor(const std::string& folderKey, bool recursive) {
  for (;;) {
    std::vector<std::string> wanted;
    // Kept folders below the walk's folder (its own included), then those
    // it lies in.
    for (auto kept = mKept.lower_bound(folderKey);
         kept != mKept.end() && kept->first.starts_with(folderKey); ++kept) {
      if (Wanted(folderKey, recursive, kept->first, kept->second)) {
        wanted.push_back(kept->first);
      } else if (recursive && kept->second.whenNamed && mSaidLeftOut.insert(kept->first).second) {
        Log("\"%s\" (%s) leads out of its data folder or round to a folder above: a walk of every "
            "file below \"%s\" leaves it out, and lists it when asked for it by its name",
            kept->first.c_str(), kept->second.path.c_str(), folderKey.c_str());
      }
    }
    for (std::size_t slash = folderKey.find('/'); slash != std::string::npos;
         slash = folderKey.find('/', slash + 1))
      if (mKept.count(folderKey.substr(0, slash + 1)) != 0)
        wanted.push_back(folderKey.substr(0, slash + 1));
    bool listed = false;
    for (const std::string& keyBase : wanted) {
      const auto kept = mKept.find(keyBase);
      if (kept == mKept.end()) continue;  // named twice
      const Kept folder = std::move(kept->second);
      mKept.erase(kept);
      List(keyBase, folder);
      listed = true;
    }
    if (!listed) return;
  }
}

void DataFolderIndex::Clear() {
  mKept.clear();
  mSaidLeftOut.clear();
}
