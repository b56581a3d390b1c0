#pragma once

// The reference frame (see reference_frame_scene.h) drawn THROUGH THE
// ENGINE'S RENDERER: a windowed 1024 x 768 display on the memory device (or
// another presenter), a 2-D block, the background drawn opaque and each
// sprite as a textured quad built by the vertex-set helper, rotated and
// scaled by its matrix, blended with the normal blend mode and bilinear
// filtering. Shared by the benchmarks that compare against it.
#include <memory>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "host/display/display_system.h"
#include "host/window/window_system.h"
#include "reference_frame_scene.h"
#include "support/idle_display_host.h"

namespace reference_frame {

class RendererReferenceFrame {
 public:
  RendererReferenceFrame(std::shared_ptr<host::display::Presenter> presenter, unsigned threads);

  bool Ready() const { return renderer->Display().IsDisplayReady(); }
  // The whole frame, presented or not, its pixels all drawn.
  void Draw(bool present);
  // An empty frame, presented or not: the difference is what presenting
  // costs (the software mouse image step, the copy into the front buffer
  // and the presenter's show).
  void EmptyFrame(bool present);
  std::vector<uint32_t> Pixels() const { return renderer->Display().Context().GetBackBuffer()->ReadArgb(); }

  // The renderer and its settings, for other scenes drawn on the same display.
  TRenderer& Renderer() { return *renderer; }
  TSettingsStore& Settings() { return settings; }
  // Draws what the display device has queued (several threads draw a
  // frame's primitives together when its pixels are needed).
  void Finish() { renderer->Display().Context().GetDevice()->Finish(); }
  // The processor time of each piece of work the display device's threads
  // shared in the last frame (set-up chunks, then bands of rows).
  std::vector<double> WorkTimes() { return renderer->Display().Context().GetDevice()->LastFinishWorkTimes(); }
  // How long the woken threads took to start on the last frame.
  std::vector<double> WakeDelays() { return renderer->Display().Context().GetDevice()->LastFinishWakeDelays(); }
  // The display device's drawing threads (1: the calling thread only).
  void SetThreads(unsigned threads) { renderer->Display().Context().GetDevice()->SetThreadCount(threads); }
  // The threads the display device draws on now (fewer than set when the
  // system refused some).
  unsigned Threads() const { return renderer->Display().Context().GetDevice()->ThreadCount(); }

 private:
  static host::display::DisplayConfig Machine();
  std::shared_ptr<host::display::Surface> Texture(uint32_t w, uint32_t h, host::display::PixelFormat format,
                                                  const std::vector<uint32_t>& pixels);
  // A sprite as the engine's texture drawing makes it: the image's corners
  // around its centre, rotated and scaled by the draw matrix, moved to the
  // sprite's centre, opaque white.
  void Quad(const Placement& p, float w, float h);

  host::display::DisplaySystem system;
  host::window::WindowSystem windows;
  host::window::WindowHandle window{};
  IdleDisplayHost platform;
  TSettingsStore settings;
  std::unique_ptr<TRenderer> renderer;
  std::shared_ptr<host::display::Surface> background, sprite;
  std::vector<Placement> placements = Placements();
};

}  // namespace reference_frame
