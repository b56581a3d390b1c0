/*
 * Brings what was drawn on the back buffer into a texture's surface, as colour, as alpha, or by
 * forcing the texture's alpha to full. Colour goes by a blit first and pixel by pixel only when
 * that fails. The pixel routes share one path: scope guards lock the surfaces, each texture row is
 * unpacked to 32-bit ARGB, a lambda changes it, and it is packed back in the surface's own format.
 * They stay within the image, leaving the padding of a larger surface alone, and call Touch on the
 * surface once the rows are written.
 */
#include "core/render/display/render_target_copies.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/render/display/dx_error_report.h"
#include "host/display/caps.h"
#include "host/display/pixel_format.h"

using host::display::LockedArea;
using host::display::Result;
using host::display::Surface;

namespace {

constexpr const char* kTargetCopySource = "dxtargetcopy";

// A locked surface that unlocks when the copy is done.
class SurfaceLock {
 public:
  explicit SurfaceLock(Surface& surface) : mSurface(surface) {
    mResult = surface.Lock(nullptr, mArea, host::display::lock_flags::kWait);
  }
  // Unlocks only after a successful lock, so early returns in the copies need no clean-up of their
  // own.
  ~SurfaceLock() {
    if (Locked()) {
      mSurface.Unlock();
    }
  }
  // A copied guard would unlock the same surface twice.
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool Locked() const { return mResult == Result::DD_OK; }
  Result LockResult() const { return mResult; }
  // Valid only while Locked() holds, since the pointer and pitch come from the lock.
  uint8_t* Row(uint32_t y) const { return mArea.bits + static_cast<ptrdiff_t>(y) * mArea.pitch; }

