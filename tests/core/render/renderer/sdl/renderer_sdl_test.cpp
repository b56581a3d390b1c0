/*
 * Follows one frame from TRenderer through the display system and SdlPresenter into an SDL2
 * window, then reads the window's pixels back. The game window lives in a memory backend, while
 * the SDL window belongs to the test and is given to the presenter alone. Two filled rectangles
 * and a software cursor give known colours on either side of their edges.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "../../display/recording_display_host.h"
#include "core/render/renderer/renderer.h"
#include "host/display/display_system.h"
#include "host/display/sdl/sdl_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"

namespace {

// A frame drawn through the renderer, with the software cursor, shows in
// the SDL2 window: read back from the window's renderer it has the frame's
// pixels and the cursor over them. Runs under a virtual X server.
TEST(RendererSdl, AFrameWithTheCursorShowsInTheWindow) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // SDL reads this hint when a renderer is created, so it is set before the presenter gets the
  // window.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_Window* sdlWindow = SDL_CreateWindow("renderer test", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
  ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
  {
    // The inner block destroys the renderer, the display system and the presenter before the
    // window they show in is destroyed and SDL shuts down.
    std::string error;
    std::shared_ptr<host::display::sdl::SdlPresenter> presenter =
        host::display::sdl::SdlPresenter::Create(sdlWindow, &error);
    ASSERT_NE(presenter, nullptr) << error;
    host::display::DisplayConfig config = host::display::DefaultDisplayConfig();
    // Adds a mode of the same size as the window and the SetDisplay call below.
    config.adapters[0].modes.push_back({320, 200, 32, 60});
    host::display::DisplaySystem system(config, presenter);
    host::window::WindowSystem windows(std::make_unique<host::window::MemoryWindowBackend>());
    host::window::WindowDesc desc;
    desc.title = "game";
    const auto window = windows.CreateWindow(desc);
    RecordingHost host;
    TSettingsStore settings;
    TRenderer renderer(system, windows, host, settings);
    renderer.Display().SetGameWindow(window);
    renderer.Display().SetDisplay(320, 200, true, false, false, false);
    ASSERT_TRUE(renderer.Display().IsDisplayReady());
    renderer.SetViewport(TRect(0, 0, 320, 200));
    std::vector<uint32_t> cursor(16, 0xFFFFFFFFu);
    ASSERT_TRUE(renderer.Display().Context().SetMousePicture(cursor.data(), 4, 4, 4, 0, 0, true));
    renderer.Display().Context().SetMousePosition(20, 30);

    ASSERT_TRUE(renderer.BeginDraw(false));
    renderer.FillRect(TRect(0, 0, 320, 200), TColorF(0.25f, 0.5f, 0.75f, 1));
    renderer.FillRect(TRect(100, 50, 200, 150), TColorF(1, 0.5f, 0, 1));
    renderer.EndDraw(true);

    host::display::memory::Picture shown;
    ASSERT_TRUE(presenter->ReadBack(shown));
    ASSERT_EQ(shown.width, 320u);
    // Channels are cut down, not rounded: 0.25 * 255 = 63.75 gives 0x3F, 0.5 gives 0x7F and 0.75
    // gives 0xBF.
    EXPECT_EQ(shown.At(10, 10) & 0xFFFFFF, 0x3F7FBFu);
    EXPECT_EQ(shown.At(150, 100) & 0xFFFFFF, 0xFF7F00u);
    EXPECT_EQ(shown.At(199, 149) & 0xFFFFFF, 0xFF7F00u);
    // The orange rectangle ends before its right and bottom edges, so (199, 149) is its last pixel
    // and (200, 150) shows the first fill again.
    EXPECT_EQ(shown.At(200, 150) & 0xFFFFFF, 0x3F7FBFu);
    EXPECT_EQ(shown.At(21, 31) & 0xFFFFFF, 0xFEFEFEu) << "the cursor";
    // The 4 x 4 cursor at (20, 30) reaches (23, 33), so this is the first pixel past its corner.
    EXPECT_EQ(shown.At(24, 34) & 0xFFFFFF, 0x3F7FBFu);
  }
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

}  // namespace
