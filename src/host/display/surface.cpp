/*
 * Keeps a surface's pixels in one byte vector and carries out locks, blits, fills and flips on it.
 * Lock, Blt and Flip first finish queued 3-D drawing, then take a planned fault from the shared
 * device state, then test the lost and locked flags. Blt and Unlock end by raising the version
 * and, on a primary surface, calling FrontChanged; Flip does so for the surface it is called on.
 * Between Lock and Unlock, blits and flips that involve the surface are refused, since the caller
 * holds a raw pointer into the vector.
 */
#include "host/display/surface.h"

#include <algorithm>
#include <cstring>

#include "host/display/caps.h"
#include "host/display/device_shared.h"

namespace host::display {

Surface::Surface(std::shared_ptr<DeviceShared> shared, const SurfaceDesc& desc)
    : mShared(std::move(shared)), mDesc(desc) {
  const uint32_t rowBytes = desc.width * BytesPerPixel(desc.format);
  // Rounds each row up to a multiple of 4 bytes: 3 pixels of 2 bytes take 6, so the pitch is 8.
  // Code that walks rows must step by the pitch, not by width times pixel size.
  mPitch = static_cast<int32_t>((rowBytes + 3u) & ~3u);
  mPixels.assign(static_cast<size_t>(mPitch) * desc.height, 0);
  mVideoMemory = (desc.caps & surface_caps::kSystemMemory) == 0;
}

Surface::~Surface() {
  // Gives back the vector's present size. Flip swaps vectors, but AddAttachedSurface takes only a
  // back buffer of equal size and format, so the amount stays the same.
  if (mVideoMemory && mShared) mShared->ReleaseVideoMemory(mPixels.size());
}

Result Surface::Check(DeviceCall call) {
  // A planned fault wins over the real state, so a lost surface can still answer with another
  // code.
  if (auto fault = mShared->Fault(call)) return *fault;
  if (mLost) return Result::DDERR_SURFACELOST;
  return Result::DD_OK;
}

std::optional<Result> Surface::TakeFault(DeviceCall call) { return mShared->Fault(call); }

bool Surface::ResolveRect(const TRect* rect, TRect& out) const {
  if (rect == nullptr) {
    out = Bounds();
    return true;
  }
  // The output is written before the test, so after a false return it may hold a bad rectangle.
  // Right and bottom are exclusive: on a 640-wide surface, right may be 640 but left at most 639.
  out = *rect;
  return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom &&
         out.right <= static_cast<int32_t>(mDesc.width) && out.bottom <= static_cast<int32_t>(mDesc.height);
}

void Surface::FinishQueuedDrawing() const {
  if (mShared) mShared->FinishPendingWork();
}

Result Surface::Lock(const TRect* rect, LockedArea& out, uint32_t) {
  // Cleared first, so every failed lock leaves null bits and a zero pitch.
  out = {};
  FinishQueuedDrawing();
  const Result r = Check(DeviceCall::Lock);
  if (r != Result::DD_OK) return r;
  if (mLocked) return Result::DDERR_SURFACEBUSY;
  TRect area;
  if (!ResolveRect(rect, area)) return Result::DDERR_INVALIDRECT;
  mLocked = true;
  // With 4-byte pixels, a pitch of 2560 and an area starting at (10, 2), this points 2 * 2560 + 10
  // * 4 = 5160 bytes in.
  out.bits = Row(area.top) + static_cast<size_t>(area.left) * BytesPerPixel(mDesc.format);
  out.pitch = mPitch;
  return Result::DD_OK;
}

Result Surface::Unlock() {
  // Asks for the fault alone, not Check, so a surface lost while locked can still be unlocked. A
  // planned fault returns early and leaves the lock held.
  if (auto fault = mShared->Fault(DeviceCall::Unlock)) return *fault;
  if (!mLocked) return Result::DDERR_NOTLOCKED;
  mLocked = false;
  // Writes through the locked pointer go unseen, so each unlock counts as a change.
  Touch();
  if (mDesc.caps & surface_caps::kPrimarySurface) mShared->FrontChanged(*this);
  return Result::DD_OK;
}

namespace {

// Writes a raw pixel value into `count` pixels of a row.
void FillRow(uint8_t* row, uint32_t bytesPerPixel, int32_t count, uint32_t value) {
  if (bytesPerPixel == 4) {
    uint32_t* p = reinterpret_cast<uint32_t*>(row);
    std::fill(p, p + count, value);
  } else {
    // For 2-byte pixels only the low 16 bits of the value are used.
    const uint16_t v = static_cast<uint16_t>(value);
    for (int32_t i = 0; i < count; ++i) std::memcpy(row + 2 * i, &v, 2);
  }
}

}  // namespace

Result Surface::ColorFill(const TRect* rect, uint32_t fillValue) {
  return Blt(rect, nullptr, nullptr, blit_flags::kColorFill, fillValue);
}

Result Surface::Blt(const TRect* dstRect, Surface* src, const TRect* srcRect, uint32_t flags,
                    uint32_t fillValue) {
  // Queued drawing must land before the blit, or it could later overwrite the new pixels or be
  // missing from the source.
  FinishQueuedDrawing();
  Result r = Check(DeviceCall::Blt);
  if (r != Result::DD_OK) return r;
  if (mLocked) return Result::DDERR_SURFACEBUSY;
  TRect dst;
  if (!ResolveRect(dstRect, dst)) return Result::DDERR_INVALIDRECT;
  const uint32_t bpp = BytesPerPixel(mDesc.format);
  if (flags & blit_flags::kColorFill) {
    for (int32_t y = dst.top; y < dst.bottom; ++y) {
      FillRow(Row(y) + static_cast<size_t>(dst.left) * bpp, bpp, dst.Width(), fillValue);
    }
  } else {
    if (src == nullptr) return Result::E_INVALIDARG;
    if (src->mLost) return Result::DDERR_SURFACELOST;
    if (src->mLocked) return Result::DDERR_SURFACEBUSY;
    if (IsDepthFormat(src->mDesc.format) != IsDepthFormat(mDesc.format)) return Result::DDERR_INVALIDPIXELFORMAT;
    TRect from;
    if (!src->ResolveRect(srcRect, from)) return Result::DDERR_INVALIDRECT;
    const int32_t dw = dst.Width(), dh = dst.Height(), sw = from.Width(), sh = from.Height();
    // Source rows as 0xAARRGGBB (or raw for depth); a copy, so that a blit
    // within one surface reads the pixels as they were.
    std::vector<uint32_t> srcRow(static_cast<size_t>(sw));
    std::vector<uint32_t> outRow(static_cast<size_t>(dw));
    const bool sameFormat = src->mDesc.format == mDesc.format;
    std::vector<uint8_t> copy;
    const Surface* from_surface = src;
    if (src == this) {
      // The whole vector is copied, so sourceRow can use the same row offsets and pitch in the
      // copy.
      copy = mPixels;
    }
    auto sourceRow = [&](int32_t y) -> const uint8_t* {
      const uint8_t* base = copy.empty() ? from_surface->Row(y) : copy.data() + static_cast<size_t>(y) * mPitch;
      return base + static_cast<size_t>(from.left) * BytesPerPixel(src->mDesc.format);
    };
    for (int32_t y = 0; y < dh; ++y) {
      // Point sampling, rounded down: stretching 2 rows to 4 reads source rows 0, 0, 1, 1. The
      // product is 64-bit so that large sizes don't overflow.
      const int32_t sy = from.top + static_cast<int32_t>((static_cast<int64_t>(y) * sh) / dh);
      uint8_t* out = Row(dst.top + y) + static_cast<size_t>(dst.left) * bpp;
      if (sameFormat && sw == dw) {
        // Never overlapping: a blit within one surface reads from its copy.
        std::memcpy(out, sourceRow(sy), static_cast<size_t>(dw) * bpp);
        continue;
      }
      if (IsDepthFormat(mDesc.format)) {
        // Depth buffers only copy between equal formats and sizes.
        return Result::DDERR_INVALIDPIXELFORMAT;
      }
      // Differing formats or widths go through ARGB: convert the source row, pick a pixel for each
      // column, then convert to this format. Shrinking 4 columns to 2 picks columns 0 and 2.
      RowToArgb(src->mDesc.format, sourceRow(sy), srcRow.data(), sw);
      for (int32_t x = 0; x < dw; ++x) {
        outRow[static_cast<size_t>(x)] = srcRow[static_cast<size_t>((static_cast<int64_t>(x) * sw) / dw)];
      }
      RowFromArgb(mDesc.format, outRow.data(), out, dw);
    }
  }
  Touch();
  if (mDesc.caps & surface_caps::kPrimarySurface) mShared->FrontChanged(*this);
  return Result::DD_OK;
}

Result Surface::BltFast(int32_t x, int32_t y, Surface& src, const TRect* srcRect) {
  FinishQueuedDrawing();
  if (auto fault = mShared->Fault(DeviceCall::BltFast)) return *fault;
  TRect from;
  if (!src.ResolveRect(srcRect, from)) return Result::DDERR_INVALIDRECT;
  // Summed in 64 bits, so an x near the int32 limit fails the bounds test instead of wrapping.
  const int64_t right = static_cast<int64_t>(x) + from.Width();
  const int64_t bottom = static_cast<int64_t>(y) + from.Height();
  if (x < 0 || y < 0 || right > mDesc.width || bottom > mDesc.height) return Result::DDERR_INVALIDRECT;
  const TRect to(x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom));
  // Blt makes the lost and locked checks and can also return a fault planned for Blt.
  return Blt(&to, &src, &from, 0);
}

