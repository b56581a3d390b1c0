#include "renderer_scenes.h"

#include <stdexcept>

namespace displayfixtures {

using host::display::PixelFormat;
using host::display::raster::Blend;
using host::display::raster::TextureAddress;

namespace {

std::vector<uint32_t> Checker() {
  return {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00FFFFFF, 0xC0FFFF00, 0xFF000000, 0x40FF00FF, 0xFF00FFFF,
          0xFF808080, 0x20FFFFFF, 0xFF102030, 0xA0C08040, 0x00000000, 0xFF40C0FF, 0x80FF8000, 0xFFFFFFFF};
}

void AddQuad(std::vector<SceneVertex>& out, float l, float t, float r, float b, uint32_t colour, float u0, float v0,
             float u1, float v1) {
  const SceneVertex a{l, t, 0.1f, 0.5f, colour, 0xFF000000u, u0, v0}, bq{r, t, 0.1f, 0.5f, colour, 0xFF000000u, u1, v0},
      c{r, b, 0.1f, 0.5f, colour, 0xFF000000u, u1, v1}, d{l, b, 0.1f, 0.5f, colour, 0xFF000000u, u0, v1};
  out.insert(out.end(), {a, bq, c, a, c, d});
}

// A tinted textured quad and a triangle of varying colour and alpha.
std::vector<SceneVertex> BlendTriangles() {
  std::vector<SceneVertex> t;
  AddQuad(t, 2, 2, 18, 18, 0xE0FFC080, 0, 0, 1, 1);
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
      AddQuad(s.triangles, 0.3f, 1.2f, 23.6f, 22.7f, 0xFFFFFFFF, -1, -1, 2, 2);
      // Texture coordinates here pass through the projection matrix in
      // single precision: one level more than on pre-transformed vertices.
      s.tolerance = filter ? 3 : 2;
      scenes.push_back(s);
    }
  }
  return scenes;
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
    s.texels = Checker();
  }
  s.bilinear = r.filter == 1;
  s.address = r.address == 1 ? TextureAddress::WRAP : r.address == 2 ? TextureAddress::MIRROR : TextureAddress::CLAMP;
  const ModeRule* rule = nullptr;
  for (const ModeRule& m : kModes) {
    if (m.mode == r.blendMode) rule = &m;
  }
  if (!rule) throw std::invalid_argument("no such blend mode in a renderer scene");
  s.blend = rule->blend;
  s.srcBlend = r.alphaPass ? rule->passSrc : rule->src;
  s.dstBlend = r.alphaPass ? rule->passDst : rule->dst;
  s.alphaFromFactor = rule->alphaFromFactor && !r.alphaPass;
  s.colourFromAlpha = r.alphaPass;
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
