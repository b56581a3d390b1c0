#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "host/display/raster/raster_types.h"
#include "host/display/raster/render_states.h"
#include "host/display/raster/texture_sampler.h"
#include "host/display/result_codes.h"

namespace host::display {
class Surface;
}

namespace host::display::raster {

class RasterDevice;
struct PreparedDraw;
struct TriangleSetup;
struct RectangleSetup;

// The attributes a vertex carries through clipping and rasterising: diffuse
// and specular colour (0..255) and one texture coordinate pair.
enum VertexAttribute { kRed, kGreen, kBlue, kAlpha, kSpecularRed, kSpecularGreen, kSpecularBlue, kSpecularAlpha, kU, kV, kAttributes };

// A vertex after transform and lighting, in clip space.
struct ClipVertex {
  double x = 0, y = 0, z = 0, w = 1;
  float attr[kAttributes] = {};
  bool valid = true;
};

// A vertex on the render target: pixel position, depth 0..1, 1/w, and the
// attributes (texture coordinates multiplied by 1/w).
struct ScreenVertex {
  double x = 0, y = 0, z = 0, rhw = 1;
  float attr[kAttributes] = {};
};

// Everything one draw call needs, resolved from the device's states.
struct DrawState {
  Surface* target = nullptr;
  Surface* depth = nullptr;
  TRect scissor;
  Viewport viewport;
  bool depthTest = false, depthWrite = false;
  Compare depthFunc = Compare::LESSEQUAL;
  bool alphaTest = false;
  Compare alphaFunc = Compare::ALWAYS;
  uint32_t alphaRef = 0;
  bool blend = false;
  Blend srcBlend = Blend::ONE, dstBlend = Blend::ZERO;
  Cull cull = Cull::CCW;
  Shade shade = Shade::GOURAUD;
  Fill fill = Fill::SOLID;
  bool specular = false;
  uint32_t textureFactor = 0xFFFFFFFFu;
  TextureOp colorOp = TextureOp::MODULATE, alphaOp = TextureOp::SELECTARG1;
  uint32_t colorArg1 = 2, colorArg2 = 1, alphaArg1 = 2, alphaArg2 = 1;
  bool usesTexture = false;
  TextureSampler sampler;
  bool linearMagnify = false, linearMinify = false;
  // Transform and lighting.
  TMatrix4 worldView, worldViewProjection, view;
  bool lighting = false, normalize = false, localViewer = true, colorVertex = true;
  MaterialSource diffuseSource = MaterialSource::COLOR1, specularSource = MaterialSource::COLOR2,
                 ambientSource = MaterialSource::MATERIAL, emissiveSource = MaterialSource::MATERIAL;
  TColorF ambient;
  Material material;
  std::vector<Light> lights;  // enabled lights, in camera space
};

// Draws primitives for a RasterDevice in two steps: setting a draw up
// (vertex processing, clipping, triangle set-up with the fill convention)
// into a PreparedDraw, then drawing rows of it through the per-pixel
// pipeline. The rows can be drawn in bands, each by its own drawer on its
// own thread, from the one set-up: every pixel is computed by the same code
// from the same values, so the picture is that of drawing all rows at once.
class PrimitiveDrawer {
 public:
  PrimitiveDrawer();
  ~PrimitiveDrawer();

  // Draws with the state already checked by the device: sets it up and
  // draws all its rows.
  void Draw(const DrawState& state, PrimitiveType type, uint32_t vertexFormat, const uint8_t* vertices,
            uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
  // Sets a draw up into `out` (emptied first). `state` must stay alive
  // while `out` is drawn.
  void Prepare(const DrawState& state, PrimitiveType type, uint32_t vertexFormat, const uint8_t* vertices,
               uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, PreparedDraw& out);
  // Draws the rows top..bottom (inclusive) of a prepared draw, with the
  // same pixels there as a drawing of all rows: the band one thread draws.
  // Reads `draw` only.
  void Raster(const PreparedDraw& draw, int32_t top, int32_t bottom);
  // The 0xAARRGGBB texels of a texture surface (16-bit formats converted,
  // kept until the surface changes). A converted copy stays alive while
  // `keep` holds it, for drawing that is done later.
  void BindTexture(const std::shared_ptr<Surface>& texture, TextureSampler& sampler,
                   std::shared_ptr<const std::vector<uint32_t>>* keep = nullptr);

 private:
  void ProcessVertices(uint32_t vertexFormat, const uint8_t* vertices, uint32_t count);
  void LightVertex(const float* position, const float* normal, const uint32_t* diffuse, const uint32_t* specular,
                   ClipVertex& out) const;
  // The set-up stages: each primitive that can touch a pixel is added to
  // mPrepared.
  void PrepareTriangle(uint32_t a, uint32_t b, uint32_t c);
  void PrepareLine(uint32_t a, uint32_t b);
  void PreparePoint(uint32_t a);
  bool ToScreen(const ClipVertex& v, ScreenVertex& out) const;
  void AddTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& flat);
  bool SetUpTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& flat,
                     TriangleSetup& t) const;
  bool PrepareRectangleFan(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  // The drawing stages, over the rows of the band.
  void RasterRows(const TriangleSetup& t, int32_t top, int32_t bottom);
  void RasterRectangle(const RectangleSetup& r);
  void RasterLine(const ScreenVertex& a, const ScreenVertex& b);
  void RasterFlatRow(const ScreenVertex& a, const ScreenVertex& b, int64_t steps);
  void RasterPoint(const ScreenVertex& v);
  bool AffineRunApplies(const TriangleSetup& t) const;
  void ShadePixelRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t x1) const;
  bool ShadeSimpleRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n) const;
  bool ShadeFlatRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n) const;
  bool ShadeAffineRun(const TriangleSetup& t, int32_t y, int32_t x0, int32_t n, int64_t u0, int64_t v0, int64_t du,
                      int64_t dv) const;

  // The pixel values of the run being shaded, a buffer for each thing worked
  // out along it. They are the drawer's own (a drawer draws on one thread at
  // a time) and grow with the longest run: memory that runs out as one grows
  // fails the drawing of that run, which the drawing catches. Buffers of the
  // thread itself (thread_local) would not do: the first use of each on a
  // thread registers its destructor with the C library, which ends the
  // process when it has no memory for that.
  struct RunBuffers {
    std::vector<uint32_t> src, diffuse, specular, dst, depth;
    std::vector<uint8_t> mask;
    // Grows each buffer to `n` values on its own: when memory runs out part
    // way, the ones grown keep their size and the others grow on the next
    // run.
    void Reserve(size_t n);
  };
  mutable RunBuffers mRuns;

  const DrawState* mState = nullptr;
  // The target's pixels are 32-bit words, and the alpha its format lacks
  // (ORed into every pixel written), for the draw under way.
  bool mTargetWords = false;
  uint32_t mForceAlpha = 0;
  bool mTransformed = false;
  std::vector<ClipVertex> mClip;
  std::vector<ScreenVertex> mScreen;
  PreparedDraw* mPrepared = nullptr;         // the draw being set up
  std::unique_ptr<PreparedDraw> mImmediate;  // Draw's, kept for its memory
  int32_t mBandTop = std::numeric_limits<int32_t>::min(), mBandBottom = std::numeric_limits<int32_t>::max();
  struct TextureCache {
    std::weak_ptr<Surface> surface;
    uint64_t version = 0;
    std::shared_ptr<const std::vector<uint32_t>> texels;
  };
  TextureCache mTextureCache;
};

}  // namespace host::display::raster