Result Surface::Flip() {
  FinishQueuedDrawing();
  Result r = Check(DeviceCall::Flip);
  if (r != Result::DD_OK) return r;
  if (!mBackBuffer) return Result::DDERR_NOTFLIPPABLE;
  if (mLocked || mBackBuffer->mLocked) return Result::DDERR_SURFACEBUSY;
  if (mBackBuffer->mLost) return Result::DDERR_SURFACELOST;
  // Exchanges the buffers without copying pixels. Row pointers taken earlier now belong to the
  // other surface, which is why both must be unlocked.
  mPixels.swap(mBackBuffer->mPixels);
  Touch();
  mBackBuffer->Touch();
  mShared->FrontChanged(*this);
  return Result::DD_OK;
}

Result Surface::GetFlipStatus(uint32_t) { return Check(DeviceCall::GetFlipStatus); }

Result Surface::IsLost() {
  if (auto fault = mShared->Fault(DeviceCall::IsLost)) return *fault;
  return mLost ? Result::DDERR_SURFACELOST : Result::DD_OK;
}

Result Surface::Restore() {
  FinishQueuedDrawing();
  if (auto fault = mShared->Fault(DeviceCall::Restore)) return *fault;
  if (mLost) {
    std::fill(mPixels.begin(), mPixels.end(), 0);
    mLost = false;
    Touch();
  }
  // Attached surfaces are restored even when this one was not lost, so one call on the front
  // serves the whole chain.
  if (mZBuffer) mZBuffer->Restore();
  if (mBackBuffer) mBackBuffer->Restore();
  return Result::DD_OK;
}

