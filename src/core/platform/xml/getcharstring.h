#pragma once

#include <cstddef>
#include <string_view>

#include "core/platform/xml/getchar.h"

// Reads a byte buffer of known length that it does not own; the buffer must
// outlive the source.
class TGetCharString : public TGetChar {
 public:
  TGetCharString(const char* data, size_t length) : mData(data), mLength(length) {}

  int UnGetChar(int c) override;
  int GetChar() override;
  void Rewind() override { mPosition = 0; }

  size_t Position() const { return mPosition; }
  // The bytes from `offset` to the end (empty past the end).
  std::string_view From(size_t offset) const {
    return offset < mLength ? std::string_view(mData + offset, mLength - offset)
                            : std::string_view();
  }

 private:
  const char* mData;
  size_t mLength;
  size_t mPosition = 0;
};
