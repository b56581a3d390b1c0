#include "core/platform/files/asset_lookup.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/path/path_components.h"
#include "core/platform/files/data_folder_index.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/files/dir_iterator.h"
#include "core/platform/files/pack_files.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/platform_config.h"
#include "core/platform/settings/settings_keys.h"
#include "host/os/file_io.h"
#include "host/os/folders.h"
#include "host/os/path_case.h"

namespace {

constexpr std::size_t kManifestLimit = 100000;  // longer manifests are ignored

// A folder that was there but could not be listed (too many open files):
// the key text in front of its entries' names, and why.
struct UnlistedFolder {
  std::string keyBase;
  std::string path;
  int error;
};

struct FileLayerState {
  TAssetIndex index;
  std::unordered_set<std::string> excluded;
  bool previewEdition = false;
  TBuiltInAssetRegistrar registrar = nullptr;
  std::vector<UnlistedFolder> unlisted;
  // The data folders' part of the index, whose subfolders are listed when a
  // walk asks for names in them.
  DataFolderIndex dataFolders{
      index, [this](const std::string& key) { return excluded.count(key) != 0; },
      [this](const std::string& keyBase, const std::string& path, int error) {
        unlisted.push_back({keyBase, path, error});
      }};
};

FileLayerState& State() {
  static FileLayerState state;
  return state;
}

std::string_view View(const TString& text) { return {text.CStr(), text.Length()}; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Enters the files of one folder and, recursively, of its subfolders. keyBase
// is the key text in front of the names of this folder's entries. visiting
// holds the real paths of the folders being entered, so that a link back to
// one of them is not followed round in a circle.
void IndexTree(const std::string& folder, const std::string& keyBase, std::vector<std::string>& visiting) {
  FileLayerState& state = State();
  const std::string real = host::os::CanonicalPath(folder);
  for (const std::string& open : visiting) {
    if (open == real) return;
  }
  visiting.push_back(real);

  TDirIterator entries(folder.c_str());
  // A folder that is there and cannot be listed hides its files: kept, so
  // that the player hears why they cannot be found.
  if (const int error = entries.OpenError(); error != 0 && error != ENOENT && error != ENOTDIR)
    state.unlisted.push_back({keyBase, folder, error});
  TString name;
  bool isDirectory = false;
  while (entries.Next(name, &isDirectory)) {
    const TString lowerName = NormaliseAssetName(name);
    const std::string key = keyBase + lowerName.CStr();
    if (state.excluded.count(key) != 0) continue;
    if (isDirectory) {
      if (View(lowerName) == ".svn") continue;
      IndexTree(folder + "/" + name.CStr(), key + "/", visiting);
    } else {
      state.index.Set(key.c_str(), (folder + "/" + name.CStr()).c_str());
    }
  }
  visiting.pop_back();
}

// Whether `folder` is the data folder that names with `prefix` resolve to
// on the disk ("user:" and the user data folder, "common:" and the common
// one).
bool IsDataFolderBehind(std::string_view prefix, const std::string& folder) {
  const TString data = prefix == "user:"     ? GetUserDataFolder()
                       : prefix == "common:" ? GetCommonDataFolder()
                                             : TString();
  return data.Length() != 0 && base::WithoutTrailingSeparators(
                                   View(data), base::PathSeparators::kSlashOrBackslash) == folder;
}

// Says once the folders that could not be listed since `before` (in the
// list of those kept): the first, and how many more.
void SayUnlistedSince(size_t before) {
  const std::vector<UnlistedFolder>& unlisted = State().unlisted;
  if (unlisted.size() <= before) return;
  const UnlistedFolder& first = unlisted[before];
  const size_t more = unlisted.size() - before - 1;
  LogError("The folder \"%s\" cannot be read (%s): the game cannot find the files in it%s",
           first.path.c_str(), std::strerror(first.error),
           more == 0 ? "" : TString::Format(", nor in %zu more folders", more).CStr());
}

}  // namespace

TAssetIndex& GetAssetIndex() { return State().index; }

TString NormaliseAssetName(const TString& name) {
  std::string text(name.CStr(), name.Length());
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c == '\\') {
      c = '/';
    }
  }
  return TString(text.c_str());
}

bool StaysInsideFolder(const TString& relativePath) {
  const std::string_view path = View(relativePath);
  if (!path.empty() && base::IsPathSeparator(path.front(), base::PathSeparators::kSlashOrBackslash)) return false;
  int depth = 0;
  for (const std::string_view part : base::SplitPathComponents(path, base::PathSeparators::kSlashOrBackslash)) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != ".") {
      ++depth;
    }
  }
  return true;
}

