/*
 * Builds transform matrices by value, and makes and fills texture surfaces. The matrix builders
 * keep no state and don't depend on each other. For textures, CreateTexture settles a size and
 * format the device accepts and gets a surface from the display; LoadTextureFromMemory then writes
 * pixels into a surface, checking the source buffer and rectangle before it locks anything. Pixels
 * pass through 32-bit ARGB words on the way, so source and texture formats may differ. Both
 * texture calls first ask for a planned fault and return it before looking at their arguments.
 */
#include "host/display/raster/d3dx.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "host/display/caps.h"
#include "host/display/display_device.h"
#include "host/display/fault_plan.h"
#include "host/display/surface.h"

namespace host::display::d3dx {

TMatrix4 MatrixIdentity() { return TMatrix4(); }

TMatrix4 MatrixMultiply(const TMatrix4& a, const TMatrix4& b) { return TMatrix4::Multiply(a, b); }

// Only the fourth row is written: the default-constructed matrix must already be the identity, as
// MatrixIdentity also assumes.
TMatrix4 MatrixTranslation(float x, float y, float z) {
  TMatrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

TMatrix4 MatrixScaling(float x, float y, float z) {
  TMatrix4 m;
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  return m;
}

TMatrix4 MatrixRotationX(float angle) {
  TMatrix4 m;
  m.RotateX(angle);
  return m;
}

TMatrix4 MatrixRotationY(float angle) {
  TMatrix4 m;
  m.RotateY(angle);
  return m;
}

TMatrix4 MatrixRotationZ(float angle) {
  TMatrix4 m;
  m.RotateZ(angle);
  return m;
}

// The fourth column copies view z into w, so the later divide gives perspective. Depth maps zNear
// to 0 and zFar to 1: with 1 and 101 the terms are 1.01 and -1.01, so z = 101 gives (102.01 -
// 1.01) / 101 = 1. `fovY` is in radians; zNear and zFar must differ, and aspect must not be 0.
TMatrix4 MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY * 0.5f);
  const float xScale = yScale / aspect;
  return TMatrix4(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zFar / (zFar - zNear), 1, 0, 0,
                  -zNear * zFar / (zFar - zNear), 0);
}

// Maps l..r to -1..1, b..t to -1..1 and zn..zf to 0..1. Passing b greater than t turns y
// downwards: with t = 0 and b = 480, y = 0 lands on 1 and y = 480 on -1.
TMatrix4 MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
  return TMatrix4(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                  (t + b) / (b - t), zn / (zn - zf), 1);
}

TMatrix4 MatrixLookAtLH(const TVec3& eye, const TVec3& at, const TVec3& up) { return TMatrix4::LookAt(eye, at, up); }

namespace {

// Gives 1 for 0 and 8 for 5. Growth stops at 2^30, so a larger `v` yields 2^30; without that bound
// the shift would reach 0 and the loop would not end.
uint32_t RoundUpToPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < (1u << 30)) p <<= 1;
  return p;
}

// Leaves `out` untouched when it returns false.
bool DeviceFormat(SurfaceFormat f, PixelFormat& out) {
  switch (f) {
    case SurfaceFormat::A8R8G8B8: out = PixelFormat::kA8R8G8B8; return true;
    case SurfaceFormat::X8R8G8B8: out = PixelFormat::kX8R8G8B8; return true;
    case SurfaceFormat::R5G6B5: out = PixelFormat::kR5G6B5; return true;
    case SurfaceFormat::A4R4G4B4: out = PixelFormat::kA4R4G4B4; return true;
    default: return false;
  }
}

bool FormatHasAlpha(SurfaceFormat f) {
  return f == SurfaceFormat::A8R8G8B8 || f == SurfaceFormat::A1R5G5B5 || f == SurfaceFormat::A4R4G4B4;
}

}  // namespace

Result CreateTexture(DisplayDevice& display, const Device3DDesc& caps, uint32_t flags, uint32_t& width,
                     uint32_t& height, SurfaceFormat& format, std::shared_ptr<Surface>& out, uint32_t& mipLevels) {
  // Cleared first, so that every early return leaves the caller without a stale surface.
  out.reset();
  if (auto fault = display.Faults().Take(DeviceCall::CreateTexture)) return *fault;
  if (width == 0 || height == 0) return Result::E_INVALIDARG;
  uint32_t w = width, h = height;
  if (caps.triTextureCaps & (texture_caps::kPow2 | texture_caps::kSquareOnly)) {
    w = RoundUpToPowerOfTwo(w);
    h = RoundUpToPowerOfTwo(h);
  }
  // Squared after rounding: 300x100 becomes 512x128, then 512x512. The maximum sizes are applied
  // last, and 0 there means no limit.
  if (caps.triTextureCaps & texture_caps::kSquareOnly) w = h = std::max(w, h);
  if (caps.maxTextureWidth != 0) w = std::min(w, caps.maxTextureWidth);
  if (caps.maxTextureHeight != 0) h = std::min(h, caps.maxTextureHeight);
  PixelFormat pf;
  if (!DeviceFormat(format, pf)) {
    // Both replacements are formats DeviceFormat knows, so the second call always fills `pf`.
    format = FormatHasAlpha(format) ? SurfaceFormat::A8R8G8B8 : SurfaceFormat::X8R8G8B8;
    DeviceFormat(format, pf);
  }
  SurfaceDesc desc;
  desc.width = w;
  desc.height = h;
  desc.format = pf;
  desc.caps = surface_caps::kTexture;
  const Result r = display.CreateSurface(desc, out);
  if (Failed(r)) return r;
  // The adjusted size is written back only once the surface exists.
  width = w;
  height = h;
  mipLevels = 1;
  (void)flags;
  return Result::DD_OK;
}

