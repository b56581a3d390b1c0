/*
 * Turns a sound data source into consecutive blocks of PCM bytes, keeping one byte position that
 * Fill advances, Seek sets and a looping Fill takes back to zero.
 */
#include "core/sound/stream_spooler.h"

#include <algorithm>
#include <cstring>

#include "core/sound/sound_data_source.h"

TStreamSpooler::TStreamSpooler(std::shared_ptr<TSoundDataSource> source) : mSource(std::move(source)) {}

TStreamSpooler::~TStreamSpooler() = default;

bool TStreamSpooler::Fill(uint32_t count, uint8_t* destination, uint32_t* written, bool loop) {
  std::memset(destination, 0, count);
  *written = 0;
  if (!mSource || count == 0) {
    return true;
  }
  const uint64_t size = mSource->GetSize();
  bool atEnd = false;
  bool readSinceWrap = true;
  while (*written < count) {
    uint32_t n = count - *written;
    // Reading exactly up to the end does not yet count as reaching it: with 1000 bytes, position
    // 900 and count 100, a full read returns true, and the next fill gets n = 0 and then ends or
    // wraps.
    if (size <= 0xFFFFFFFFu && uint64_t{mPosition} + n > size) {
      n = static_cast<uint32_t>(size - std::min<uint64_t>(size, mPosition));
      atEnd = true;
    }
    const uint32_t got = n == 0 ? 0 : mSource->Read(destination + *written, mPosition, n);
    if (got < n) {
      n = got;
      atEnd = true;
    }
    mPosition += n;
    *written += n;
    readSinceWrap = readSinceWrap || n > 0;
    if (!atEnd) {
      continue;
    }
    if (!loop || !readSinceWrap) {
      // The end, or a wrap that found no data at all: a looping fill of an
      // empty source must not spin.
      return false;
    }
    atEnd = false;
    readSinceWrap = false;
    mPosition = 0;
  }
  return true;
}

void TStreamSpooler::Seek(float seconds) {
  if (!mSource || seconds <= 0.0f) {
    mPosition = 0;
    return;
  }
  const uint64_t frameBytes = uint64_t{mSource->GetChannels()} * 2;
  const uint64_t frame = static_cast<uint64_t>(static_cast<double>(seconds) * mSource->GetSampleRate());
  const uint64_t bytes = frame * frameBytes;
  // A position beyond 32 bits is cut to the last whole frame that fits, so a stereo seek still
  // lands on a multiple of 4 bytes.
  mPosition = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu / frameBytes * frameBytes : static_cast<uint32_t>(bytes);
}

float TStreamSpooler::GetLength() const {
  return mSource ? static_cast<float>(mSource->GetLength()) : 0.0f;
}
