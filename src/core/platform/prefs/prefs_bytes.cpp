#include "core/platform/prefs/prefs_bytes.h"

#include <algorithm>

void AppendBytes(TByteArray& out, const void* bytes, size_t count) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), begin, begin + count);
}

void AppendU32(TByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendU16(TByteArray& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

TByteArray StringToBytes(const TString& text) {
  TByteArray bytes(text.CStr(), text.CStr() + text.Length());
  bytes.push_back(0);
  return bytes;
}

TString BytesToString(const uint8_t* bytes, size_t count) {
  if (count == 0) return TString("");
  const uint8_t* end = std::find(bytes, bytes + count, 0);
  return TString(reinterpret_cast<const char*>(bytes), static_cast<int>(end - bytes));
}

uint16_t ReadU16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadU32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}
