// The drawer itself: bound textures, the primitive assembly that hands
// points, lines and triangles to the set-up stages, and the drawing of the
// prepared primitives' rows.
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/prepared_draw.h"
#include "host/display/raster/primitive_stages.h"
#include "host/display/surface.h"

namespace host::display::raster {

using namespace stages;

PrimitiveDrawer::PrimitiveDrawer() : mImmediate(std::make_unique<PreparedDraw>()) {}
PrimitiveDrawer::~PrimitiveDrawer() = default;

// Leaves texels null when there is nothing to sample: no texture, a locked one or a depth format.
// A 32-bit format is sampled straight from the surface's own memory, so keep is left untouched;
// other formats go through the converted copy in mTextureCache.
void PrimitiveDrawer::BindTexture(const std::shared_ptr<Surface>& texture, TextureSampler& sampler,
                                  std::shared_ptr<const std::vector<uint32_t>>* keep) {
  sampler.texels = nullptr;
  if (!texture || texture->IsLocked() || IsDepthFormat(texture->Format())) return;
  sampler.width = static_cast<int32_t>(texture->Width());
  sampler.height = static_cast<int32_t>(texture->Height());
  sampler.orMask = HasAlpha(texture->Format()) ? 0u : 0xFF000000u;
  if (BytesPerPixel(texture->Format()) == 4) {
    sampler.texels = reinterpret_cast<const uint32_t*>(texture->Row(0));
    // The sampler steps in texels, not bytes: a row of 1024 bytes is a pitch of 256.
    sampler.pitch = texture->Pitch() / 4;
    return;
  }
  // The cache holds one texture, so two converted textures used in turn are converted again at
  // each change. If the cached surface has gone, lock() gives null, which cannot equal the texture
  // tested above. A new vector is made instead of refilling the old one, because an earlier draw
  // may still hold that through keep.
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
  Prepare(state, type, vertexFormat, vertices, vertexCount, indices, indexCount, *mImmediate);
  Raster(*mImmediate, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

void PrimitiveDrawer::Prepare(const DrawState& state, PrimitiveType type, uint32_t vertexFormat,
                              const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                              uint32_t indexCount, PreparedDraw& out) {
  out.Clear();
  out.state = &state;
  out.targetWords = state.target != nullptr && BytesPerPixel(state.target->Format()) == 4;
  out.forceAlpha = state.target != nullptr && !HasAlpha(state.target->Format()) ? 0xFF000000u : 0u;
  // The set-up stages read the draw from these members, so they are filled before ProcessVertices
  // and the Prepare calls below.
  mState = &state;
  mTargetWords = out.targetWords;
  mForceAlpha = out.forceAlpha;
  mPrepared = &out;
  ProcessVertices(vertexFormat, vertices, vertexCount);
  const uint32_t n = indices != nullptr ? indexCount : vertexCount;
  auto at = [&](uint32_t i) -> uint32_t { return indices != nullptr ? indices[i] : i; };
  const bool points = state.fill == Fill::POINT;
  const bool wires = state.fill == Fill::WIREFRAME;
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (points) {
      PreparePoint(a);
      PreparePoint(b);
      PreparePoint(c);
    } else if (wires) {
      PrepareLine(a, b);
      PrepareLine(b, c);
      PrepareLine(c, a);
    } else {
      PrepareTriangle(a, b, c);
    }
  };
  switch (type) {
    case PrimitiveType::POINTLIST:
      for (uint32_t i = 0; i < n; ++i) PreparePoint(at(i));
      break;
    case PrimitiveType::LINELIST:
      // An odd vertex left at the end is dropped. The test is i + 1 < n because n is unsigned, and
      // n - 1 would wrap round for an empty draw.
      for (uint32_t i = 0; i + 1 < n; i += 2) PrepareLine(at(i), at(i + 1));
      break;
    case PrimitiveType::LINESTRIP:
      for (uint32_t i = 0; i + 1 < n; ++i) PrepareLine(at(i), at(i + 1));
      break;
    case PrimitiveType::TRIANGLELIST:
      for (uint32_t i = 0; i + 2 < n; i += 3) triangle(at(i), at(i + 1), at(i + 2));
      break;
    case PrimitiveType::TRIANGLESTRIP:
      for (uint32_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0) {
          triangle(at(i), at(i + 1), at(i + 2));
        } else {
          // Odd triangles swap their first two corners so that the whole strip keeps one winding
          // for culling: five vertices give (0,1,2), (2,1,3), (2,3,4).
          triangle(at(i + 1), at(i), at(i + 2));
        }
      }
      break;
    case PrimitiveType::TRIANGLEFAN:
      // A sprite's rectangle, where it can be drawn as one.
      if (n == 4 && !points && !wires && PrepareRectangleFan(at(0), at(1), at(2), at(3))) break;
      // Five vertices give (0,1,2), (0,2,3), (0,3,4), all sharing the first.
      for (uint32_t i = 1; i + 1 < n; ++i) triangle(at(0), at(i), at(i + 1));
      break;
  }
  mPrepared = nullptr;
  mState = nullptr;
}

void PrimitiveDrawer::Raster(const PreparedDraw& draw, int32_t top, int32_t bottom) {
  // An empty draw has its top at the largest value and its bottom at the smallest, so a narrower
  // band returns here; with Draw's full range it goes on to a loop without items.
  if (draw.bottom < top || draw.top > bottom) return;
  mState = draw.state;
  mTargetWords = draw.targetWords;
  mForceAlpha = draw.forceAlpha;
  // The rectangle, line and point stages are not passed the band, so it is left for them in these
  // members.
  mBandTop = top;
  mBandBottom = bottom;
  // Items are drawn in the order they were prepared, since blending and depth results depend on
  // it.
  for (const PreparedDraw::Item& item : draw.items) {
    if (item.bottom < top || item.top > bottom) continue;
    switch (item.kind) {
      case PreparedDraw::Kind::kTriangle: RasterRows(draw.triangles[item.index], top, bottom); break;
      case PreparedDraw::Kind::kRectangle: RasterRectangle(draw.rectangles[item.index]); break;
      case PreparedDraw::Kind::kLine: {
        const LineSetup& line = draw.lines[item.index];
        RasterLine(line.a, line.b);
        break;
      }
      case PreparedDraw::Kind::kPoint: RasterPoint(draw.points[item.index]); break;
    }
  }
  mState = nullptr;
}

}  // namespace host::display::raster
