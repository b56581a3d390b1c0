#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// A decoded image as the decoders hand it to textures: a square buffer whose
// edge is the smallest power of two not below the larger image side, rows of
// `edge` pixels, top row first, the image in the top-left corner. Each pixel
// is 4 bytes blue, green, red, alpha (a little-endian 0xAARRGGBB), or 1 byte,
// a palette index, when a PNG palette is kept.
struct TDecodedImage {
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0;
  int height = 0;
  int edge = 0;
  int channels = 0;  // bytes per pixel: 4, or 1 for palette indices
  bool hasAlpha = false;

  std::size_t RowBytes() const { return static_cast<std::size_t>(edge) * static_cast<std::size_t>(channels); }
  std::size_t ByteCount() const { return RowBytes() * static_cast<std::size_t>(edge); }
  // The pixel at (x, y) of a 4-byte buffer as 0xAARRGGBB.
  std::uint32_t PixelAt(int x, int y) const;
  // Empties the image (no buffer, all sizes zero).
  void Reset();
};

// Largest image side the decoders accept; larger images fail before any
// pixel buffer is allocated. The square buffer of the largest image is
// 8192 x 8192 x 4 bytes (256 MiB).
constexpr int kMaxImageSide = 8192;

// The square buffer's edge for an image: the smallest power of two not below
// max(width, height), 1 for a 1 x 1 image. Sides must be in 1..kMaxImageSide.
int SquareEdge(int width, int height);

// True when both sides are in 1..kMaxImageSide.
bool IsDecodableSize(long long width, long long height);

// Says why an image is refused for its size, in the log and on standard
// error: "<loader>: <path>: image too large (W x H; a side may be at most
// 8192 pixels)".
void ReportImageTooLarge(const char* loader, const char* path, long long width, long long height);

// Asked by a decoder once it knows an image's size, before it allocates
// anything of that size: `header` has width, height and edge but no pixels.
// False refuses the image; the load fails with ReportImageRefused's line.
using TImageSizeCheck = std::function<bool(const TDecodedImage& header)>;

// Says that the caller cannot use an image of this size (the display's
// texture limits), in the log and on standard error: "<loader>: <path>: the
// display cannot use an image of this size (W x H)".
void ReportImageRefused(const char* loader, const char* path, long long width, long long height);

// Zeroes the buffer outside the image's top-left width x height corner:
// the end of each image row and every row below the image.
void ClearPadding(TDecodedImage& image);

// A new buffer of `bytes` bytes, zero-filled when asked; null when memory is
// exhausted. Decoders that write every byte themselves skip the clearing.
std::unique_ptr<std::uint8_t[]> AllocatePixels(std::size_t bytes, bool zeroed);
