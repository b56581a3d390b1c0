// The reference frame (see reference_frame_scene.h) drawn THROUGH THE
// ENGINE'S RENDERER: a windowed 1024 x 768 display on the memory device, a
// 2-D block, the background drawn opaque and each sprite as a textured quad
// built by the vertex-set helper, rotated and scaled by its matrix, blended
// with the normal blend mode and bilinear filtering. The same frame through
// SDL2's software renderer in the same run; prints the medians and their
// ratio, then the cost of presenting a frame through the renderer.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/display/memory/memory_presenter.h"
#include "host/display/sdl/sdl_presenter.h"
#include "median.h"
#include "renderer_reference_frame.h"

namespace {

using namespace reference_frame;
using RendererScene = RendererReferenceFrame;

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  const unsigned asked = host::display::raster::RasterDevice::DefaultThreadCount();
  auto memory = std::make_shared<host::display::memory::MemoryPresenter>(2);
  RendererScene single(memory, 1), parallel(memory, asked);
  if (!single.Ready() || !parallel.Ready()) {
    std::fprintf(stderr, "the display did not open\n");
    return 1;
  }
  const unsigned threads = parallel.Threads();
  PrintDisplayThreads(threads, asked);
  SdlScene sdl;
  const bool same = CompareWithSdl([&] { single.Draw(false); }, [&] { parallel.Draw(false); }, sdl,
                                   [&] { return single.Pixels() == parallel.Pixels(); }, threads,
                                   [&] { return parallel.WorkTimes(); }, [&] { return parallel.WakeDelays(); });

  // Presenting through the renderer.
  auto presentMs = [](RendererScene& scene) {
    return std::max(0.0, bench::MedianTime(kFrames, [&] { scene.EmptyFrame(true); }) -
                             bench::MedianTime(kFrames, [&] { scene.EmptyFrame(false); }));
  };
  std::printf("present 1024x768 through the renderer (memory presenter): %.3f ms\n", presentMs(parallel));
  if (DisplayIsNamed() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    std::shared_ptr<host::display::sdl::SdlPresenter> sdlPresenter =
        window ? host::display::sdl::SdlPresenter::Create(window) : nullptr;
    if (sdlPresenter) {
      RendererScene shown(sdlPresenter, threads);
      std::printf("present 1024x768 through the renderer (SDL2 presenter): %.3f ms\n", presentMs(shown));
    }
    sdlPresenter.reset();
    if (window) SDL_DestroyWindow(window);
  } else {
    std::printf("present 1024x768 through the renderer (SDL2 presenter): no display\n");
  }
  SDL_Quit();
  return same ? 0 : 1;
}
