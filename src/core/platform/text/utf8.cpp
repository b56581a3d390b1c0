#include "core/platform/text/utf8.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of a well-formed UTF-8 sequence at `p` (1 to 4) with its code point,
// or 0 when the bytes there do not start one. Overlong forms, surrogates and
// values above U+10FFFF are malformed.
int DecodeStrict(const unsigned char* p, uint32_t& out) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  int length;
  uint32_t value;
  uint32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the NUL
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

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
    uint32_t c;
    const int used = DecodeStrict(p, c);
    if (used == 0) {
      *out++ = kReplacement;
      ++p;
      // The continuation bytes of a broken sequence are replaced one by one.
      continue;
    }
    p += used;
    if (c >= 0x10000) {
      c -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 | (c >> 10));
      *out++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(c);
    }
  }
  *out = 0;
  return buffer.units.get();
}

TString WideToUtf8(const char16_t* text) {
  const unsigned n = WideLength(text);
  if (n == 0) return TString();
  std::string out;
  out.reserve(3 * static_cast<size_t>(n));
  for (unsigned i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return TString(out.c_str());
}
