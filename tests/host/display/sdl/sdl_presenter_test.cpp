#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "host/display/caps.h"
#include "host/display/display_system.h"
#include "host/display/sdl/sdl_presenter.h"
#include "support/address_space_limit.h"
#include "support/scoped_env.h"
#include "support/xvfb_server.h"

// After the engine's headers: Xlib defines names as macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::display {
namespace {

// Each case runs on a virtual X server of its own, and SDL is held to its
// X11 driver: a server that is gone makes SDL_Init fail and say so, instead
// of SDL choosing another driver whose windows the X server never sees.
class SdlPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mServer.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    mSdlStarted = true;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }

  void TearDown() override {
    if (mSdlStarted) SDL_Quit();
  }

  test_support::XvfbServer mServer;
  test_support::ScopedEnv mDriver{"SDL_VIDEODRIVER", "x11"};
  test_support::ScopedEnv mWayland{"WAYLAND_DISPLAY", nullptr};
  bool mSdlStarted = false;
};

// On an X server without direct rendering (as this virtual one) the
// system's graphics driver would draw on the processors through threads of
// its own, and wait for good for one the system refused: SDL's software
// renderer is taken at once, and that is no fall-back to be said.
TEST_F(SdlPresenterTest, WithoutDirectRenderingTheSoftwareRendererIsTaken) {
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    std::string error, fallback = "not set";
    std::shared_ptr<sdl::SdlPresenter> presenter = sdl::SdlPresenter::Create(window, &error, &fallback);
    ASSERT_NE(presenter, nullptr) << error;
    EXPECT_EQ(fallback, "");
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window), &info), 0) << SDL_GetError();
    EXPECT_STREQ(info.name, "software");
  }
  SDL_DestroyWindow(window);
}

// A frame flipped to the front buffer shows in the SDL2 window: read back
// from the window's renderer it has the frame's pixels.
TEST_F(SdlPresenterTest, FlippedFrameShowsInTheWindow) {
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    std::string error;
    std::shared_ptr<sdl::SdlPresenter> presenter = sdl::SdlPresenter::Create(window, &error);
    ASSERT_NE(presenter, nullptr) << error;
    DisplayConfig config = DefaultDisplayConfig();
    config.adapters[0].modes.push_back({320, 200, 32, 60});
    DisplaySystem system(config, presenter);
    std::unique_ptr<DisplayDevice> device;
    ASSERT_EQ(system.CreateDevice(0, device), Result::DD_OK);
    ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive), Result::DD_OK);
    ASSERT_EQ(device->SetDisplayMode(320, 200, 32), Result::DD_OK);
    std::shared_ptr<Surface> front;
    ASSERT_EQ(device->CreateSurface({0, 0, PixelFormat::kX8R8G8B8,
                                     surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex},
                                    front, 1),
              Result::DD_OK);
    auto back = front->AttachedBackBuffer();
    back->ColorFill(nullptr, 0x204060);
    const TRect box(100, 50, 200, 150);
    back->ColorFill(&box, 0xFF8000);
    ASSERT_EQ(front->Flip(), Result::DD_OK);
    EXPECT_EQ(presenter->FramesShown(), 1u);
    memory::Picture shown;
    ASSERT_TRUE(presenter->ReadBack(shown));
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(shown.height, 200u);
    EXPECT_EQ(shown.At(10, 10) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(shown.At(150, 100) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(shown.At(199, 149) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(shown.At(200, 150) & 0xFFFFFF, 0x204060u);
  }
  SDL_DestroyWindow(window);
}

// A window placed where its edges are further apart than an int counts
// shows its part on the screen, at the window's corner; one made larger
// than its pixels can be held is not drawn into, also where the
// environment turns SDL's batching of drawing calls off.
TEST_F(SdlPresenterTest, AWindowAtTheDesktopsFarEdgesShowsItsPartOnTheScreen) {
  test_support::ScopedEnv batchingOff{"SDL_RENDER_BATCHING", "0"};
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    std::string error;
    std::shared_ptr<sdl::SdlPresenter> presenter = sdl::SdlPresenter::Create(window, &error);
    ASSERT_NE(presenter, nullptr) << error;
    DisplaySystem system(DefaultDisplayConfig(), presenter);
    std::unique_ptr<DisplayDevice> device;
    ASSERT_EQ(system.CreateDevice(0, device), Result::DD_OK);
    ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kNormal), Result::DD_OK);
    std::shared_ptr<Surface> front;
    ASSERT_EQ(device->CreateSurface({0, 0, PixelFormat::kX8R8G8B8, surface_caps::kPrimarySurface}, front),
              Result::DD_OK);
    device->SetPresentArea(TRect(INT32_MIN, 0, 320, 200));
    front->ColorFill(nullptr, 0x204060);
    const TRect box(100, 50, 200, 150);
    front->ColorFill(&box, 0xFF8000);
    EXPECT_EQ(presenter->FramesShown(), 2u);
    memory::Picture shown;
    ASSERT_TRUE(presenter->ReadBack(shown));
    ASSERT_EQ(shown.width, 320u);
    EXPECT_EQ(shown.At(10, 10) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(shown.At(150, 100) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(shown.At(200, 150) & 0xFFFFFF, 0x204060u);

    // Made larger from outside than the software renderer can hold the
    // window's pixels (a buffer it sizes with int arithmetic): not drawn
    // into, which is said once, and drawn again once smaller.
    std::vector<std::string> said;
    presenter->SetTooLargeReport([&said](const std::string& words) { said.push_back(words); });
    // Sized by another client, as a window manager sizes it.
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &wm)) << SDL_GetError();
    const auto resize = [window, &wm](int width, int height) {
      Display* other = XOpenDisplay(nullptr);
      ASSERT_NE(other, nullptr);
      XResizeWindow(other, wm.info.x11.window, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
      XCloseDisplay(other);
      for (int i = 0; i < 200; ++i) {
        SDL_PumpEvents();
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w == width && h == height && i >= 10) break;
        SDL_Delay(10);
      }
    };
    resize(32767, 32767);
    front->ColorFill(nullptr, 0x102030);
    front->ColorFill(&box, 0x102030);
    EXPECT_EQ(presenter->FramesShown(), 2u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("32767 x 32767 pixels"), std::string::npos) << said[0];
    resize(320, 200);
    front->ColorFill(nullptr, 0x102030);
    EXPECT_EQ(presenter->FramesShown(), 3u);
    EXPECT_EQ(said.size(), 1u);
  }
  SDL_DestroyWindow(window);
}

