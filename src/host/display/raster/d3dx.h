#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "host/display/display_config.h"
#include "host/display/result_codes.h"

namespace host::display {
class DisplayDevice;
class Surface;
}  // namespace host::display

// The helper library the renderer calls beside the device: matrix builders
// (row vectors, translation in the fourth row, left-handed) and texture
// creation and loading.
namespace host::display::d3dx {

// Texture formats as the helper numbers them.
enum class SurfaceFormat : uint32_t {
  UNKNOWN = 0,
  R8G8B8 = 1,
  A8R8G8B8 = 2,
  X8R8G8B8 = 3,
  R5G6B5 = 4,
  R5G5B5 = 5,
  PALETTE4 = 6,
  PALETTE8 = 7,
  A1R5G5B5 = 8,
  X4R4G4B4 = 9,
  A4R4G4B4 = 10,
};

// Texture creation flags.
constexpr uint32_t kTextureNoMipmap = 0x100;

enum class Filter : uint32_t { POINT = 1, LINEAR = 2 };

TMatrix4 MatrixIdentity();
TMatrix4 MatrixMultiply(const TMatrix4& a, const TMatrix4& b);
TMatrix4 MatrixTranslation(float x, float y, float z);
TMatrix4 MatrixScaling(float x, float y, float z);
TMatrix4 MatrixRotationX(float angle);
TMatrix4 MatrixRotationY(float angle);
TMatrix4 MatrixRotationZ(float angle);
TMatrix4 MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
TMatrix4 MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);
TMatrix4 MatrixLookAtLH(const TVec3& eye, const TVec3& at, const TVec3& up);

// Creates a texture surface. Width and height are adjusted as the 3-D
// device needs (powers of two, square, at most its maximum size) and
// written back; a format the device does not keep is replaced by the
// nearest one it does (A8R8G8B8 with alpha, X8R8G8B8 without) and written
// back. Only one mip level is made (mipLevels is set to 1). A zero size is
// E_INVALIDARG.
Result CreateTexture(DisplayDevice& display, const Device3DDesc& caps, uint32_t flags, uint32_t& width,
                     uint32_t& height, SurfaceFormat& format, std::shared_ptr<Surface>& out, uint32_t& mipLevels);

// Writes pixels of `sourceFormat` (A8R8G8B8, X8R8G8B8, R5G6B5 or A4R4G4B4)
// into the texture's rectangle (whole texture when null), scaling with the
// filter when the sizes differ. `sourcePitch` 0 means rows without gaps;
// `sourceBytes` is the size of the source buffer, which must hold
// sourceWidth x sourceHeight pixels at that pitch (E_INVALIDARG otherwise).
Result LoadTextureFromMemory(Surface& texture, uint32_t mipLevel, const void* source, size_t sourceBytes,
                             SurfaceFormat sourceFormat, uint32_t sourceWidth, uint32_t sourceHeight,
                             uint32_t sourcePitch, const TRect* destination, Filter filter);

}  // namespace host::display::d3dx
