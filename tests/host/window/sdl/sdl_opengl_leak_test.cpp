// OpenGL started through SDL, on each path Mesa takes on an X server (GLX
// drawing directly or through the server, EGL), and with either unwinder:
// the leak check at the program's end finds nothing. What the graphics
// libraries keep for the process is theirs, and a driver that SDL unloads
// with its window stays readable to the check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/xvfb_server.h"

namespace {

using test_support::TempFolder;
using test_support::XvfbServer;

TEST(SdlOpenGlLeakTest, EveryMesaPathEndsWithoutALeakReport) {
#ifndef LEAK_CHECKED_BUILD
  GTEST_SKIP() << "no leak check in this build";
#endif
  XvfbServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  TempFolder folder("sdl-opengl-leaks");
  // The environment that sends Mesa down each path (none: GLX, drawing
  // directly), and the unwinder that records the allocations' stacks. The
  // full unwinder, slower by seconds here, goes with the first path alone,
  // and Mesa then draws without its compiler: code it compiles registers its
  // unwind tables under a lock that the full unwinder, called from an
  // allocation made inside, takes again.
  struct Run {
    const char* path;
    bool fullUnwinder;
  };
  for (const Run& run : {Run{"", false}, Run{"", true}, Run{"LIBGL_ALWAYS_INDIRECT=1", false},
                         Run{"SDL_VIDEO_X11_FORCE_EGL=1", false}}) {
    SCOPED_TRACE(std::string(run.path) + (run.fullUnwinder ? " full unwinder" : " fast unwinder"));
    std::vector<std::string> env = {
        "DISPLAY=" + server.Display(),
        std::string("ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=") +
            (run.fullUnwinder ? "0" : "1")};
    if (*run.path != '\0') env.push_back(run.path);
    if (run.fullUnwinder) env.push_back("GALLIUM_DRIVER=softpipe");
    const auto end =
        test_support::RunToItsEnd({OPENGL_PROBE_PROGRAM}, env, folder / "out", folder / "err");
    const std::string err = folder.Read("err");
    if (end.status == 2) {
      // A machine whose Mesa cannot take this path tells why; nothing to check there.
      EXPECT_NE(err.find("opengl_probe:"), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(end.status, 0) << err;
    EXPECT_EQ(err.find("detected memory leaks"), std::string::npos) << err;
  }
}

}  // namespace
