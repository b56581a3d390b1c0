#pragma once

#include <cstdint>

namespace host::display {

// The pixel formats a surface can have: bytes per pixel, the DirectDraw
// pixel-format flags and the channel masks. Declared once.
//   X(name, bytes, flags, bitCount, red, green, blue, alpha)
#define HOST_DISPLAY_PIXEL_FORMAT_LIST(X)                                        \
  X(X8R8G8B8, 4, 0x40u, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00000000u)  \
  X(A8R8G8B8, 4, 0x41u, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u)  \
  X(R5G6B5, 2, 0x40u, 16, 0x0000F800u, 0x000007E0u, 0x0000001Fu, 0x00000000u)    \
  X(A4R4G4B4, 2, 0x41u, 16, 0x00000F00u, 0x000000F0u, 0x0000000Fu, 0x0000F000u)  \
  X(Z16, 2, 0x400u, 16, 0u, 0u, 0u, 0u)                                          \
  X(Z32, 4, 0x400u, 32, 0u, 0u, 0u, 0u)

enum class PixelFormat : uint8_t {
#define HOST_DISPLAY_PIXEL_FORMAT_ENUM(name, ...) k##name,
  HOST_DISPLAY_PIXEL_FORMAT_LIST(HOST_DISPLAY_PIXEL_FORMAT_ENUM)
#undef HOST_DISPLAY_PIXEL_FORMAT_ENUM
};

// A pixel format as callers read it from a surface (the DirectDraw record's
// fields that matter): flags, bits per pixel and the four channel masks.
struct PixelFormatDesc {
  uint32_t flags = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
  bool operator==(const PixelFormatDesc&) const = default;
};

PixelFormatDesc DescribeFormat(PixelFormat format);
uint32_t BytesPerPixel(PixelFormat format);
const char* FormatName(PixelFormat format);
bool IsDepthFormat(PixelFormat format);
bool HasAlpha(PixelFormat format);
// The format with exactly this description, when there is one.
bool FindFormat(const PixelFormatDesc& desc, PixelFormat& out);

// Converts one pixel between the surface format and 0xAARRGGBB. Colour
// formats only; a format without alpha reads as opaque. Narrow channels
// are widened by repeating their top bits (0x1F -> 0xFF).
uint32_t ToArgb(PixelFormat format, uint32_t pixel);
uint32_t FromArgb(PixelFormat format, uint32_t argb);

// Whole rows of colour pixels to and from 0xAARRGGBB.
void RowToArgb(PixelFormat format, const uint8_t* src, uint32_t* dst, int count);
void RowFromArgb(PixelFormat format, const uint32_t* src, uint8_t* dst, int count);

}  // namespace host::display