 private:
  Surface& mSurface;
  LockedArea mArea;
  Result mResult = Result::DD_OK;
};

// Reads one raw pixel of 2, 3 or 4 bytes.
uint32_t RawPixel(const uint8_t* at, uint32_t bytes) {
  // Starts at zero so that a 2- or 3-byte pixel leaves the upper bytes clear. The memcpy also
  // copes with 3-byte pixels, which are not aligned for a wider read.
  uint32_t p = 0;
  std::memcpy(&p, at, bytes);
  return p;
}

// Zero marks a depth the copies cannot read; they then return with the texture unchanged.
uint32_t SourceBytes(uint32_t bitCount) {
  switch (bitCount) {
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

// Runs `change` over the 0xAARRGGBB pixels of each texture row (width
// pixels), whatever the texture surface's format.
template <typename Change>
void ChangeTextureRows(SurfaceLock& lock, const TRenderTargetImage& target, uint32_t width, uint32_t height,
                       Change change) {
  // One buffer serves all rows. A change that alters only some channels still has the others from
  // the unpacking, so they are written back with it.
  std::vector<uint32_t> row(width);
  const auto format = target.surface->Format();
  for (uint32_t y = 0; y < height; ++y) {
    host::display::RowToArgb(format, lock.Row(y), row.data(), static_cast<int>(width));
    change(y, row);
    host::display::RowFromArgb(format, row.data(), lock.Row(y), static_cast<int>(width));
  }
}

// Needs a surface, which the callers check first. The smaller of image and surface size keeps the
// row loops inside the locked memory.
uint32_t ImageWidth(const TRenderTargetImage& t) { return std::min(t.width, t.surface->Width()); }
uint32_t ImageHeight(const TRenderTargetImage& t) { return std::min(t.height, t.surface->Height()); }

}  // namespace

uint8_t ExtractChannel(uint32_t p, uint32_t mask) {
  if (mask == 0) {
    return 0;
  }
  // Expects the mask's bits to be contiguous. For mask 0xF800 the shift is 11 + 5 - 8 = 8, so
  // pixel 0xFFFF gives 0xF8; for 0x001F it is 0 + 5 - 8 = -3, a left shift, which also gives 0xF8.
  const int low = std::countr_zero(mask);
  const int shift = low + std::popcount(mask) - 8;
  const uint32_t field = p & mask;
  return static_cast<uint8_t>(shift >= 0 ? field >> shift : field << -shift);
}

void MakeRenderTargetOpaque(const TRenderTargetImage& target) {
  if (!target.alpha || !target.surface) {
    return;
  }
  SurfaceLock lock(*target.surface);
  if (!lock.Locked()) {
    return;
  }
  ChangeTextureRows(lock, target, ImageWidth(target), ImageHeight(target), [](uint32_t, std::vector<uint32_t>& row) {
    for (uint32_t& p : row) p |= 0xFF000000u;
  });
  target.surface->Touch();
}

void CopyRenderTargetArea(Surface& backBuffer, const TRenderTargetImage& target, const TRect& rect,
                          const DxErrorReport& errors) {
  if (!target.surface) {
    return;
  }
  // A good result ends here; a failed blit has been through the error report before the copy by
  // hand starts.
  if (errors.Check(target.surface->Blt(&rect, &backBuffer, &rect, host::display::blit_flags::kWait),
                   kTargetCopySource, __LINE__)) {
    return;
  }
  CopyRenderTargetByHand(backBuffer, target, rect, errors);
}

void CopyRenderTargetByHand(Surface& backBuffer, const TRenderTargetImage& target, const TRect& rect,
                            const DxErrorReport& errors) {
  if (!target.surface || rect.IsEmpty()) {
    return;
  }
  SurfaceLock back(backBuffer);
  if (!back.Locked()) {
    errors.Check(back.LockResult(), kTargetCopySource, __LINE__);
    return;
  }
  // Only the size of `rect` counts here, not its corner: (10, 20, 110, 70) copies at most 100x50
  // pixels from the top left. The empty check above comes before the casts to unsigned.
  const uint32_t width =
      std::min({static_cast<uint32_t>(rect.Width()), ImageWidth(target), backBuffer.Width()});
  const uint32_t height =
      std::min({static_cast<uint32_t>(rect.Height()), ImageHeight(target), backBuffer.Height()});
  SurfaceLock texture(*target.surface);
  if (!texture.Locked()) {
    return;
  }
  const host::display::PixelFormatDesc format = backBuffer.GetPixelFormat();
  const uint32_t bytes = SourceBytes(format.bitCount);
  if (bytes == 0) {
    return;
  }
  ChangeTextureRows(texture, target, width, height, [&](uint32_t y, std::vector<uint32_t>& row) {
    const uint8_t* source = back.Row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = RawPixel(source + static_cast<size_t>(x) * bytes, bytes);
      // A 16-bit pixel 0xF800 with 5-6-5 masks becomes 0xFFF80000.
      row[x] = 0xFF000000u | uint32_t{ExtractChannel(p, format.redMask)} << 16 |
               uint32_t{ExtractChannel(p, format.greenMask)} << 8 | ExtractChannel(p, format.blueMask);
    }
  });
  target.surface->Touch();
}

void CopyRenderTargetAlpha(Surface& backBuffer, const TRenderTargetImage& target) {
  if (!target.alpha || !target.surface) {
    return;
  }
  SurfaceLock back(backBuffer);
  if (!back.Locked()) {
    return;
  }
  // Pixels of the image beyond the back buffer keep the alpha they had.
  const uint32_t width = std::min(ImageWidth(target), backBuffer.Width());
  const uint32_t height = std::min(ImageHeight(target), backBuffer.Height());
  SurfaceLock texture(*target.surface);
  if (!texture.Locked()) {
    return;
  }
  const host::display::PixelFormatDesc format = backBuffer.GetPixelFormat();
  const uint32_t bytes = SourceBytes(format.bitCount);
  if (bytes == 0) {
    return;
  }
  ChangeTextureRows(texture, target, width, height, [&](uint32_t y, std::vector<uint32_t>& row) {
    const uint8_t* source = back.Row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* at = source + static_cast<size_t>(x) * bytes;
      // 32-bit pixels give their first byte; narrower ones their red channel.
      const uint8_t grey = bytes == 4 ? at[0] : ExtractChannel(RawPixel(at, bytes), format.redMask);
      // Replaces the top byte alone: 0x80123456 with grey 0x40 becomes 0x40123456.
      row[x] = (row[x] & 0x00FFFFFFu) | uint32_t{grey} << 24;
    }
  });
  target.surface->Touch();
}