TString ResolvePath(TString name, bool forReading) {
  FileLayerState& state = State();
  const TString key = NormaliseAssetName(name);
  const std::string_view text = View(key);

  // An indexed name (an asset, a memory block, or a prefixed name met before).
  if (const TString* value = state.index.Find(text)) return *value;

  // "::" names a file relative to the current folder, only when it exists.
  if (StartsWith(text, "::")) {
    const TString rest = key.Substr(2);
    if (!StaysInsideFolder(rest)) return {};
    const std::string path = host::os::ResolvePathCase(rest.CStr());
    if (host::os::FileExists(path) && host::os::IsReadable(path)) return TString(path.c_str());
    return {};
  }

  if (forReading && state.excluded.count(std::string(text)) != 0) return {};

  // The data folders. The path found is remembered under the name.
  const struct {
    std::string_view prefix;
    TString folder;
  } dataFolders[] = {{"user:", GetUserDataFolder()}, {"common:", GetCommonDataFolder()}, {"desktop:", GetDesktopDataFolder()}};
  for (const auto& data : dataFolders) {
    if (!StartsWith(text, data.prefix)) continue;
    const TString rest = key.Substr(static_cast<unsigned>(data.prefix.size()));
    if (data.folder.Length() == 0 || !StaysInsideFolder(rest)) return {};
    const std::string path = host::os::ResolvePathCase(std::string(data.folder.CStr()) + "/" + rest.CStr());
    if (forReading && !(host::os::FileExists(path) && host::os::IsReadWritable(path))) return {};
    const TString value(path.c_str());
    state.index.Set(key, value);
    return value;
  }

  if (StartsWith(text, "assets/")) return ResolvePath(key.Substr(7), false);
  return {};
}

bool FileExists(TString name) { return ResolvePath(name, true).Length() != 0; }

namespace {

// The disk path a "::" name stands for, whatever stands there (the name
// resolves only to a file that is there); empty for other names and for one
// that climbs out of the current folder.
std::string CurrentFolderPathOf(const TString& name) {
  const TString key = NormaliseAssetName(name);
  if (!StartsWith(View(key), "::")) return std::string();
  const TString rest = key.Substr(2);
  if (!StaysInsideFolder(rest)) return std::string();
  return host::os::ResolvePathCase(rest.CStr());
}

}  // namespace

const char* SpecialFileKindOf(TString name) {
  const TString path = ResolvePath(name, true);
  if (path.Length() == 0) {
    const std::string here = CurrentFolderPathOf(name);
    return here.empty() ? nullptr : host::os::SpecialFileKind(here);
  }
  if (path.CharAt(0) == '@' || path.CharAt(0) == '&') return nullptr;
  return host::os::SpecialFileKind(path.CStr());
}

void BuildAssetIndex() {
  FileLayerState& state = State();
  if (state.registrar != nullptr) state.registrar();

  std::string manifest;
  const char* manifestName = state.previewEdition ? "glimmerly.txt" : "final.txt";
  if (host::os::ReadWholeFile(manifestName, manifest, kManifestLimit)) {
    LoadAssetManifest(manifest.c_str());
  } else {
    // A missing manifest leaves nothing out, as it always did. A named
    // pipe or a device in its place is not opened (nobody may ever write
    // the pipe) and is said, as every other game file's is: what it would
    // leave out is played.
    if (const char* kind = host::os::SpecialFileKind(manifestName)) {
      ReportContentError(manifestName, 0, 0,
                         TString::Format("the manifest of the files left out of the game is %s, "
                                         "not a file, and is not read: nothing is left out",
                                         kind));
    } else if (const std::int64_t size = host::os::FileSize(manifestName);
               size >= static_cast<std::int64_t>(kManifestLimit)) {
      // Too long to be read, as ever; the files it names are in the game,
      // which its author hears.
      ReportContentError(manifestName, 0, 0,
                         TString::Format("the manifest of the files left out of the game is "
                                         "%lld bytes long, more than the %zu read, and is not "
                                         "read: nothing is left out",
                                         static_cast<long long>(size), kManifestLimit - 1));
    }
  }

  IndexAssetFolder("assets", "");
  if (View(TPlatformConfig::GetConfig(kSettingActiveX)) != "1") {
    if (const TString user = GetUserDataFolder(); user.Length() != 0) IndexAssetFolder(user, "user:");
    if (const TString common = GetCommonDataFolder(); common.Length() != 0) IndexAssetFolder(common, "common:");
  }
}

