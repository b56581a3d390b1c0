/*
 * Gives renderer tests an opened renderer and short ways to read back the device's states and the
 * back buffer's pixels, with OpenRenderer having to come first because the readers go through the
 * renderer it makes.
 */
#pragma once

#include <memory>

#include "../display/display_fixture.h"
#include "../display/recording_display_host.h"
#include "core/render/renderer/renderer.h"

// A renderer over the memory display of DisplayFixture, opened windowed at
// a chosen size with the viewport stack holding the whole display.
class RendererFixture : public DisplayFixture {
 protected:
  void OpenRenderer(uint32_t width = 640, uint32_t height = 480) {
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    renderer->Display().SetDisplay(width, height, false, false, false, false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
    renderer->SetViewport(TRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
  }
  host::display::raster::RasterDevice& Device() { return *renderer->Display().Context().GetDevice(); }
  uint32_t RenderState(host::display::raster::RenderState state) { return Device().RenderStateValue(state); }
  // Reads texture stage 0.
  uint32_t StageState(host::display::raster::TextureStageState state) {
    uint32_t value = 0;
    Device().GetTextureStageState(0, state, value);
    return value;
  }
  // Copies the whole back buffer on each call, so a loop over many pixels is better served by one
  // ReadArgb.
  uint32_t BackPixel(uint32_t x, uint32_t y) {
    const auto pixels = renderer->Display().Context().GetBackBuffer()->ReadArgb();
    return pixels[static_cast<size_t>(y) * renderer->Display().Context().GetBackBuffer()->Width() + x];
  }

  // The renderer is built on the host and settings, so it is declared after them and destroyed
  // before them.
  RecordingHost host;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
};
