// Scenes drawn through the renderer on the memory device, compared with the
// pictures that tools/displayfixtures draws from the blend, sampling and
// projection rules with its plain reference rasteriser.
#include <cstdlib>
#include <string>

#include "../display/display_fixture.h"
#include "../display/recording_display_host.h"
#include "core/render/renderer/renderer.h"
#include "fixture_scenes.h"
#include "host/display/caps.h"
#include "renderer_scenes.h"
#include "support/reference_picture.h"

namespace {

using displayfixtures::RendererScene;
using host::display::LockedArea;
using host::display::PixelFormat;
using host::display::Surface;
using host::display::memory::Picture;

// Draws one described scene and hands back the pixels. OpenFor must run before Draw, since Draw
// and MakeSurface use the renderer that it creates.
class RendererPictures : public DisplayFixture {
 protected:
  // A renderer on a 24 x 24 windowed display (render-target scenes draw
  // into a smaller texture).
  void OpenFor(const RendererScene& scene) {
    // A new renderer for every scene keeps blend, filter and address states from leaking into the
    // next picture.
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    renderer->Display().SetDisplay(kDisplaySide, kDisplaySide, false, false, false, false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
    renderer->SetViewport(TRect(0, 0, kDisplaySide, kDisplaySide));
    // Both hints are written in either case, so a scene does not depend on their defaults.
    renderer->SetRenderHint("new_subtractive", scene.newSubtractive ? "1" : "0");
    renderer->SetRenderHint("new_render_blend", scene.newRenderBlend ? "1" : "0");
  }

  std::shared_ptr<Surface> MakeSurface(uint32_t w, uint32_t h, PixelFormat format, uint32_t caps) {
    std::shared_ptr<Surface> s;
    renderer->Display().Context().GetDirectDraw()->CreateSurface({w, h, format, caps}, s);
    return s;
  }

  // Stores tightly packed ARGB values in a surface of any format that RowFromArgb can write. The
  // list must hold at least width x height values.
  static void Write(Surface& surface, const std::vector<uint32_t>& argb) {
    LockedArea area;
    ASSERT_EQ(surface.Lock(nullptr, area), host::display::Result::DD_OK);
    for (uint32_t y = 0; y < surface.Height(); ++y) {
      // Source rows are one width apart, counted in pixels, while surface rows are one pitch
      // apart, counted in bytes. Mixing them up would shear the picture on a padded surface.
      host::display::RowFromArgb(surface.Format(), argb.data() + static_cast<size_t>(y) * surface.Width(),
                                 area.bits + static_cast<size_t>(y) * area.pitch, static_cast<int>(surface.Width()));
    }
    surface.Unlock();
  }

  // The scene's triangles in the renderer's 2-D block over the background.
  Picture Draw(const RendererScene& scene) {
    auto& display = renderer->Display();
    std::vector<uint32_t> background;
    for (uint32_t y = 0; y < kDisplaySide; ++y)
      for (uint32_t x = 0; x < kDisplaySide; ++x) background.push_back(displayfixtures::BackgroundPixel(x, y));
    // The background gives the blend modes a destination that varies from pixel to pixel, so a
    // wrong factor shows in the result.
    Write(*display.Context().GetBackBuffer(), background);
    std::shared_ptr<Surface> texture;
    if (scene.textured) {
      texture = MakeSurface(4, 4, PixelFormat::kA8R8G8B8, host::display::surface_caps::kTexture);
      Write(*texture, displayfixtures::ExpectedDeviceScene(scene).texels);
    }
    TRenderTargetImage target;
    // A negative mode marks a scene drawn straight to the back buffer; other values are cast to
    // the render-target mode.
    if (scene.renderTargetMode >= 0) {
      target.surface = MakeSurface(scene.width, scene.height, PixelFormat::kA8R8G8B8,
                                   host::display::surface_caps::kTexture);
      target.width = scene.width;
      target.height = scene.height;
      target.alpha = true;
      std::vector<uint32_t> image;
      for (uint32_t y = 0; y < scene.height; ++y)
        for (uint32_t x = 0; x < scene.width; ++x) image.push_back(displayfixtures::TargetPixel(x, y));
      // The texture gets its own pattern first, so the result also shows what a mode keeps of the
      // earlier image.
      Write(*target.surface, image);
      EXPECT_TRUE(renderer->BeginRenderTarget(target, static_cast<TRenderTargetMode>(scene.renderTargetMode)));
    } else {
      EXPECT_TRUE(renderer->BeginDraw(false));
    }
    EXPECT_TRUE(renderer->Begin2d());
    renderer->SetBlendMode(static_cast<TBlendMode>(scene.blendMode));
    renderer->SetTextureFilter(static_cast<TTextureFilter>(scene.filter));
    display.SetTextureAddressMode(static_cast<TAddressMode>(scene.address), static_cast<TAddressMode>(scene.address));
    // Without a texture the pointer is null, so an untextured scene selects none.
    display.SelectTextureSurface(texture);
    std::vector<TColoredVertex> vertices;
    // The values are placed by position, so their order has to match the fields of TColoredVertex.
    for (const auto& v : scene.triangles) vertices.push_back({v.x, v.y, v.z, v.rhw, v.diffuse, v.specular, v.u, v.v});
    renderer->DrawVertices(host::display::raster::PrimitiveType::TRIANGLELIST,
                           TVertexSet::CreateFormat2(vertices.data(), static_cast<uint32_t>(vertices.size())));
    renderer->End2d();
    Picture out;
    // Scenes without a target must be 24 x 24, because the pixels then come from the whole back
    // buffer: 24 x 24 = 576 values.
    out.width = scene.width;
    out.height = scene.height;
    if (target.surface) {
      // The target has to be ended before it is read, as this is the step that copies the drawing
      // into the texture.
      renderer->EndRenderTarget();
      out.pixels = target.surface->ReadArgb();
    } else {
      renderer->EndDraw(false);
      // Read from the back buffer itself, not from a presented frame.
      out.pixels = display.Context().GetBackBuffer()->ReadArgb();
    }
    return out;
  }

  static constexpr int32_t kDisplaySide = 24;
  RecordingHost host;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
};

// One picture per blend mode, per sampling and addressing mode and per
// render-target mode (the texture afterwards, alpha included), within a
// tolerance of a couple of levels (a wrong factor, filter or half-pixel
// offset is far outside it).
TEST_F(RendererPictures, EachModeMatchesItsReferencePicture) {
  for (const RendererScene& scene : displayfixtures::RendererScenes()) {
    // Names the scene in a failure message, as the scenes share one test body.
    SCOPED_TRACE(scene.name);
    OpenFor(scene);
    const std::string path = std::string(ENGINE_TEST_DATA_DIR) + "/" + displayfixtures::FixtureName(scene);
    test_support::ExpectMatchesReference(Draw(scene), path, scene.tolerance);
  }
}

}  // namespace
