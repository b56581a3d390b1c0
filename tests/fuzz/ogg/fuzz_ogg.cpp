// The Ogg Vorbis source on arbitrary bytes: opening, sequential and seeking
// reads, and decoding into memory. A refused stream is fine; a crash, an
// overflow, a leak, a hang or an allocation that grows with what the header
// claims rather than with the data is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sound/mem_data_source.h"
#include "core/sound/ogg_data_source.h"

namespace {

// Decoded bytes read per input at most, so a long valid stream stays quick.
constexpr uint32_t kReadLimit = 1 << 20;
// Sources up to this size are also decoded whole into memory.
constexpr uint64_t kMemoryLimit = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOggDataSource source(nullptr);
  if (!source.OpenMemory(std::vector<uint8_t>(data, data + size))) {
    return 0;
  }
  std::vector<uint8_t> chunk(16384);
  uint32_t position = 0;
  while (position < kReadLimit) {
    const uint32_t got = source.Read(chunk.data(), position, static_cast<uint32_t>(chunk.size()));
    if (got == 0) {
      break;
    }
    position += got;
  }
  // A read elsewhere seeks: back to the start, then into the middle.
  source.Read(chunk.data(), 0, 4096);
  source.Read(chunk.data(), static_cast<uint32_t>(source.GetSize() / 2) & ~3u, 4096);
  if (source.GetSize() <= kMemoryLimit) {
    TMemDataSource decoded(source, nullptr);
    decoded.Read(chunk.data(), 0, static_cast<uint32_t>(chunk.size()));
  }
  return 0;
}
