#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/math/rect.h"
#include "host/display/fault_plan.h"
#include "host/display/pixel_format.h"
#include "host/display/result_codes.h"

namespace host::display {

class DeviceShared;

// What a surface is asked to be: its size, format and capabilities
// (surface_caps bits in the first and second word).
struct SurfaceDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelFormat format = PixelFormat::kX8R8G8B8;
  uint32_t caps = 0;
  uint32_t caps2 = 0;
};

// The pixels of a locked surface: the first byte of the locked area and the
// distance in bytes between rows.
struct LockedArea {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
};

// A rectangle of pixels in one of the device's formats: the screen's front
// and back buffers, off-screen surfaces, textures and depth buffers. Pixels
// are reached by locking; the device's blits copy, stretch and fill. A
// surface is lost when the display mode changes and must be restored (its
// pixels then read as zero) before it can be used again.
//
// Not safe for concurrent use of one surface; different surfaces may be used
// from different threads (the caller serialises access to shared ones).
class Surface {
 public:
  // Made by the device (DisplayDevice::CreateSurface); `shared` accounts
  // video memory and carries the planned faults.
  Surface(std::shared_ptr<DeviceShared> shared, const SurfaceDesc& desc);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  const SurfaceDesc& Desc() const { return mDesc; }
  uint32_t Width() const { return mDesc.width; }
  uint32_t Height() const { return mDesc.height; }
  PixelFormat Format() const { return mDesc.format; }
  PixelFormatDesc GetPixelFormat() const { return DescribeFormat(mDesc.format); }
  int32_t Pitch() const { return mPitch; }

  // Locks the whole surface (rect null) or a rectangle of it for direct
  // access. DDERR_SURFACEBUSY when already locked, DDERR_INVALIDRECT for a
  // rectangle that is empty or outside the surface, DDERR_SURFACELOST when
  // lost.
  Result Lock(const TRect* rect, LockedArea& out, uint32_t lockFlags = 0);
  // Ends the lock; DDERR_NOTLOCKED when the surface is not locked.
  Result Unlock();
  bool IsLocked() const { return mLocked; }

  // Copies src's rectangle (whole surface when null) into this surface's
  // rectangle (whole surface when null), stretching with point sampling when
  // the sizes differ and converting between colour formats. With
  // blit_flags::kColorFill, src is not used and the rectangle is filled with
  // `fillValue`, a raw pixel in this surface's format. A rectangle that is
  // empty or reaches outside its surface gives DDERR_INVALIDRECT; nothing is
  // written then.
  Result Blt(const TRect* dstRect, Surface* src, const TRect* srcRect, uint32_t flags,
             uint32_t fillValue = 0);
  // Copies src's rectangle unscaled to (x, y); the copy must lie inside this
  // surface (DDERR_INVALIDRECT otherwise).
  Result BltFast(int32_t x, int32_t y, Surface& src, const TRect* srcRect);
  // Fills the rectangle (whole surface when null) with a raw pixel value.
  Result ColorFill(const TRect* rect, uint32_t fillValue);

  // Flip chain (a full-screen primary with its attached back buffer): the
  // back buffer's pixels become the front's and the back buffer holds the
  // old front. DDERR_NOTFLIPPABLE for a surface without a back buffer.
  Result Flip();
  // DD_OK when a flip can be made / the last flip is done;
  // DDERR_WASSTILLDRAWING is only ever planned by tests.
  Result GetFlipStatus(uint32_t flags);

  // DD_OK or DDERR_SURFACELOST.
  Result IsLost();
  // Makes a lost surface usable again; its pixels are cleared.
  Result Restore();
  void MarkLost() { mLost = true; }

  // Attaches a depth buffer (or, for a flip chain, the back buffer).
  Result AddAttachedSurface(std::shared_ptr<Surface> surface);
  std::shared_ptr<Surface> AttachedZBuffer() const { return mZBuffer; }
  std::shared_ptr<Surface> AttachedBackBuffer() const { return mBackBuffer; }

  // Changes to the pixels since creation; the rasteriser keeps converted
  // copies of 16-bit textures and refreshes them when this moves.
  uint64_t Version() const { return mVersion; }
  void Touch() { ++mVersion; }

  // The planned fault of an operation that works on this surface (the
  // helper library's loads), or none.
  std::optional<Result> TakeFault(DeviceCall call);

  // Raw access for the device's own drawing code (no lock, no checks, and
  // drawing a 3-D device has queued may not be done yet: FinishQueuedDrawing
  // does it).
  uint8_t* Row(int32_t y) { return mPixels.data() + static_cast<size_t>(y) * mPitch; }
  const uint8_t* Row(int32_t y) const { return mPixels.data() + static_cast<size_t>(y) * mPitch; }
  TRect Bounds() const { return TRect(0, 0, static_cast<int32_t>(mDesc.width), static_cast<int32_t>(mDesc.height)); }

  // Does the drawing that 3-D devices have queued on the device's surfaces
  // (locking, blitting, flipping and reading do it first).
  void FinishQueuedDrawing() const;
  // Reads the whole surface as 0xAARRGGBB pixels, rows without gaps.
  std::vector<uint32_t> ReadArgb() const;

  // Bytes of pixel memory (for video-memory accounting).
  size_t ByteSize() const { return mPixels.size(); }
  bool InVideoMemory() const { return mVideoMemory; }

 private:
  friend class DisplayDevice;
  // The planned fault of the call, else DDERR_SURFACELOST when lost.
  Result Check(DeviceCall call);
  // The rectangle (whole surface when null), checked to lie inside.
  bool ResolveRect(const TRect* rect, TRect& out) const;

  std::shared_ptr<DeviceShared> mShared;
  SurfaceDesc mDesc;
  int32_t mPitch = 0;
  std::vector<uint8_t> mPixels;
  bool mLocked = false;
  bool mLost = false;
  bool mVideoMemory = false;
  uint64_t mVersion = 0;
  std::shared_ptr<Surface> mZBuffer;
  std::shared_ptr<Surface> mBackBuffer;
};

}  // namespace host::display
