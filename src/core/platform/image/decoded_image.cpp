/*
 * Gives image decoders their shared size rules, pixel buffers and refusal messages, and gives
 * users of a decoded image its pixels. The size checks work on numbers alone, so they can run
 * before a buffer exists. The edge from SquareEdge feeds MayAllocateSquare, and the size refusals
 * end in ReportImageFault.
 */
#include "core/platform/image/decoded_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/bytes/byte_order.h"

std::uint32_t TDecodedImage::PixelAt(int x, int y) const {
  // Only the upper bounds are tested, so x and y must not be negative. A 5 x 3 image held as its
  // own rows has edge 8, and (6, 1) gives 0.
  if (x >= pitch || y >= rows) return 0;
  const std::uint8_t* p = pixels.get() + static_cast<std::size_t>(y) * RowBytes() + static_cast<std::size_t>(x) * 4;
  return base::LoadLittleEndian32(p);
}

void TDecodedImage::CopyTo(std::uint32_t* target, std::size_t targetPitch, int targetWidth,
                           int targetHeight) const {
  const auto width = static_cast<std::size_t>(targetWidth);
  // With pitch 5 and a target width of 8, 5 pixels are copied and 3 cleared; a wider buffer is
  // cropped.
  const auto copied = static_cast<std::size_t>(std::clamp(pitch, 0, targetWidth));
  for (int y = 0; y < targetHeight; ++y) {
    std::uint32_t* row = target + static_cast<std::size_t>(y) * targetPitch;
    std::size_t from = 0;
    if (y < rows && pixels != nullptr) {
      std::memcpy(row, pixels.get() + static_cast<std::size_t>(y) * RowBytes(), copied * 4);
      from = copied;
    }
    // Rows below the buffer keep `from` at 0 and are cleared whole; pixels between the width and
    // targetPitch stay untouched.
    std::fill(row + from, row + width, 0u);
  }
}

void TDecodedImage::Reset() { *this = TDecodedImage{}; }

int SquareEdge(int width, int height) {
  const int side = std::max(width, height);
  // A side of 5 goes 1, 2, 4, 8; a side above 2^30 would overflow the doubling.
  int edge = 1;
  while (edge < side) {
    edge *= 2;
  }
  return edge;
}

// Takes 64-bit sides so that a declared size is tested before it is narrowed to int.
bool IsDecodableSize(long long width, long long height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

void ReportImageFault(const char* path, const TString& reason, ContentErrorOutput output) {
  ReportContentError(ContentError{TString(path), 0, 0, reason}, output);
}

void ReportImageTooLarge(const char* path, long long width, long long height) {
  ReportImageFault(path, TString::Format("the image is too large (%lld x %lld; a side may be at "
                                         "most %d pixels)",
                                         width, height, kMaxImageSide));
}

void ReportImageRefused(const char* path, long long width, long long height,
                        std::uint32_t largestSide) {
  TString reason =
      TString::Format("the display cannot use an image of this size (%lld x %lld)", width, height);
  if (largestSide > 0)
    reason += TString::Format(": its sides may be at most %u pixels", largestSide);
  ReportImageFault(path, reason);
}

bool MayAllocateSquare(const TDecodedImage& header, std::uint64_t describablePixels) {
  const auto edge = static_cast<std::uint64_t>(header.edge);
  const std::uint64_t pixels = edge * edge;
  const std::uint64_t imagePixels =
      static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
  // For 4100 x 2 at 4 channels the square takes 256 MiB, over the 16 MiB limit, and its 67108864
  // pixels exceed 4 * 8200, so only describablePixels can admit it.
  return pixels * static_cast<std::uint64_t>(header.channels) <= kImageSquareAnyFileBytes ||
         pixels <= describablePixels || pixels <= 4 * imagePixels;
}

TString SquareTooLargeReason(const TDecodedImage& header) {
  return TString::Format("the image (%d x %d) pads to a square of %d x %d pixels, more than its "
                         "data could fill",
                         header.width, header.height, header.edge, header.edge);
}

std::unique_ptr<std::uint8_t[]> AllocatePixels(std::size_t bytes, bool zeroed) {
  // The nothrow form turns exhausted memory into null instead of an exception; the trailing () is
  // what zeroes the bytes.
  std::uint8_t* buffer = zeroed ? new (std::nothrow) std::uint8_t[bytes]() : new (std::nothrow) std::uint8_t[bytes];
  return std::unique_ptr<std::uint8_t[]>(buffer);
}
