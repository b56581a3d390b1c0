// Scenes drawn through the renderer on the memory device, compared with the
// pictures that tools/displayfixtures draws from the blend, sampling and
// projection rules with its plain reference rasteriser.
#include <cstdlib>
#include <string>

#include "../display/display_fixture.h"
#include "../display/recording_display_host.h"
#include "core/render/renderer/trenderer.h"
#include "fixture_scenes.h"
#include "host/display/caps.h"
#include "renderer_scenes.h"

namespace {

using displayfixtures::RendererScene;
using host::display::LockedArea;
using host::display::PixelFormat;
using host::display::Surface;
using host::display::memory::Picture;

class RendererPictures : public DisplayFixture {
 protected:
  // A renderer on a windowed display of the scene's size.
  void OpenFor(const RendererScene& scene) {
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    renderer->Display().SetDisplay(scene.width, scene.height, false, false, false, false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
    renderer->SetViewport(TRect(0, 0, static_cast<int32_t>(scene.width), static_cast<int32_t>(scene.height)));
    renderer->SetRenderHint("new_subtractive", scene.newSubtractive ? "1" : "0");
    renderer->SetRenderHint("new_render_blend", scene.newRenderBlend ? "1" : "0");
  }

  std::shared_ptr<Surface> MakeSurface(uint32_t w, uint32_t h, PixelFormat format, uint32_t caps) {
    std::shared_ptr<Surface> s;
    renderer->Display().Context().GetDirectDraw()->CreateSurface({w, h, format, caps}, s);
    return s;
  }

  static void Write(Surface& surface, const std::vector<uint32_t>& argb) {
    LockedArea area;
    ASSERT_EQ(surface.Lock(nullptr, area), host::display::Result::DD_OK);
    for (uint32_t y = 0; y < surface.Height(); ++y) {
      host::display::RowFromArgb(surface.Format(), argb.data() + static_cast<size_t>(y) * surface.Width(),
                                 area.bits + static_cast<size_t>(y) * area.pitch, static_cast<int>(surface.Width()));
    }
    surface.Unlock();
  }

  // The scene's triangles in the renderer's 2-D block over the background.
  Picture Draw(const RendererScene& scene) {
    auto& display = renderer->Display();
    std::vector<uint32_t> background(static_cast<size_t>(scene.width) * scene.height);
    for (uint32_t y = 0; y < scene.height; ++y)
      for (uint32_t x = 0; x < scene.width; ++x) background[y * scene.width + x] = displayfixtures::BackgroundPixel(x, y);
    Write(*display.Context().GetBackBuffer(), background);
    std::shared_ptr<Surface> texture;
    if (scene.textured) {
      texture = MakeSurface(4, 4, PixelFormat::kA8R8G8B8, host::display::surface_caps::kTexture);
      Write(*texture, displayfixtures::ExpectedDeviceScene(scene).texels);
    }
    EXPECT_TRUE(renderer->BeginDraw(false));
    EXPECT_TRUE(renderer->Begin2d());
    renderer->SetBlendMode(static_cast<TBlendMode>(scene.blendMode));
    renderer->SetTextureFilter(static_cast<TTextureFilter>(scene.filter));
    display.SetTextureAddressMode(static_cast<TAddressMode>(scene.address), static_cast<TAddressMode>(scene.address));
    display.SelectTextureSurface(texture);
    std::vector<TColoredVertex> vertices;
    for (const auto& v : scene.triangles) vertices.push_back({v.x, v.y, v.z, v.rhw, v.diffuse, v.specular, v.u, v.v});
    renderer->DrawVertices(host::display::raster::PrimitiveType::TRIANGLELIST,
                           TVertexSet::CreateFormat2(vertices.data(), static_cast<uint32_t>(vertices.size())));
    renderer->End2d();
    renderer->EndDraw(false);
    Picture out;
    out.width = scene.width;
    out.height = scene.height;
    out.pixels = display.Context().GetBackBuffer()->ReadArgb();
    return out;
  }

  RecordingHost host;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
};

// The largest channel difference and where it is.
int WorstDifference(const Picture& a, const Picture& b, uint32_t& wx, uint32_t& wy) {
  int worst = 0;
  for (uint32_t y = 0; y < a.height; ++y) {
    for (uint32_t x = 0; x < a.width; ++x) {
      for (int shift : {16, 8, 0}) {
        const int d = std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFF) - static_cast<int>((b.At(x, y) >> shift) & 0xFF));
        if (d > worst) {
          worst = d;
          wx = x;
          wy = y;
        }
      }
    }
  }
  return worst;
}

// One picture per blend mode and per sampling and addressing mode, within a
// tolerance of a couple of levels (a wrong factor, filter or half-pixel
// offset is far outside it).
TEST_F(RendererPictures, EachModeMatchesItsReferencePicture) {
  for (const RendererScene& scene : displayfixtures::RendererScenes()) {
    OpenFor(scene);
    Picture expected;
    const std::string path = std::string(ENGINE_TEST_DATA_DIR) + "/" + displayfixtures::FixtureName(scene);
    ASSERT_TRUE(host::display::memory::ReadPng(path, expected)) << path;
    const Picture actual = Draw(scene);
    ASSERT_EQ(actual.width, expected.width) << scene.name;
    uint32_t wx = 0, wy = 0;
    const int worst = WorstDifference(actual, expected, wx, wy);
    EXPECT_LE(worst, scene.tolerance) << scene.name << ": worst at " << wx << "," << wy << " drawn " << std::hex
                                      << actual.At(wx, wy) << " reference " << expected.At(wx, wy);
    if (worst > scene.tolerance) host::display::memory::WritePng("actual_" + displayfixtures::FixtureName(scene), actual);
  }
}

}  // namespace
