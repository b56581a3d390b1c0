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
// over and makes none), where the limit or a close request ends it. The
// limits that must not be what ends a wait are long.
TEST(X11MapWaitTest, AHungWindowManagersWaitEndsAtItsLimitOrAtOnceWhenTheGameIsAskedToClose) {
  test_support::XvfbServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  const struct {
    const char* name;
    bool managerHung;
    std::chrono::milliseconds limit;
    bool closeAsked;  // a moment after the wait starts
    MapWait outcome;
  } cases[] = {
      {"no window manager", false, std::chrono::minutes(10), false, MapWait::kMapped},
      {"hung, the limit passes", true, std::chrono::milliseconds(100), false, MapWait::kNotInTime},
      {"hung, asked to close", true, std::chrono::minutes(10), true, MapWait::kCut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection manager(XOpenDisplay(server.Display().c_str()), XCloseDisplay);
    Connection game(XOpenDisplay(server.Display().c_str()), XCloseDisplay);
    ASSERT_TRUE(manager && game);
    if (c.managerHung) {
      XSelectInput(manager.get(), DefaultRootWindow(manager.get()), SubstructureRedirectMask);
      XSync(manager.get(), False);
    }
    const Window window =
        XCreateSimpleWindow(game.get(), DefaultRootWindow(game.get()), 0, 0, 64, 64, 0, 0, 0);
    XSelectInput(game.get(), window, StructureNotifyMask);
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
    EXPECT_EQ(outcome, c.outcome);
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
