/*
 * Describes the surface formats and converts their pixels to and from 0xAARRGGBB. The lookups are
 * generated from the one format list in the header, so a format added there reaches them by
 * itself, while the conversion switches name each format and need a case by hand. The row
 * functions treat 4-byte formats as plain copies and send 2-byte ones pixel by pixel through
 * ToArgb and FromArgb.
 */
#include "host/display/pixel_format.h"

#include <cstring>

namespace host::display {

PixelFormatDesc DescribeFormat(PixelFormat format) {
  switch (format) {
#define HOST_DISPLAY_PIXEL_FORMAT_DESC(name, bytes, flags, bits, r, g, b, a) \
  case PixelFormat::k##name:                                                \
    return PixelFormatDesc{flags, bits, r, g, b, a};
    HOST_DISPLAY_PIXEL_FORMAT_LIST(HOST_DISPLAY_PIXEL_FORMAT_DESC)
#undef HOST_DISPLAY_PIXEL_FORMAT_DESC
  }
  return {};
}

uint32_t BytesPerPixel(PixelFormat format) {
  switch (format) {
#define HOST_DISPLAY_PIXEL_FORMAT_BYTES(name, bytes, ...) \
  case PixelFormat::k##name:                              \
    return bytes;
    HOST_DISPLAY_PIXEL_FORMAT_LIST(HOST_DISPLAY_PIXEL_FORMAT_BYTES)
#undef HOST_DISPLAY_PIXEL_FORMAT_BYTES
  }
  // Reached only by a value outside the enum, as every listed format returns above.
  return 4;
}

const char* FormatName(PixelFormat format) {
  switch (format) {
#define HOST_DISPLAY_PIXEL_FORMAT_NAME(name, ...) \
  case PixelFormat::k##name:                      \
    return #name;
    HOST_DISPLAY_PIXEL_FORMAT_LIST(HOST_DISPLAY_PIXEL_FORMAT_NAME)
#undef HOST_DISPLAY_PIXEL_FORMAT_NAME
  }
  return "";
}

bool IsDepthFormat(PixelFormat format) { return format == PixelFormat::kZ16 || format == PixelFormat::kZ32; }
bool HasAlpha(PixelFormat format) { return DescribeFormat(format).alphaMask != 0; }

// Every field must match: X8R8G8B8 and A8R8G8B8 share their colour masks and differ only in flags
// and alpha mask. Without a match `out` is left untouched.
bool FindFormat(const PixelFormatDesc& desc, PixelFormat& out) {
#define HOST_DISPLAY_PIXEL_FORMAT_FIND(name, ...)           \
  if (DescribeFormat(PixelFormat::k##name) == desc) {       \
    out = PixelFormat::k##name;                             \
    return true;                                            \
  }
  HOST_DISPLAY_PIXEL_FORMAT_LIST(HOST_DISPLAY_PIXEL_FORMAT_FIND)
#undef HOST_DISPLAY_PIXEL_FORMAT_FIND
  return false;
}

namespace {

// Repeating the top bits maps the full range onto 0 to 255: 31 gives 248 | 7 = 255 and 16 gives
// 128 | 4 = 132, where a shift alone would stop at 248.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return (v << 4) | v; }

}  // namespace

uint32_t ToArgb(PixelFormat format, uint32_t p) {
  switch (format) {
    case PixelFormat::kX8R8G8B8:
      // The unused top byte may hold anything, so it is forced to opaque.
      return p | 0xFF000000u;
    case PixelFormat::kA8R8G8B8:
      return p;
    case PixelFormat::kR5G6B5:
      return 0xFF000000u | Expand5((p >> 11) & 31) << 16 | Expand6((p >> 5) & 63) << 8 | Expand5(p & 31);
    case PixelFormat::kA4R4G4B4:
      return Expand4((p >> 12) & 15) << 24 | Expand4((p >> 8) & 15) << 16 | Expand4((p >> 4) & 15) << 8 |
             Expand4(p & 15);
    case PixelFormat::kZ16:
    case PixelFormat::kZ32:
      return p;
  }
  return p;
}

uint32_t FromArgb(PixelFormat format, uint32_t c) {
  switch (format) {
    case PixelFormat::kX8R8G8B8:
      return c | 0xFF000000u;
    case PixelFormat::kA8R8G8B8:
      return c;
    case PixelFormat::kR5G6B5:
      // Each channel keeps its top bits, without rounding, and is shifted straight into place:
      // 0xFF804020 gives 0x8000 | 0x0200 | 0x0004 = 0x8204. A pixel widened by ToArgb therefore
      // comes back unchanged.
      return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    case PixelFormat::kA4R4G4B4:
      // Four top bits of each channel: 0xFF804020 becomes 0xF842.
      return ((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F);
    case PixelFormat::kZ16:
    case PixelFormat::kZ32:
      return c;
  }
  return c;
}

void RowToArgb(PixelFormat format, const uint8_t* src, uint32_t* dst, int count) {
  if (BytesPerPixel(format) == 4) {
    // These formats already have the 0xAARRGGBB layout, so the row is copied whole and only
    // X8R8G8B8 needs its top byte set afterwards.
    std::memcpy(dst, src, static_cast<size_t>(count) * 4);
    if (format == PixelFormat::kX8R8G8B8) {
      for (int i = 0; i < count; ++i) dst[i] |= 0xFF000000u;
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    uint16_t p;
    // Copying the two bytes avoids relying on `src` being aligned for a 16-bit read.
    std::memcpy(&p, src + 2 * i, 2);
    dst[i] = ToArgb(format, p);
  }
}

void RowFromArgb(PixelFormat format, const uint32_t* src, uint8_t* dst, int count) {
  if (BytesPerPixel(format) == 4) {
    if (format == PixelFormat::kX8R8G8B8) {
      uint32_t* out = reinterpret_cast<uint32_t*>(dst);
      for (int i = 0; i < count; ++i) out[i] = src[i] | 0xFF000000u;
    } else {
      std::memcpy(dst, src, static_cast<size_t>(count) * 4);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    // The cast loses nothing for the 2-byte colour formats, whose masks keep the result within 16
    // bits.
    const uint16_t p = static_cast<uint16_t>(FromArgb(format, src[i]));
    std::memcpy(dst + 2 * i, &p, 2);
  }
}

}  // namespace host::display