Result LoadTextureFromMemory(Surface& texture, uint32_t mipLevel, const void* source, size_t sourceBytes,
                             SurfaceFormat sourceFormat, uint32_t sourceWidth, uint32_t sourceHeight,
                             uint32_t sourcePitch, const TRect* destination, Filter filter) {
  (void)mipLevel;
  if (auto fault = texture.TakeFault(DeviceCall::LoadTextureFromMemory)) return *fault;
  PixelFormat from;
  if (!DeviceFormat(sourceFormat, from)) return Result::DDERR_INVALIDPIXELFORMAT;
  if (source == nullptr || sourceWidth == 0 || sourceHeight == 0 || sourceWidth > 65536 || sourceHeight > 65536) {
    return Result::E_INVALIDARG;
  }
  const uint64_t rowBytes = static_cast<uint64_t>(sourceWidth) * BytesPerPixel(from);
  const uint64_t pitch = sourcePitch != 0 ? sourcePitch : rowBytes;
  // The last row needs no padding: 4x3 pixels of 4 bytes at pitch 32 need 32 * 2 + 16 = 80 bytes.
  // The sums are 64-bit so that a large pitch cannot wrap past the check, and the height is
  // already known not to be 0.
  if (pitch < rowBytes || pitch * (sourceHeight - 1) + rowBytes > sourceBytes) return Result::E_INVALIDARG;
  TRect dst = destination != nullptr ? *destination : texture.Bounds();
  if (dst.IsEmpty() || dst.left < 0 || dst.top < 0 || dst.right > static_cast<int32_t>(texture.Width()) ||
      dst.bottom > static_cast<int32_t>(texture.Height())) {
    return Result::DDERR_INVALIDRECT;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  if (static_cast<uint32_t>(dst.Width()) == sourceWidth && static_cast<uint32_t>(dst.Height()) == sourceHeight) {
    // Same size: every source row is one destination row, whatever the
    // filter, converted through one row of 0xAARRGGBB words.
    LockedArea area;
    Result r = texture.Lock(&dst, area);
    if (Failed(r)) return r;
    std::vector<uint32_t> row(sourceWidth);
    for (uint32_t y = 0; y < sourceHeight; ++y) {
      RowToArgb(from, bytes + pitch * y, row.data(), static_cast<int>(sourceWidth));
      RowFromArgb(texture.Format(), row.data(), area.bits + static_cast<size_t>(y) * area.pitch,
                  static_cast<int>(sourceWidth));
    }
    return texture.Unlock();
  }
  // The whole source is converted once, since scaling may read a pixel several times or average
  // across rows.
  std::vector<uint32_t> pixels(static_cast<size_t>(sourceWidth) * sourceHeight);
  for (uint32_t y = 0; y < sourceHeight; ++y) {
    RowToArgb(from, bytes + pitch * y, pixels.data() + static_cast<size_t>(y) * sourceWidth,
              static_cast<int>(sourceWidth));
  }
  LockedArea area;
  Result r = texture.Lock(&dst, area);
  if (Failed(r)) return r;
  const int32_t dw = dst.Width(), dh = dst.Height();
  std::vector<uint32_t> row(static_cast<size_t>(dw));
  for (int32_t y = 0; y < dh; ++y) {
    for (int32_t x = 0; x < dw; ++x) {
      uint32_t c;
      if (filter == Filter::LINEAR && (static_cast<uint32_t>(dw) != sourceWidth ||
                                       static_cast<uint32_t>(dh) != sourceHeight)) {
        // The box of source pixels under the destination pixel, averaged.
        const uint32_t x0 = static_cast<uint32_t>(static_cast<uint64_t>(x) * sourceWidth / dw);
        // At least one pixel wide, or enlarging would give empty boxes and a division by 0.
        // Shrinking 4 to 2 gives boxes 0..2 and 2..4 (end excluded); enlarging 2 to 4 gives
        // one-pixel boxes 0, 0, 1, 1, so pixels are repeated, not blended.
        const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(static_cast<uint64_t>(x + 1) * sourceWidth / dw));
        const uint32_t y0 = static_cast<uint32_t>(static_cast<uint64_t>(y) * sourceHeight / dh);
        const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(static_cast<uint64_t>(y + 1) * sourceHeight / dh));
        uint64_t sum[4] = {};
        for (uint32_t sy = y0; sy < y1; ++sy) {
          for (uint32_t sx = x0; sx < x1; ++sx) {
            const uint32_t p = pixels[static_cast<size_t>(sy) * sourceWidth + sx];
            for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 0xFF;
          }
        }
        const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
        c = 0;
        // Adding n / 2 rounds to nearest: a sum of 6 over 4 pixels gives 2. The average cannot
        // exceed 255, so no channel spills into the next.
        for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>((sum[k] + n / 2) / n) << (8 * k);
      } else {
        // Rounds down to one source pixel: shrinking 4 to 2 takes pixels 0 and 2.
        const uint64_t sx = static_cast<uint64_t>(x) * sourceWidth / dw;
        const uint64_t sy = static_cast<uint64_t>(y) * sourceHeight / dh;
        c = pixels[sy * sourceWidth + sx];
      }
      row[static_cast<size_t>(x)] = c;
    }
    RowFromArgb(texture.Format(), row.data(), area.bits + static_cast<size_t>(y) * area.pitch, dw);
  }
  return texture.Unlock();
}

}  // namespace host::display::d3dx