void IndexAssetFolder(TString folder, TString prefix) {
  const TString lowerFolder = NormaliseAssetName(folder);
  const TString lowerPrefix = NormaliseAssetName(prefix);
  std::string keyBase;
  if (lowerPrefix.Length() == 0) {
    // Only the "assets" folder's own packs are mounted: packs are shipped
    // data, and a pack elsewhere is an ordinary file.
    if (View(lowerFolder) == "assets") MountPacks(folder, GetAssetIndex());
    keyBase = lowerFolder.Substr(7).CStr();
    if (!keyBase.empty()) keyBase += '/';
  } else {
    keyBase = lowerPrefix.CStr();
  }
  const size_t before = State().unlisted.size();
  const std::string path(
      base::WithoutTrailingSeparators(View(folder), base::PathSeparators::kSlashOrBackslash));
  if (IsDataFolderBehind(View(lowerPrefix), path)) {
    // A data folder is the player's: its own files now, its subfolders when
    // a walk of the index asks for them (a name in them is found on the
    // disk by its prefix in any case).
    State().dataFolders.IndexTop(path, keyBase);
  } else {
    std::vector<std::string> visiting;
    IndexTree(path, keyBase, visiting);
  }
  // Said once for the tree: the first folder, and how many more.
  SayUnlistedSince(before);
}

int WhyNotFound(TString name) {
  const TString key = NormaliseAssetName(name);
  const std::string_view text = View(key);
  const std::string_view asset = StartsWith(text, "assets/") ? text.substr(7) : text;
  // The asset tree's names alone: a data folder's are looked for on disk.
  if (asset.find(':') == std::string_view::npos) {
    for (const UnlistedFolder& folder : State().unlisted)
      if (folder.keyBase.find(':') == std::string::npos && StartsWith(asset, folder.keyBase))
        return folder.error;
    if (host::os::FolderExists(host::os::ResolvePathCase("assets/" + std::string(asset))))
      return EISDIR;
  }
  return ENOENT;
}

void LoadAssetManifest(const char* text) {
  if (text == nullptr) return;
  std::unordered_set<std::string>& excluded = State().excluded;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = rest.find_first_of(" \t\r\n");
    const std::string word(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    if (word == "-*") {
      excluded.clear();
    } else {
      excluded.insert(NormaliseAssetName(word.c_str()).CStr());
    }
  }
}

bool IsNotExcludedAsset(TString name) {
  return State().excluded.count(std::string(View(NormaliseAssetName(name)))) == 0;
}

bool FindNextAssetFile(TString folder, TString& cursor, bool recursive) {
  const TAssetIndex& index = GetAssetIndex();
  const TString lowerFolder = NormaliseAssetName(folder);
  // A walk that starts lists the data folders' subfolders it may find names
  // in first.
  if (cursor.Length() == 0) {
    const size_t before = State().unlisted.size();
    State().dataFolders.ListFor(lowerFolder.CStr(), recursive);
    SayUnlistedSince(before);
  }
  const unsigned folderLength = lowerFolder.Length();
  const TString& start = cursor.Length() != 0 ? cursor : lowerFolder;

  const std::string* key = index.KeyAfter(start.CStr());
  if (key != nullptr && cursor.Length() != 0 && *key == cursor.CStr()) key = index.KeyAfter(key->c_str());
  if (!recursive) {
    // Leave out the entries of subfolders.
    while (key != nullptr && key->find('/', folderLength + 1) != std::string::npos) key = index.KeyAfter(key->c_str());
  }
  if (key == nullptr || !StartsWith(*key, View(lowerFolder))) return false;
  cursor = key->c_str();
  return true;
}

void ClearAssetIndex() {
  GetAssetIndex().Clear();
  State().unlisted.clear();
  State().dataFolders.Clear();
}

void SetPreviewEdition(bool preview) { State().previewEdition = preview; }

void SetBuiltInAssetRegistrar(TBuiltInAssetRegistrar registrar) { State().registrar = registrar; }

void RegisterMemoryFile(TAssetIndex& index, TString name, const void* address, unsigned size) {
  const TString key = NormaliseAssetName(name);
  if (address == nullptr) {
    index.Erase(View(key));
    return;
  }
  index.Set(key, TString::Format("&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)),
                                 static_cast<unsigned long>(size)));
}

void RegisterMemoryFileAs(TString name, const void* address, unsigned size) {
  RegisterMemoryFile(GetAssetIndex(), name, address, size);
}

namespace file {

bool Delete(TString name) {
  const TString resolved = ResolvePath(name, true);
  if (resolved.Length() == 0) return false;
  const char kind = resolved.CharAt(0);
  if (kind == '@') return false;  // pack entries are read-only
  const TString key = NormaliseAssetName(name);
  if (kind == '&') {
    GetAssetIndex().Erase(View(key));
    return true;
  }
  if (!StartsWith(View(key), "user:") && !StartsWith(View(key), "common:")) return false;
  if (resolved.Find("..") >= 0) return false;
  if (!host::os::DeleteFile(resolved.CStr())) return false;
  GetAssetIndex().Erase(View(key));
  return true;
}

TString GetCWD() { return TString(host::os::CurrentFolder().c_str()); }

}  // namespace file
