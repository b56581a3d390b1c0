/*
 * Builds the list of renderer scenes and works out the picture each must give. ExpectedDeviceScene
 * translates the renderer's mode numbers into the states of a device scene, taking blend factors
 * from kModes, and moves the vertices into device coordinates. ExpectedPicture has RenderReference
 * draw that scene and, for render target scenes, turns the drawn pixels into the final contents of
 * the target.
 */
#include "renderer_scenes.h"

#include <stdexcept>

#include "reference_rasterizer.h"

namespace displayfixtures {

using host::display::PixelFormat;
using host::display::raster::Blend;
using host::display::raster::TextureAddress;

namespace {

// Sixteen texels, row by row; the count must match the 4 x 4 size set in ExpectedDeviceScene.
std::vector<uint32_t> RendererChecker() {
  return {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00FFFFFF, 0xC0FFFF00, 0xFF000000, 0x40FF00FF, 0xFF00FFFF,
          0xFF808080, 0x20FFFFFF, 0xFF102030, 0xA0C08040, 0x00000000, 0xFF40C0FF, 0x80FF8000, 0xFFFFFFFF};
}

// Appends two triangles that share the diagonal from a to c, so the fill rule draws pixels on it
// once. The 0.1 and 0.5 in z and rhw do not reach the device scene, where ExpectedDeviceScene
// replaces them.
void AddRendererQuad(std::vector<SceneVertex>& out, float l, float t, float r, float b,
                     uint32_t colour, float u0, float v0, float u1, float v1) {
  const SceneVertex a{l, t, 0.1f, 0.5f, colour, 0xFF000000u, u0, v0}, bq{r, t, 0.1f, 0.5f, colour, 0xFF000000u, u1, v0},
      c{r, b, 0.1f, 0.5f, colour, 0xFF000000u, u1, v1}, d{l, b, 0.1f, 0.5f, colour, 0xFF000000u, u0, v1};
  out.insert(out.end(), {a, bq, c, a, c, d});
}

// A tinted textured quad and a triangle of varying colour and alpha.
std::vector<SceneVertex> BlendTriangles() {
  // The triangle comes second and partly overlaps the quad, so the blend mode also works on pixels
  // already drawn, not only on the background.
  std::vector<SceneVertex> t;
  AddRendererQuad(t, 2, 2, 18, 18, 0xE0FFC080, 0, 0, 1, 1);
  t.push_back({4, 20, 0.1f, 0.5f, 0x20FF0000, 0xFF000000u, 0, 0});
  t.push_back({23, 6, 0.1f, 0.5f, 0xC000FF00, 0xFF000000u, 1, 0});
  t.push_back({22, 23, 0.1f, 0.5f, 0x800000FF, 0xFF000000u, 1, 1});
  return t;
}

// The blend factors of each mode in the frame and in the alpha pass, with
// the game's hints on.
struct ModeRule {
  int32_t mode;
  bool blend;
  Blend src, dst;
  Blend passSrc, passDst;
  bool alphaFromFactor;
};
// In the alpha pass the source is a grey level with alpha 255, so SRCALPHA counts as 1 and modes
// 0, 2 and 3 all add: 100 over 100 gives 200. In the frame, a source channel of 51 over 200 gives
// 200 * (1 - 51 / 255) = 160 in mode 3 and 200 * 51 / 255 = 40 in mode 4.
constexpr ModeRule kModes[] = {
    {0, true, Blend::SRCALPHA, Blend::INVSRCALPHA, Blend::SRCALPHA, Blend::ONE, false},
    {1, false, Blend::ONE, Blend::ZERO, Blend::ONE, Blend::ZERO, true},
    {2, true, Blend::SRCALPHA, Blend::ONE, Blend::SRCALPHA, Blend::ONE, false},
    {3, true, Blend::ZERO, Blend::INVSRCCOLOR, Blend::ONE, Blend::ONE, true},
    {4, true, Blend::ZERO, Blend::SRCCOLOR, Blend::ZERO, Blend::SRCCOLOR, false},
};

}  // namespace

std::vector<RendererScene> RendererScenes() {
  std::vector<RendererScene> scenes;
  // Indexed by mode number, so the order must follow kModes.
  const char* names[] = {"normal", "opaque", "additive", "subtractive", "multiplicative"};
  for (int32_t mode = 0; mode <= 4; ++mode) {
    RendererScene s;
    s.name = std::string("blend_") + names[mode];
    s.blendMode = mode;
    s.filter = 0;
    s.triangles = BlendTriangles();
    scenes.push_back(s);
  }
  const struct {
    const char* name;
    int32_t address;
  } addresses[] = {{"clamp", 0}, {"wrap", 1}, {"mirror", 2}};
  for (const auto& a : addresses) {
    for (int32_t filter : {0, 1}) {
      RendererScene s;
      s.name = std::string(filter ? "linear_" : "point_") + a.name;
      s.filter = filter;
      s.address = a.address;
      // Coordinates from -1 to 2 span three texture widths, so the outer thirds show the
      // addressing mode. After the -0.5 shift the quad runs from -0.2 to 23.1 across and 0.7 to
      // 22.2 down, covering every column but leaving rows 0 and 23 as background.
      AddRendererQuad(s.triangles, 0.3f, 1.2f, 23.6f, 22.7f, 0xFFFFFFFF, -1, -1, 2, 2);
      // Texture coordinates here pass through the projection matrix in
      // single precision: one level more than on pre-transformed vertices.
      s.tolerance = filter ? 3 : 2;
      scenes.push_back(s);
    }
  }
  const char* modes[] = {"opaque", "colour_pass", "over_image", "over_image_too", "alpha_pass"};
  for (int32_t mode = 0; mode <= 4; ++mode) {
    RendererScene s;
    s.name = std::string("target_") + modes[mode];
    s.renderTargetMode = mode;
    s.width = s.height = 16;
    s.filter = 0;
    AddRendererQuad(s.triangles, 2, 2, 14, 14, 0xE0FFC080, 0, 0, 1, 1);  // 3 pixels a texel
    s.triangles.push_back({1, 14, 0.1f, 0.5f, 0x20FF0000, 0xFF000000u, 0, 0});
    s.triangles.push_back({15, 4, 0.1f, 0.5f, 0xC000FF00, 0xFF000000u, 1, 0});
    s.triangles.push_back({14, 15, 0.1f, 0.5f, 0x800000FF, 0xFF000000u, 1, 1});
    scenes.push_back(s);
  }
  return scenes;
}

// A pattern that differs per channel. The masks keep each sum within its byte: at (15, 15) the
// alpha sum is 270 and wraps to 14.
uint32_t TargetPixel(uint32_t x, uint32_t y) {
  return ((x * 15 + y * 3) & 0xFF) << 24 | ((200 - y * 9) & 0xFF) << 16 | ((x * 13) & 0xFF) << 8 | ((x + y) * 7 & 0xFF);
}

host::display::memory::Picture ExpectedPicture(const RendererScene& r) {
  const Scene device = ExpectedDeviceScene(r);
  host::display::memory::Picture drawn = RenderReference(device);
  if (r.renderTargetMode < 0) return drawn;
  host::display::memory::Picture out = drawn;
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      uint32_t& p = out.pixels[y * out.width + x];
      if (r.renderTargetMode == 4) {
        // The grey level drawn (its first byte) becomes the alpha; the
        // texture's colours stay.
        p = (TargetPixel(x, y) & 0x00FFFFFFu) | (drawn.At(x, y) & 0xFF) << 24;
      } else {
        p = drawn.At(x, y) | 0xFF000000u;
      }
    }
  }
  return out;
}

