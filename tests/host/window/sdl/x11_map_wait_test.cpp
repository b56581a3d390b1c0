#include "host/window/sdl/x11_map_wait.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "host/os/close_asked.h"
#include "support/xvfb_server.h"

namespace host::window {
namespace {

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

// The wait for a window's map on a virtual X server: answered by the server
// itself without a window manager, never by a hung one (it takes the maps
// over and makes none), where the limit or a close request ends it, and by
// a window manager that takes the window over and keeps it unmapped (an
// iconic start). The limits that must not be what ends a wait are long.
TEST(X11MapWaitTest, AHungWindowManagersWaitEndsAtItsLimitOrAtOnceWhenTheGameIsAskedToClose) {
  test_support::XvfbServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  enum class Manager { kNone, kHung, kKeepsItIconic };
  const struct {
    const char* name;
    Manager manager;
    std::chrono::milliseconds limit;
    bool closeAsked;  // a moment after the wait starts
    MapWait outcome;
  } cases[] = {
      {"no window manager", Manager::kNone, std::chrono::minutes(10), false, MapWait::kMapped},
      {"hung, the limit passes", Manager::kHung, std::chrono::milliseconds(100), false,
       MapWait::kNotInTime},
      {"hung, asked to close", Manager::kHung, std::chrono::minutes(10), true, MapWait::kCut},
      {"starts it iconic", Manager::kKeepsItIconic, std::chrono::minutes(10), false,
       MapWait::kManaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection manager(XOpenDisplay(server.Display().c_str()), XCloseDisplay);
    Connection game(XOpenDisplay(server.Display().c_str()), XCloseDisplay);
    ASSERT_TRUE(manager && game);
    if (c.manager != Manager::kNone) {
      XSelectInput(manager.get(), DefaultRootWindow(manager.get()), SubstructureRedirectMask);
      XSync(manager.get(), False);
    }
    const Window window =
        XCreateSimpleWindow(game.get(), DefaultRootWindow(game.get()), 0, 0, 64, 64, 0, 0, 0);
    XSelectInput(game.get(), window, StructureNotifyMask);
    XSync(game.get(), False);
    // A manager that takes the window over and starts it iconic: it notes
    // the window's state, and leaves it unmapped.
    std::thread iconic([&c, &manager] {
      if (c.manager != Manager::kKeepsItIconic) return;
      XEvent request;
      do XNextEvent(manager.get(), &request);  // the raise comes first
      while (request.type != MapRequest);
      const Atom state = XInternAtom(manager.get(), "WM_STATE", False);
      const long iconicState[2] = {IconicState, None};
      XChangeProperty(manager.get(), request.xmaprequest.window, state, state, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(iconicState), 2);
      XFlush(manager.get());
    });
    struct Forget {
      ~Forget() { host::os::ForgetCloseAsked(); }
    } forget;
    std::thread asker([&c] {
      if (!c.closeAsked) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      host::os::NoteCloseAsked();
    });
    const MapWait outcome = MapWindowWithin(game.get(), window, c.limit);
    asker.join();
    iconic.join();
    EXPECT_EQ(outcome, c.outcome);
    // Only a window nobody took over is asked for again.
    EXPECT_EQ(AskAgainForMap(game.get(), window),
              outcome == MapWait::kNotInTime || outcome == MapWait::kCut);
    // The toolkit's own wait for the notice finds one queued whatever the
    // outcome.
    XEvent notice;
    EXPECT_TRUE(XCheckTypedWindowEvent(game.get(), window, MapNotify, &notice));
  }
}

// A window whose map a hung window manager took over, and then left
// unmade as it went (replaced, or killed), is mapped when it is asked for
// again; nothing is asked once it is mapped.
TEST(X11MapWaitTest, AMapAskedForAgainIsMadeOnceTheHungWindowManagerHasGone) {
  test_support::XvfbServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  Connection manager(XOpenDisplay(server.Display().c_str()), XCloseDisplay);
  Connection game(XOpenDisplay(server.Display().c_str()), XCloseDisplay);
  ASSERT_TRUE(manager && game);
  XSelectInput(manager.get(), DefaultRootWindow(manager.get()), SubstructureRedirectMask);
  XSync(manager.get(), False);
  const Window window =
      XCreateSimpleWindow(game.get(), DefaultRootWindow(game.get()), 0, 0, 64, 64, 0, 0, 0);
  ASSERT_EQ(MapWindowWithin(game.get(), window, std::chrono::milliseconds(50)),
            MapWait::kNotInTime);
  EXPECT_TRUE(AskAgainForMap(game.get(), window)) << "the hung manager took this one over too";
  manager.reset();
  EXPECT_TRUE(AskAgainForMap(game.get(), window));
  XSync(game.get(), False);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(game.get(), window, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_FALSE(AskAgainForMap(game.get(), window));
}

}  // namespace
}  // namespace host::window
