#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/platform/text/string.h"

// Byte-array helpers of the preferences file: values are stored as the bytes
// of their text followed by a NUL, integers little-endian.

using TByteArray = std::vector<uint8_t>;

void AppendBytes(TByteArray& out, const void* bytes, size_t count);
void AppendU32(TByteArray& out, uint32_t value);
void AppendU16(TByteArray& out, uint16_t value);
// The text's bytes and a terminating NUL.
TByteArray StringToBytes(const TString& text);
// The bytes up to the first NUL or the end.
TString BytesToString(const uint8_t* bytes, size_t count);
inline TString BytesToString(const TByteArray& bytes) {
  return BytesToString(bytes.data(), bytes.size());
}
uint16_t ReadU16(const uint8_t* bytes);
uint32_t ReadU32(const uint8_t* bytes);