Scene ExpectedDeviceScene(const RendererScene& r) {
  Scene s;
  s.name = r.name;
  s.width = r.width;
  s.height = r.height;
  s.target = PixelFormat::kX8R8G8B8;
  if (r.textured) {
    s.textureWidth = 4;
    s.textureHeight = 4;
    s.texels = RendererChecker();
  }
  s.bilinear = r.filter == 1;
  // Address numbers other than 1 and 2 fall back to clamping, just as filters other than 1 mean
  // point sampling; only an unknown blend mode is refused.
  s.address = r.address == 1 ? TextureAddress::WRAP : r.address == 2 ? TextureAddress::MIRROR : TextureAddress::CLAMP;
  const ModeRule* rule = nullptr;
  for (const ModeRule& m : kModes) {
    if (m.mode == r.blendMode) rule = &m;
  }
  if (!rule) throw std::invalid_argument("no such blend mode in a renderer scene");
  s.blend = rule->blend;
  const bool alphaPass = r.renderTargetMode == 4;
  s.srcBlend = alphaPass ? rule->passSrc : rule->src;
  s.dstBlend = alphaPass ? rule->passDst : rule->dst;
  // The alpha pass needs the modulated alpha, since that is what it draws as grey.
  s.alphaFromFactor = rule->alphaFromFactor && !alphaPass;
  s.colourFromAlpha = alphaPass;
  // Modes 2 and 3 start from the texture's image, mode 4 from transparent
  // black, the others from what the back buffer holds.
  if (r.renderTargetMode == 2 || r.renderTargetMode == 3) {
    for (uint32_t y = 0; y < r.height; ++y)
      for (uint32_t x = 0; x < r.width; ++x) s.background.push_back(TargetPixel(x, y));
  } else if (alphaPass) {
    s.background.assign(static_cast<size_t>(r.width) * r.height, 0u);
  }
  s.alphaTest = true;
  s.tolerance = r.tolerance;
  // The 2-D projection shifts every coordinate by the texel offset -0.5.
  for (SceneVertex v : r.triangles) {
    v.x -= 0.5f;
    v.y -= 0.5f;
    v.z = 0.5f;
    v.rhw = 1.0f;
    s.triangles.push_back(v);
  }
  return s;
}

}  // namespace displayfixtures
