#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/platform/files/asset_index.h"
#include "core/platform/files/file_map_handler.h"
#include "core/platform/text/string.h"

// Pack files (".lvp"): read-only archives of assets. A pack is "LVPK", a
// signed 32-bit entry count and that many directory entries (a one-byte name
// length, the name, then the data's offset and size as signed 32-bit
// numbers), all little-endian; the data lie anywhere in the file.

// What reading a pack directory found.
struct TPackDirectoryReport {
  bool validMagic = false;
  std::int32_t declaredCount = 0;
  std::size_t entriesRead = 0;     // entries read whole and inside the file
  std::size_t entriesRefused = 0;  // read whole, but empty-named or outside the file
  bool truncated = false;          // the directory ended before its count
  bool Clean() const { return validMagic && !truncated && entriesRefused == 0; }
};

// Reads a pack directory from the pack's bytes, calling onEntry for every
// entry that was read whole and whose data lie inside the bytes. Never reads
// outside the bytes, whatever they hold.
TPackDirectoryReport ReadPackDirectory(
    const unsigned char* data, std::size_t size,
    const std::function<void(std::string_view name, std::int32_t offset, std::int32_t size)>& onEntry);

// The mounted packs; a pack's position is its slot, named in the index values
// of its entries. The list never shrinks.
const std::vector<TFileMapHandler>& GetMountedPacks();

// Mounts the folder's pack files (names holding ".lvp") in sorted name order;
// a later pack's entries replace an earlier pack's.
void MountPacks(TString folder, TAssetIndex& index);

// A pack's path as a player knows it, as every message about the pack
// names it: without the file layer's "::" ("assets/levels.lvp").
TString ShownPackName(const TString& pack);

// Reads one pack's directory into the index and maps the pack. A pack
// mounted again keeps its slot. True when the pack was mounted and every
// entry of its directory was sound; damage is logged.
bool LoadPackDirectory(TAssetIndex& index, TString path);