// The game's window is made hidden at one size and given its display's
// size before it first shows: its first frame covers the whole window on
// the X server, not the size the window was made at (the rest would show
// what lies under the window until the next frame).
TEST_F(SdlPresenterTest, AWindowSizedBeforeItsFirstFrameShowsTheWholeFrame) {
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 160, 120, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    std::string error;
    std::shared_ptr<sdl::SdlPresenter> presenter = sdl::SdlPresenter::Create(window, &error);
    ASSERT_NE(presenter, nullptr) << error;
    SDL_SetWindowSize(window, 400, 300);
    SDL_ShowWindow(window);
    DisplayConfig config = DefaultDisplayConfig();
    config.adapters[0].modes.push_back({400, 300, 32, 60});
    DisplaySystem system(config, presenter);
    std::unique_ptr<DisplayDevice> device;
    ASSERT_EQ(system.CreateDevice(0, device), Result::DD_OK);
    ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive), Result::DD_OK);
    ASSERT_EQ(device->SetDisplayMode(400, 300, 32), Result::DD_OK);
    std::shared_ptr<Surface> front;
    ASSERT_EQ(device->CreateSurface({0, 0, PixelFormat::kX8R8G8B8,
                                     surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex},
                                    front, 1),
              Result::DD_OK);
    front->AttachedBackBuffer()->ColorFill(nullptr, 0x204060);
    ASSERT_EQ(front->Flip(), Result::DD_OK);
    // What the X server shows in the window.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetCurrentVideoDriver() << ": " << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* x = info.info.x11.display;
    XSync(x, False);
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, 400, 300, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (const auto& [px, py] : {std::pair{10, 10}, std::pair{200, 150}, std::pair{399, 299}, std::pair{399, 10},
                                 std::pair{10, 299}}) {
      EXPECT_EQ(XGetPixel(image, px, py) & 0xFFFFFF, 0x204060u) << "at " << px << ", " << py;
    }
    XDestroyImage(image);
  }
  SDL_DestroyWindow(window);
}

// A window whose pixels cannot be had for want of memory gets no renderer,
// and that is said as what it is: the presenter cannot be made for want of
// memory (std::bad_alloc), not for a driver SDL did not find. The window is
// made first; then the address space may grow by 1 MiB alone, less than its
// 1200 x 900 pixels take. In a process of its own, SDL's and the X
// connection's included.
TEST(SdlPresenterMemoryTest, AWindowWithoutMemoryForItsPixelsIsOutOfMemory) {
  test_support::XvfbServer server("1280x1024x24");
  if (!server.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  test_support::ScopedEnv driver{"SDL_VIDEODRIVER", "x11"};
  test_support::ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
  const int ended = [] {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(10);
      SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 1200, 900, SDL_WINDOW_SHOWN);
      if (window == nullptr) _exit(11);
      std::size_t heldKb = 0;
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) heldKb = std::stoul(line.substr(7));
      const rlimit limit{heldKb * 1024 + test_support::kRuntimeRoomBytes, RLIM_INFINITY};
      if (heldKb == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(12);
      try {
        std::string error;
        _exit(sdl::SdlPresenter::Create(window, &error) ? 2 : 1);
      } catch (const std::bad_alloc&) {
        _exit(0);
      }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }();
  EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace host::display
