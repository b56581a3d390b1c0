#include "core/platform/text/utf8.h"

#include <cstring>
#include <memory>
#include <string>

#include "base/text/utf.h"

namespace {

// The conversion buffer that Utf8ToWide reuses, one per thread.
struct WideBuffer {
  std::unique_ptr<char16_t[]> units;
  size_t capacity = 0;
};
thread_local WideBuffer tWideBuffer;

}  // namespace

uint32_t Utf8DecodeChar(const char* bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char lead = p[0];
  int length;
  uint32_t offset;
  if (lead >= 0xF0) {
    length = 4, offset = 0x3C82080;
  } else if (lead >= 0xE0) {
    length = 3, offset = 0xE2080;
  } else if (lead >= 0xC0) {
    length = 2, offset = 0x3080;
  } else {
    return lead >= 0x80 ? 0 : lead;  // a stray continuation byte, or ASCII (NUL gives 0)
  }
  uint32_t value = lead;
  for (int i = 1; i < length; ++i) {
    if (p[i] < 0x80) return 0;  // also stops at the NUL
    value = value * 64 + p[i];
  }
  return value - offset;
}

unsigned WideLength(const char16_t* text) {
  unsigned n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

const char16_t* Utf8ToWide(const TString& text) {
  static const char16_t kEmpty[1] = {0};
  WideBuffer& buffer = tWideBuffer;
  const size_t length = text.Length();
  if (length == 0) {
    buffer.units.reset();
    buffer.capacity = 0;
    return kEmpty;
  }
  if (buffer.capacity < 2 * length + 1) {
    buffer.units.reset(new char16_t[2 * length + 1]);
    buffer.capacity = 2 * length + 1;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text.CStr());
  char16_t* out = buffer.units.get();
  // Every byte yields at most one unit (a 4-byte sequence yields two).
  while (*p) {
    char32_t c;
    const int used = base::DecodeUtf8(p, c);
    if (used == 0) {
      *out++ = static_cast<char16_t>(base::kReplacementCharacter);
      ++p;
      // The continuation bytes of a broken sequence are replaced one by one.
      continue;
    }
    p += used;
    out += base::EncodeUtf16(c, out);
  }
  *out = 0;
  return buffer.units.get();
}

TString WideToUtf8(const char16_t* text) {
  const unsigned n = WideLength(text);
  if (n == 0) return TString();
  const std::string out = base::Utf16ToUtf8({text, n}, base::UnpairedSurrogate::kReplace);
  return TString(out.c_str());
}
