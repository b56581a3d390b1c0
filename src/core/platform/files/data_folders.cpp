/*
 * Keeps the folders behind the game's data prefixes in one static record, and works out on request
 * where the desktop and game data folders lie. SetDataFolders fills the record and the three
 * getters return what it holds. The two int functions do not touch that record: they ask the host
 * layer for a path, make it absolute, give it a trailing "/" and copy it into the caller's buffer.
 */
#include "core/platform/files/data_folders.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/path/path_components.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/platform_config.h"
#include "host/os/file_io.h"
#include "host/os/folders.h"

namespace {

struct DataFolders {
  TString user;
  TString common;
  TString desktop;
};

// Built at the first call, so until SetDataFolders has run the getters return default-constructed
// strings.
DataFolders& Folders() {
  static DataFolders folders;
  return folders;
}

TString WithoutTrailingSeparators(const TString& folder) {
  const std::string_view kept = base::WithoutTrailingSeparators(
      {folder.CStr(), folder.Length()}, base::PathSeparators::kSlashOrBackslash);
  return folder.Substr(0, static_cast<unsigned>(kept.size()));
}

// Copies the folder with a trailing "/" into out: 0 when it fits with its
// NUL, else the needed length (out then holds as much as fits).
int CopyFolder(std::string folder, char* out, int size) {
  // back() needs a non-empty folder, which the caller checks beforehand.
  if (folder.back() != '/') folder += '/';
  const auto needed = static_cast<int>(folder.size());
  if (size <= 0) return needed;
  // One byte is held back for the NUL: with size 8, "/home/a/" (8 characters) is cut to "/home/a"
  // and 8 is returned; size 9 takes it whole and gives 0.
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  const std::size_t copied = folder.size() < room ? folder.size() : room;
  std::memcpy(out, folder.data(), copied);
  out[copied] = '\0';
  return needed < size ? 0 : needed;
}

}  // namespace

void SetDataFolders(const TString& userFolder, const TString& commonFolder,
                    const TString& desktopFolder) {
  DataFolders& folders = Folders();
  folders.user = WithoutTrailingSeparators(userFolder);
  folders.common = WithoutTrailingSeparators(commonFolder);
  folders.desktop = WithoutTrailingSeparators(desktopFolder);
}

TString GetUserDataFolder() { return Folders().user; }
TString GetCommonDataFolder() { return Folders().common; }
TString GetDesktopDataFolder() { return Folders().desktop; }

int GetDesktopFolder(char* out, int size) {
  if (out == nullptr) return -1;
  const std::string desktop = host::os::DesktopFolder(host::os::CurrentFolder());
  // The folder is made before the buffer's size is looked at, so a call that returns a needed
  // length has still created it.
  if (desktop.empty() || !host::os::CreateFolders(desktop)) return -1;
  const std::string full = host::os::FullPath(desktop);
  if (full.empty()) return -1;
  return CopyFolder(full, out, size);
}

int GetDataFolder(bool common, const char* gameName, char* out, int size) {
  const TString publisher = TPlatformConfig::GetConfig(kSettingPublisher, "Lumenvale");
  if (gameName == nullptr || out == nullptr) return -1;
  const std::string current = host::os::CurrentFolder();
  const std::string folder = common
                                 ? host::os::CommonDataFolder(publisher.CStr(), gameName, current)
                                 : host::os::UserDataFolder(publisher.CStr(), gameName, current);
  if (folder.empty()) return -1;
  std::string full = host::os::FullPath(folder);
  if (full.empty()) return -1;
  if (full.back() != '/') full += '/';
  const auto needed = static_cast<int>(full.size());
  // The length returned leaves out the NUL: a path of 20 characters returns 20 for size 20 and
  // needs size 21 to succeed.
  if (needed + 1 > size) return needed;  // nothing is created
  // A folder that cannot be made shows when it is used.
  host::os::CreateFolders(full);
  std::memcpy(out, full.c_str(), full.size() + 1);
  return 0;
}
