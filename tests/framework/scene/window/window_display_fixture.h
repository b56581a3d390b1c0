#pragma once

#include <memory>
#include <vector>

#include "../../../core/render/display/display_fixture.h"
#include "../../../core/render/display/recording_display_host.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/window/scene_window.h"
#include "host/display/memory/png_file.h"

// A renderer on a small memory display, a texture context and the scene
// services over it, and the scene's drawing adapter.
class WindowDisplayFixture : public DisplayFixture {
 protected:
  void OpenDisplay(int32_t width, int32_t height) {
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    renderer->Display().SetDisplay(static_cast<uint32_t>(width), static_cast<uint32_t>(height), false, false, false,
                                   false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
    renderer->SetViewport(TRect(0, 0, width, height));
    renderer->SetRenderHint("new_subtractive", "1");
    renderer->SetRenderHint("new_render_blend", "1");
    textures = TTextureContext::Create(*renderer, settings, nullptr);
    services = std::make_shared<VSceneContext>();
    services->textures = textures;
    adapter = std::make_unique<VSceneRendererAdapter>(*renderer);
  }
  void TearDown() override {
    adapter.reset();
    services.reset();
    textures.reset();
    renderer.reset();
    DisplayFixture::TearDown();
  }

  // Fills the back buffer with 0xAARRGGBB pixels.
  void WriteBackBuffer(const std::vector<uint32_t>& argb) {
    auto& back = *renderer->Display().Context().GetBackBuffer();
    host::display::LockedArea area;
    ASSERT_EQ(back.Lock(nullptr, area), host::display::Result::DD_OK);
    for (uint32_t y = 0; y < back.Height(); ++y) {
      host::display::RowFromArgb(back.Format(), argb.data() + static_cast<size_t>(y) * back.Width(),
                                 area.bits + static_cast<size_t>(y) * area.pitch, static_cast<int>(back.Width()));
    }
    back.Unlock();
  }
  host::display::memory::Picture BackBuffer() {
    auto& back = *renderer->Display().Context().GetBackBuffer();
    host::display::memory::Picture out;
    out.width = back.Width();
    out.height = back.Height();
    out.pixels = back.ReadArgb();
    return out;
  }
  // One frame over a background of one colour in which the window runs its
  // pass (2-D or 3-D, with its camera, lights and subtree); the back buffer
  // afterwards. Scene drawing tests of 3-D nodes start here.
  host::display::memory::Picture DrawFrame(VSceneWindow& window, uint32_t background = 0xFF000000u) {
    auto& back = *renderer->Display().Context().GetBackBuffer();
    WriteBackBuffer(std::vector<uint32_t>(static_cast<size_t>(back.Width()) * back.Height(), background));
    EXPECT_TRUE(adapter->BeginDraw());
    window.RenderPass(*adapter);
    renderer->EndDraw(false);
    return BackBuffer();
  }
  // A texture that holds the pixels (width x height, 0xAARRGGBB).
  std::shared_ptr<TTexture> MakeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& argb) {
    auto texture = TTexture::CreateRenderTarget(*textures, width, height, true);
    if (!texture) return nullptr;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch)) return nullptr;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels[y * pitch + x] = argb[static_cast<size_t>(y * width + x)];
    texture->Unlock();
    return texture;
  }

  RecordingHost host;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
  std::shared_ptr<TTextureContext> textures;
  std::shared_ptr<VSceneContext> services;
  std::unique_ptr<VSceneRendererAdapter> adapter;
};
