// Feeds arbitrary bytes to the pack reader: first to the directory reader on
// its own, then as a pack file mounted into an index, with every entry it
// accepted opened and read to the end.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/platform/files/pack_files.h"
#include "core/platform/files/asset_index.h"
#include "core/platform/files/flat_file_map.h"
#include "support/temp_folder.h"

namespace {

// Packs are named relative to the current folder ("::"), so the fuzzer works
// in a folder of its own.
const char* PackName() {
  static const test_support::TempFolder folder("fuzz_pack");
  static const bool inFolder = chdir(folder.Path().c_str()) == 0;
  return inFolder ? "::pack.lvp" : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadPackDirectory(data, size, [&](std::string_view name, std::int32_t offset, std::int32_t length) {
    if (name.empty() || offset < 0 || length < 0 || static_cast<std::size_t>(offset) + length > size) __builtin_trap();
  });

  if (PackName() == nullptr) return 0;
  std::FILE* out = std::fopen(PackName() + 2, "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  TAssetIndex index;
  LoadPackDirectory(index, PackName());
  unsigned char buffer[256];
  for (const std::string* key = index.KeyAfter(""); key != nullptr; key = index.KeyAfter(key->c_str())) {
    TFlatFileMap entry;
    if (!entry.Open(*index.Find(*key), kFileReadBinary)) continue;
    while (entry.Read(buffer, sizeof buffer) > 0) {
    }
    entry.Seek(-1, kSeekEnd);
    entry.StepBack();
    entry.Read(buffer, 1);
  }
  return 0;
}
