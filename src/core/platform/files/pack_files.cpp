#include "core/platform/files/pack_files.h"

#include <algorithm>
#include <cstring>

#include "base/bytes/byte_order.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/dir_iterator.h"
#include "core/platform/files/file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"

namespace {

constexpr unsigned char kPackMagic[4] = {'L', 'V', 'P', 'K'};
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntryNumbersSize = 8;  // offset and size after the name

std::vector<TFileMapHandler>& MountedPacks() {
  static std::vector<TFileMapHandler> packs;
  return packs;
}

std::int32_t ReadInt32(const unsigned char* bytes) {
  return static_cast<std::int32_t>(base::LoadLittleEndian32(bytes));
}

}  // namespace

TPackDirectoryReport ReadPackDirectory(
    const unsigned char* data, std::size_t size,
    const std::function<void(std::string_view name, std::int32_t offset, std::int32_t size)>& onEntry) {
  TPackDirectoryReport report;
  if (data == nullptr || size < sizeof kPackMagic || std::memcmp(data, kPackMagic, sizeof kPackMagic) != 0) {
    return report;
  }
  report.validMagic = true;
  if (size < kHeaderSize) {
    report.truncated = true;
    return report;
  }
  report.declaredCount = ReadInt32(data + 4);

  // Every entry takes at least nine bytes, so the data bound the loop
  // whatever the count claims.
  std::size_t position = kHeaderSize;
  for (std::int32_t i = 0; i < report.declaredCount; ++i) {
    if (position >= size) {
      report.truncated = true;
      break;
    }
    const std::size_t nameLength = data[position++];
    if (size - position < nameLength + kEntryNumbersSize) {
      report.truncated = true;
      break;
    }
    const std::string_view name(reinterpret_cast<const char*>(data + position), nameLength);
    position += nameLength;
    const std::int32_t offset = ReadInt32(data + position);
    const std::int32_t length = ReadInt32(data + position + 4);
    position += kEntryNumbersSize;

    const bool inside = offset >= 0 && length >= 0 &&
                        static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length) <= size;
    if (name.empty() || name.find('\0') != std::string_view::npos || !inside) {
      ++report.entriesRefused;
      continue;
    }
    onEntry(name, offset, length);
    ++report.entriesRead;
  }
  return report;
}

const std::vector<TFileMapHandler>& GetMountedPacks() { return MountedPacks(); }

TString ShownPackName(const TString& pack) {
  return pack.Length() > 2 && pack.CharAt(0) == ':' && pack.CharAt(1) == ':' ? pack.Substr(2)
                                                                             : pack;
}

void MountPacks(TString folder, TAssetIndex& index) {
  std::vector<TString> names;
  TDirIterator files(folder.CStr());
  TString name;
  bool isFolder = false;
  while (files.Next(name, &isFolder)) {
    if (name.Find(".lvp") < 0) continue;
    if (!isFolder) {
      names.push_back(name);
    } else {
      // A folder named as a pack is no pack (its files are found under its
      // name, as any folder's): said, for its author looks for a pack.
      ReportContentError(TString("assets/") + name, 0, 0,
                         "the pack is a folder, not a file, and is not mounted");
    }
  }
  std::sort(names.begin(), names.end());
  for (const TString& pack : names) LoadPackDirectory(index, TString("::assets/") + pack);
}

bool LoadPackDirectory(TAssetIndex& index, TString path) {
  std::vector<TFileMapHandler>& packs = MountedPacks();
  // A pack mounted again keeps its slot; its old mapping is let go.
  std::size_t slot = packs.size();
  for (std::size_t i = 0; i < packs.size(); ++i) {
    if (packs[i].GetName() == path) {
      packs[i].CloseMapping();
      slot = i;
      break;
    }
  }

  // A pack that cannot be opened, or that does not start with the magic,
  // contributes nothing and takes no slot; one that is there but empty or
  // of another kind is named once, so that its author learns why none of
  // its files are found.
  const auto refuse = [&path](const char* why) {
    ReportContentError(ShownPackName(path), 0, 0, why);
    return false;
  };
  if (ResolvePath(path, true).Length() == 0) {
    // A named pipe in a pack's place is not opened: nobody may ever write
    // it. Said, as a damaged pack is.
    if (const char* kind = SpecialFileKindOf(path))
      return refuse(TString::Format("the pack is %s, not a file, and is not read", kind).CStr());
    return false;
  }
  constexpr const char* kNotAPack = "the pack does not begin with \"LVPK\"; none of it is read";
  TFileMapHandler handler;
  const bool mapped = handler.Open(path);
  if (mapped) {
    if (handler.GetSize() == 0) return refuse("the pack is empty; none of it is read");
    if (handler.GetSize() < sizeof kPackMagic || std::memcmp(handler.GetBase(), kPackMagic, sizeof kPackMagic) != 0) {
      return refuse(kNotAPack);
    }
  } else {
    TFile file;
    if (!file.Open(path, kFileReadBinary)) return false;
    unsigned char magic[sizeof kPackMagic] = {};
    const int read = file.Read(magic, sizeof magic);
    if (read <= 0) return refuse("the pack is empty; none of it is read");
    if (read != static_cast<int>(sizeof magic) || std::memcmp(magic, kPackMagic, sizeof magic) != 0) {
      return refuse(kNotAPack);
    }
  }

  const auto store = [&] {
    if (slot == packs.size()) {
      packs.push_back(handler);
    } else {
      packs[slot] = handler;
    }
  };
  if (!mapped) {
    // The slot is taken, but without a view the pack offers nothing.
    Log("Failed to open flat file %s", path.CStr());
    store();
    return false;
  }

  // The directory is read from the mapped view, checked against its size.
  const auto enter = [&](std::string_view name, std::int32_t offset, std::int32_t size) {
    const TString key = NormaliseAssetName(TString(name.data(), static_cast<int>(name.size())));
    index.Set(key, TString::Format("@%d:%ld,%ld", static_cast<int>(slot), static_cast<long>(offset),
                                   static_cast<long>(size)));
  };
  const TPackDirectoryReport report = ReadPackDirectory(handler.GetBase(), handler.GetSize(), enter);
  store();
  // The entries read are kept; the damage is named with the pack's file.
  if (!report.Clean()) {
    ReportContentError(
        ShownPackName(path), 0, 0,
        TString::Format("damaged pack file: %d entries declared, %zu read, %zu refused%s",
                        report.declaredCount, report.entriesRead, report.entriesRefused,
                        report.truncated ? ", directory cut short" : ""));
  }
  return report.Clean();
}
