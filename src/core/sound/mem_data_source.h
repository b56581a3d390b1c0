#pragma once

#include <cstdint>
#include <vector>

#include "core/sound/sound_data_source.h"

// A sound decoded completely into memory: reads are plain copies.
class TMemDataSource : public TSoundDataSource {
 public:
  // Decodes `source` from its start. The bytes kept are those the source
  // actually delivers, at most its stated size, so a header that claims more
  // than the stream holds costs nothing.
  TMemDataSource(TSoundDataSource& source, TSoundMutex mutex);

  uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
  uint64_t GetSize() const override { return mBytes.size(); }
  uint32_t GetSampleRate() const override { return mSampleRate; }
  uint32_t GetChannels() const override { return mChannels; }
  double GetLength() const override { return mLength; }

 private:
  TSoundMutex mMutex;
  std::vector<uint8_t> mBytes;
  uint32_t mChannels;
  uint32_t mSampleRate;
  double mLength;
};
