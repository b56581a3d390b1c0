/*
 * Encodes text and integers into byte vectors and decodes them again from raw pointers.
 */
#include "core/platform/prefs/prefs_bytes.h"

#include <algorithm>

#include "base/bytes/byte_order.h"

void AppendBytes(TByteArray& out, const void* bytes, size_t count) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), begin, begin + count);
}

void AppendU32(TByteArray& out, uint32_t value) {
  base::AppendUnsigned(out, value, 4, base::ByteOrder::kLittleEndian);
}

void AppendU16(TByteArray& out, uint16_t value) {
  base::AppendUnsigned(out, value, 2, base::ByteOrder::kLittleEndian);
}

TByteArray StringToBytes(const TString& text) {
  TByteArray bytes(text.CStr(), text.CStr() + text.Length());
  // The NUL is added for empty text too, which thus becomes one zero byte.
  bytes.push_back(0);
  return bytes;
}

TString BytesToString(const uint8_t* bytes, size_t count) {
  // An empty vector's data() may be null, so no pointer is touched here.
  if (count == 0) return TString("");
  // The bytes 'a', 'b', 0, 'c' give "ab".
  const uint8_t* end = std::find(bytes, bytes + count, 0);
  return TString(reinterpret_cast<const char*>(bytes), static_cast<int>(end - bytes));
}

uint16_t ReadU16(const uint8_t* bytes) { return base::LoadLittleEndian16(bytes); }

uint32_t ReadU32(const uint8_t* bytes) { return base::LoadLittleEndian32(bytes); }
