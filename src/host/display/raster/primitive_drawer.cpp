// The drawer itself: threads, bound textures, and the primitive assembly that
// hands points, lines and triangles to the stages.
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/primitive_stages.h"
#include "host/display/surface.h"

namespace host::display::raster {

using namespace stages;

PrimitiveDrawer::PrimitiveDrawer() = default;
PrimitiveDrawer::~PrimitiveDrawer() = default;

void PrimitiveDrawer::BindTexture(const std::shared_ptr<Surface>& texture, TextureSampler& sampler,
                                  std::shared_ptr<const std::vector<uint32_t>>* keep) {
  sampler.texels = nullptr;
  if (!texture || texture->IsLocked() || IsDepthFormat(texture->Format())) return;
  sampler.width = static_cast<int32_t>(texture->Width());
  sampler.height = static_cast<int32_t>(texture->Height());
  sampler.orMask = HasAlpha(texture->Format()) ? 0u : 0xFF000000u;
  if (BytesPerPixel(texture->Format()) == 4) {
    sampler.texels = reinterpret_cast<const uint32_t*>(texture->Row(0));
    sampler.pitch = texture->Pitch() / 4;
    return;
  }
  if (mTextureCache.surface.lock() != texture || mTextureCache.version != texture->Version()) {
    mTextureCache.surface = texture;
    mTextureCache.version = texture->Version();
    mTextureCache.texels = std::make_shared<const std::vector<uint32_t>>(texture->ReadArgb());
  }
  if (keep != nullptr) *keep = mTextureCache.texels;
  sampler.texels = mTextureCache.texels->data();
  sampler.pitch = sampler.width;
  sampler.orMask = 0;
}

void PrimitiveDrawer::Draw(const DrawState& state, PrimitiveType type, uint32_t vertexFormat,
                           const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                           uint32_t indexCount) {
  mState = &state;
  mTargetWords = state.target != nullptr && BytesPerPixel(state.target->Format()) == 4;
  mForceAlpha = state.target != nullptr && !HasAlpha(state.target->Format()) ? 0xFF000000u : 0u;
  ProcessVertices(vertexFormat, vertices, vertexCount);
  const uint32_t n = indices != nullptr ? indexCount : vertexCount;
  auto at = [&](uint32_t i) -> uint32_t { return indices != nullptr ? indices[i] : i; };
  const bool points = state.fill == Fill::POINT;
  const bool wires = state.fill == Fill::WIREFRAME;
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (points) {
      DrawPoint(a);
      DrawPoint(b);
      DrawPoint(c);
    } else if (wires) {
      DrawLine(a, b);
      DrawLine(b, c);
      DrawLine(c, a);
    } else {
      DrawTriangle(a, b, c);
    }
  };
  switch (type) {
    case PrimitiveType::POINTLIST:
      for (uint32_t i = 0; i < n; ++i) DrawPoint(at(i));
      break;
    case PrimitiveType::LINELIST:
      for (uint32_t i = 0; i + 1 < n; i += 2) DrawLine(at(i), at(i + 1));
      break;
    case PrimitiveType::LINESTRIP:
      for (uint32_t i = 0; i + 1 < n; ++i) DrawLine(at(i), at(i + 1));
      break;
    case PrimitiveType::TRIANGLELIST:
      for (uint32_t i = 0; i + 2 < n; i += 3) triangle(at(i), at(i + 1), at(i + 2));
      break;
    case PrimitiveType::TRIANGLESTRIP:
      for (uint32_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) {
          triangle(at(i), at(i + 1), at(i + 2));
        } else {
          triangle(at(i + 1), at(i), at(i + 2));
        }
      }
      break;
    case PrimitiveType::TRIANGLEFAN:
      // A sprite's rectangle, where it can be drawn as one.
      if (n == 4 && !points && !wires && DrawRectangleFan(at(0), at(1), at(2), at(3))) break;
      for (uint32_t i = 1; i + 1 < n; ++i) triangle(at(0), at(i), at(i + 1));
      break;
  }
  mState = nullptr;
}

}  // namespace host::display::raster
