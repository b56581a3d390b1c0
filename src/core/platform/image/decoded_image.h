#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/platform/log/content_error.h"
#include "core/platform/text/string.h"

// A decoded image as the decoders hand it to textures. The image stands in
// the top-left corner of a square whose edge is the smallest power of two
// not below its larger side (the texture it is made for); the buffer holds
// `rows` rows of `pitch` pixels of that square, top row first, and the
// square outside the buffer reads as zero. The PNG and JPEG decoders hold
// the image's own rows only (pitch = width, rows = height), so nothing is
// allocated or cleared for the padding; the JPEG-2000 decoder holds the
// whole square, its padding repeating the image's last column and row.
// Each pixel is 4 bytes blue, green, red, alpha (a little-endian
// 0xAARRGGBB), or 1 byte, a palette index, when a PNG palette is kept.
struct TDecodedImage {
  std::unique_ptr<std::uint8_t[]> pixels;
  int width = 0;
  int height = 0;
  int edge = 0;
  int pitch = 0;  // pixels from one row of the buffer to the next
  int rows = 0;   // rows in the buffer
  int channels = 0;  // bytes per pixel: 4, or 1 for palette indices
  bool hasAlpha = false;

  std::size_t RowBytes() const { return static_cast<std::size_t>(pitch) * static_cast<std::size_t>(channels); }
  // The buffer's size in bytes.
  std::size_t ByteCount() const { return RowBytes() * static_cast<std::size_t>(rows); }
  // The buffer holds the image's rows alone, or the whole square.
  void HoldImageRows() { pitch = width, rows = height; }
  void HoldSquare() { pitch = rows = edge; }
  // The pixel at (x, y) of the square (x and y below the edge) of a 4-byte
  // image as 0xAARRGGBB: 0 outside the buffer.
  std::uint32_t PixelAt(int x, int y) const;
  // Copies the buffer into `target` (`targetPitch` pixels from one row to
  // the next) as far as `width` x `height` pixels, zero where the buffer
  // does not reach: the top-left corner of the square on a surface of its
  // own size. A 4-byte image only.
  void CopyTo(std::uint32_t* target, std::size_t targetPitch, int width, int height) const;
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

// Says once per file (ReportContentError: standard error and the log) why a
// decoder could not read an image: "<path>: <reason>". A warning about an
// image that still decodes goes to the log alone (kLogOnly).
void ReportImageFault(const char* path, const TString& reason,
                      ContentErrorOutput output = ContentErrorOutput::kNamed);

// Says why an image is refused for its size: "<path>: the image is too
// large (W x H; a side may be at most 8192 pixels)".
void ReportImageTooLarge(const char* path, long long width, long long height);

// Asked by a decoder once it knows an image's size, before it allocates
// anything of that size: `header` has width, height and edge but no pixels.
// False refuses the image; the load fails with ReportImageRefused's line.
using TImageSizeCheck = std::function<bool(const TDecodedImage& header)>;

// Says that the caller cannot use an image of this size (the display's
// texture limits): "<path>: the display cannot use an image of this size
// (W x H)", then, where the caller named the largest side it takes,
// ": its sides may be at most <largestSide> pixels".
void ReportImageRefused(const char* path, long long width, long long height,
                        std::uint32_t largestSide = 0);

// What a decoder allocates is the square, not the image: a 4100 x 2 image
// pads to 8192 x 8192 (256 MiB). A square buffer up to this size may be
// allocated for any image; a larger one only where the image fills a
// quarter of it or more (as any image does whose sides both pass half the
// edge), or where the file's data could describe an image as large as the
// square (MayAllocateSquare).
constexpr std::uint64_t kImageSquareAnyFileBytes = std::uint64_t{16} << 20;

// Whether a decoder may allocate the square buffer of `header` (edge x
// edge pixels of `header.channels` bytes) for a file whose data can
// describe at most `describablePixels` pixels (see above): so a file of a
// hundred bytes that declares 4100 x 2 pixels is refused before anything
// is allocated, while an image of any size up to kMaxImageSide that its
// data can describe still decodes.
bool MayAllocateSquare(const TDecodedImage& header, std::uint64_t describablePixels);

// The reason a decoder gives when MayAllocateSquare refuses: "the image
// (W x H) pads to a square of E x E pixels, more than its data could fill".
TString SquareTooLargeReason(const TDecodedImage& header);

// A new buffer of `bytes` bytes, zero-filled when asked; null when memory is
// exhausted. Decoders that write every byte themselves skip the clearing.
std::unique_ptr<std::uint8_t[]> AllocatePixels(std::size_t bytes, bool zeroed);
