/*
 * Describes small test scenes as data and draws a given one on the raster device. FixtureScenes
 * sets the fields that matter to each scene; the others keep Scene's own defaults. DrawOnDevice
 * paints BackgroundPixel's pattern into a target, makes a device on it, copies the scene's
 * settings into device state, draws the triangles and reads the pixels back.
 */
#include "fixture_scenes.h"

#include <memory>

#include "host/display/caps.h"
#include "host/display/display_system.h"
#include "host/display/raster/raster_device.h"
#include "host/display/surface.h"

namespace displayfixtures {

using namespace host::display;
using raster::Blend;
using raster::TextureAddress;

// Channels wrap at 256, and alpha varies too, so blend factors that read the target meet changing
// values. Pixel (1, 2) has red 37 + 22 = 59, green 46, blue 27 + 40 = 67 and alpha 16 + 10 = 26,
// packed as 0x1A3B2E43.
uint32_t BackgroundPixel(uint32_t x, uint32_t y) {
  const uint32_t r = (x * 37 + y * 11) & 0xFF;
  const uint32_t g = (y * 23) & 0xFF;
  const uint32_t b = ((x + y) * 9 + 40) & 0xFF;
  const uint32_t a = (x * 16 + y * 5) & 0xFF;
  return a << 24 | r << 16 | g << 8 | b;
}

namespace {

// An 4 x 4 texture of strongly different colours and alphas.
std::vector<uint32_t> Checker() {
  // Texels run row by row, so the first four form the row at v = 0 to 0.25.
  return {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00FFFFFF, 0xC0FFFF00, 0xFF000000, 0x40FF00FF, 0xFF00FFFF,
          0xFF808080, 0x20FFFFFF, 0xFF102030, 0xA0C08040, 0x00000000, 0xFF40C0FF, 0x80FF8000, 0xFFFFFFFF};
}

// Appends two triangles that share the diagonal from top left to bottom right and wind the same
// way. The corners have equal depth and a reciprocal w of 1, so texture coordinates run linearly
// across the quad.
void AddQuad(std::vector<SceneVertex>& out, float l, float t, float r, float b, uint32_t colour, float u0, float v0,
             float u1, float v1) {
  const SceneVertex a{l, t, 0.5f, 1, colour, 0, u0, v0}, bq{r, t, 0.5f, 1, colour, 0, u1, v0},
      c{r, b, 0.5f, 1, colour, 0, u1, v1}, d{l, b, 0.5f, 1, colour, 0, u0, v1};
  out.insert(out.end(), {a, bq, c, a, c, d});
}

Scene Textured(const std::string& name) {
  Scene s;
  s.name = name;
  s.textureWidth = 4;
  s.textureHeight = 4;
  s.texels = Checker();
  return s;
}

}  // namespace

std::vector<Scene> FixtureScenes() {
  std::vector<Scene> scenes;
  // One picture per blend factor pair: a textured, tinted quad over the
  // background, and an untextured triangle with vertex alpha.
  const struct {
    const char* name;
    Blend src, dst;
  } blends[] = {
      {"blend_normal", Blend::SRCALPHA, Blend::INVSRCALPHA},
      {"blend_additive", Blend::SRCALPHA, Blend::ONE},
      {"blend_subtractive", Blend::ZERO, Blend::INVSRCCOLOR},
      {"blend_multiplicative", Blend::ZERO, Blend::SRCCOLOR},
      {"blend_one_one", Blend::ONE, Blend::ONE},
      {"blend_destcolor", Blend::DESTCOLOR, Blend::INVDESTCOLOR},
      {"blend_destalpha", Blend::DESTALPHA, Blend::INVDESTALPHA},
      {"blend_srcalphasat", Blend::SRCALPHASAT, Blend::ONE},
      {"blend_bothsrcalpha", Blend::BOTHSRCALPHA, Blend::ZERO},
      {"blend_bothinvsrcalpha", Blend::BOTHINVSRCALPHA, Blend::ZERO},
      {"blend_srccolor_invsrcalpha", Blend::SRCCOLOR, Blend::INVSRCALPHA},
  };
  for (const auto& b : blends) {
    Scene s = Textured(b.name);
    s.target = PixelFormat::kA8R8G8B8;
    s.blend = true;
    s.srcBlend = b.src;
    s.dstBlend = b.dst;
    // Sixteen pixels for four texels give each texel four pixels. The tint multiplies the texture:
    // texel 0x8000FF00 comes to alpha 128 * 224 / 255, about 112, and green 192 before blending.
    AddQuad(s.triangles, 2, 2, 18, 18, 0xE0FFC080, 0, 0, 1, 1);
    // The triangle goes through the same draw as the quad, so DrawOnDevice applies the texture to
    // it too; where it overlaps the quad it blends with the quad's result.
    s.triangles.push_back({4, 20, 0.5f, 1, 0x20FF0000, 0, 0, 0});
    s.triangles.push_back({23, 6, 0.5f, 1, 0xC000FF00, 0, 1, 0});
    s.triangles.push_back({22, 23, 0.5f, 1, 0x800000FF, 0, 1, 1});
    scenes.push_back(s);
  }
  {
    Scene s = Textured("blend_opaque");
    AddQuad(s.triangles, 2, 2, 18, 18, 0xFFFFFFFF, 0, 0, 1, 1);
    scenes.push_back(s);
  }
  // Sampling: point and bilinear in each address mode, the texture
  // repeated three times across a quad that does not sit on whole pixels.
  const struct {
    const char* name;
    TextureAddress mode;
  } modes[] = {{"wrap", TextureAddress::WRAP},
               {"mirror", TextureAddress::MIRROR},
               {"clamp", TextureAddress::CLAMP},
               {"border", TextureAddress::BORDER}};
  for (const auto& m : modes) {
    for (bool bilinear : {false, true}) {
      Scene s = Textured(std::string(bilinear ? "bilinear_" : "point_") + m.name);
      s.address = m.mode;
      s.bilinear = bilinear;
      s.border = 0xFF20A040;
      // Coordinates from -1 to 2 leave the outer thirds outside the texture, where the address
      // mode decides the colour. The width of 23.3 pixels over 12 texels makes about 1.9 pixels
      // per texel.
      AddQuad(s.triangles, 0.3f, 1.2f, 23.6f, 22.7f, 0xFFFFFFFF, -1, -1, 2, 2);
      scenes.push_back(s);
    }
  }
  {
    // Magnified bilinear: each texel spreads over five pixels.
    Scene s = Textured("bilinear_magnified");
    s.bilinear = true;
    AddQuad(s.triangles, 2, 2, 22, 22, 0xFFFFFFFF, 0, 0, 1, 1);
    scenes.push_back(s);
  }
  {
    // A sprite on whole pixels with the half-pixel offset: every pixel is
    // one texel, filtered or not.
    Scene s = Textured("sprite_texel_centres");
    s.bilinear = true;
    // Pixel centres lie on whole coordinates, so column 4 is 0.5 inside the left edge at 3.5 and
    // gets u = 0.5 / 4 = 0.125, the centre of the first texel. Without the offset, bilinear
    // filtering would mix neighbours.
    AddQuad(s.triangles, 3.5f, 5.5f, 7.5f, 9.5f, 0xFFFFFFFF, 0, 0, 1, 1);
    s.blend = true;
    s.srcBlend = Blend::SRCALPHA;
    s.dstBlend = Blend::INVSRCALPHA;
    s.tolerance = 1;
    scenes.push_back(s);
  }
  {
    Scene s;
    s.name = "gouraud";
    s.triangles = {{1, 1, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                   {23, 3, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                   {5, 22, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
    scenes.push_back(s);
  }
  // Render targets of each format: blending reads and writes the target's
  // own pixel format.
  const struct {
    const char* name;
    PixelFormat format;
    // Follows the coarseness of the format: a 4-bit channel moves in steps of 255 / 15 = 17, a
    // 5-bit one in steps of about 8.
    int tolerance;
  } targets[] = {{"target_x8r8g8b8", PixelFormat::kX8R8G8B8, 2},
                 {"target_a8r8g8b8", PixelFormat::kA8R8G8B8, 2},
                 {"target_r5g6b5", PixelFormat::kR5G6B5, 8},
                 {"target_a4r4g4b4", PixelFormat::kA4R4G4B4, 17}};
  for (const auto& t : targets) {
    Scene s = Textured(t.name);
    s.target = t.format;
    s.tolerance = t.tolerance;
    s.blend = true;
    s.srcBlend = Blend::SRCALPHA;
    s.dstBlend = Blend::INVSRCALPHA;
    AddQuad(s.triangles, 2, 3, 21, 20, 0xC0FFFFFF, 0, 0, 1, 1);
    scenes.push_back(s);
  }
  return scenes;
}

// A scene with texels must hold textureWidth * textureHeight of them, since the upload below reads
// that many.
host::display::memory::Picture DrawOnDevice(const Scene& scene) {
  DisplaySystem system(DefaultDisplayConfig(), nullptr);
  std::unique_ptr<DisplayDevice> display;
  system.CreateDevice(0, display);
  auto make = [&](uint32_t w, uint32_t h, PixelFormat f, uint32_t caps) {
    std::shared_ptr<Surface> s;
    display->CreateSurface({w, h, f, caps}, s);
    return s;
  };
  auto target = make(scene.width, scene.height, scene.target, surface_caps::k3DDevice);
  {
    LockedArea area;
    target->Lock(nullptr, area);
    std::vector<uint32_t> row(scene.width);
    for (uint32_t y = 0; y < scene.height; ++y) {
      for (uint32_t x = 0; x < scene.width; ++x) row[x] = BackgroundPixel(x, y);
      // The pattern is converted to the target's format, so a coarse target starts from rounded
      // values. Rows are placed by pitch, which may exceed the bytes of one row.
      RowFromArgb(scene.target, row.data(), area.bits + static_cast<size_t>(y) * area.pitch,
                  static_cast<int>(scene.width));
    }
    target->Unlock();
  }
  std::unique_ptr<raster::RasterDevice> device;
  display->Create3DDevice(0, target, device);
  using raster::RenderState;
  using raster::TextureStageState;
  // Vertices arrive in screen space with their colours, so lighting is not wanted; with culling
  // off, either winding is drawn.
  device->SetRenderState(RenderState::ZENABLE, 0);
  device->SetRenderState(RenderState::LIGHTING, 0);
  device->SetRenderState(RenderState::CULLMODE, static_cast<uint32_t>(raster::Cull::NONE));
  device->SetRenderState(RenderState::ALPHABLENDENABLE, scene.blend ? 1 : 0);
  device->SetRenderState(RenderState::SRCBLEND, static_cast<uint32_t>(scene.srcBlend));
  device->SetRenderState(RenderState::DESTBLEND, static_cast<uint32_t>(scene.dstBlend));
  const uint32_t filter = static_cast<uint32_t>(scene.bilinear ? raster::TextureFilter::LINEAR
                                                                : raster::TextureFilter::POINT);
  device->SetTextureStageState(0, TextureStageState::MAGFILTER, filter);
  device->SetTextureStageState(0, TextureStageState::MINFILTER, filter);
  device->SetTextureStageState(0, TextureStageState::ADDRESS, static_cast<uint32_t>(scene.address));
  device->SetTextureStageState(0, TextureStageState::BORDERCOLOR, scene.border);
  // Texture and vertex values are multiplied. Only the alpha arguments are named here; the colour
  // arguments stay at the device's defaults.
  const uint32_t modulate = static_cast<uint32_t>(raster::TextureOp::MODULATE);
  device->SetTextureStageState(0, TextureStageState::COLOROP, modulate);
  device->SetTextureStageState(0, TextureStageState::ALPHAOP, modulate);
  device->SetTextureStageState(0, TextureStageState::ALPHAARG1, raster::texture_arg::kTexture);
  device->SetTextureStageState(0, TextureStageState::ALPHAARG2, raster::texture_arg::kDiffuse);
  if (!scene.texels.empty()) {
    auto texture = make(scene.textureWidth, scene.textureHeight, PixelFormat::kA8R8G8B8, surface_caps::kTexture);
    LockedArea area;
    texture->Lock(nullptr, area);
    for (uint32_t y = 0; y < scene.textureHeight; ++y) {
      RowFromArgb(PixelFormat::kA8R8G8B8, scene.texels.data() + static_cast<size_t>(y) * scene.textureWidth,
                  area.bits + static_cast<size_t>(y) * area.pitch, static_cast<int>(scene.textureWidth));
    }
    texture->Unlock();
    device->SetTexture(0, texture);
  }
  device->BeginScene();
  // The vertices are passed as raw bytes, so SceneVertex must match the kTLVertex layout exactly.
  // The last argument counts vertices, not triangles: a lone quad passes 6.
  device->DrawPrimitive(raster::PrimitiveType::TRIANGLELIST, raster::fvf::kTLVertex,
                        {scene.triangles.data(), scene.triangles.size() * sizeof(SceneVertex)},
                        static_cast<uint32_t>(scene.triangles.size()));
  device->EndScene();
  host::display::memory::Picture out;
  out.width = scene.width;
  out.height = scene.height;
  out.pixels = target->ReadArgb();
  return out;
}

}  // namespace displayfixtures