Result Surface::AddAttachedSurface(std::shared_ptr<Surface> surface) {
  if (auto fault = mShared->Fault(DeviceCall::AddAttachedSurface)) return *fault;
  if (!surface || surface.get() == this) return Result::E_INVALIDARG;
  if (IsDepthFormat(surface->Format())) {
    // A depth buffer may be larger than this surface but not smaller; a back buffer must match
    // exactly, because Flip swaps the pixel vectors while each surface keeps its own pitch and
    // format.
    if (surface->Width() < Width() || surface->Height() < Height()) return Result::E_INVALIDARG;
    mZBuffer = std::move(surface);
  } else {
    if (surface->Width() != Width() || surface->Height() != Height() || surface->Format() != Format()) {
      return Result::E_INVALIDARG;
    }
    mBackBuffer = std::move(surface);
  }
  return Result::DD_OK;
}

std::vector<uint32_t> Surface::ReadArgb() const {
  FinishQueuedDrawing();
  std::vector<uint32_t> out(static_cast<size_t>(mDesc.width) * mDesc.height);
  // Depth values have no colour, so a depth surface gives a full-sized result of zeros.
  if (IsDepthFormat(mDesc.format)) return out;
  for (uint32_t y = 0; y < mDesc.height; ++y) {
    RowToArgb(mDesc.format, Row(static_cast<int32_t>(y)), out.data() + static_cast<size_t>(y) * mDesc.width,
              static_cast<int>(mDesc.width));
  }
  return out;
}

}  // namespace host::display
