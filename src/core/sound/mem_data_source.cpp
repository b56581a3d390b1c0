/*
 * Drains a source once, in the constructor, into a byte vector; Read then copies from that vector
 * under the mutex.
 */
#include "core/sound/mem_data_source.h"

#include <algorithm>
#include <cstring>

namespace {

// Decoding grows the copy by this much at a time.
constexpr uint32_t kDecodeChunk = 1 << 16;

}  // namespace

TMemDataSource::TMemDataSource(TSoundDataSource& source, TSoundMutex mutex)
    : mMutex(std::move(mutex)),
      mChannels(source.GetChannels()),
      mSampleRate(source.GetSampleRate()),
      mLength(source.GetLength()) {
  // Read takes 32-bit positions, so this cap keeps the cast of `have` below from wrapping.
  const uint64_t stated = std::min<uint64_t>(source.GetSize(), 0xFFFFFFFFu);
  uint64_t have = 0;
  while (have < stated) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kDecodeChunk, stated - have));
    mBytes.resize(have + want);
    const uint32_t got = source.Read(mBytes.data() + have, static_cast<uint32_t>(have), want);
    have += got;
    // A short read counts as the end; the resize after the loop cuts off the unfilled bytes.
    if (got < want) {
      break;
    }
  }
  mBytes.resize(have);
  mBytes.shrink_to_fit();
}

uint32_t TMemDataSource::Read(void* destination, uint32_t position, uint32_t count) {
  TSoundManagerLock lock(mMutex);
  // Also keeps the subtraction below from wrapping for a position past the end.
  if (position >= mBytes.size()) {
    return 0;
  }
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, mBytes.size() - position));
  std::memcpy(destination, mBytes.data() + position, n);
  return n;
}
