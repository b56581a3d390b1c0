// The game's executable on a display: every start shows its window, and a
// display that cannot be opened ends the game with a reason instead of a
// game running unseen.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QevWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("qev-window-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "user");
    fs::create_directories(mRoot / "common");
  }
  void TearDown() override { fs::remove_all(mRoot); }

  // Starts the game on the display, standard error into a file of the
  // scratch folder. The environment is the test's own: no backend is forced.
  pid_t Start(const std::string& display, const std::string& errorFile = "stderr.txt") {
    std::vector<std::string> env{"DISPLAY=" + display,
                                 "ENGINE_SOUND_DEVICE=memory",
                                 "ENGINE_USER_DIR=" + (mRoot / "user").string(),
                                 "ENGINE_COMMON_DIR=" + (mRoot / "common").string(),
                                 "ENGINE_DESKTOP_DIR=" + (mRoot / "user").string(),
                                 "ASAN_OPTIONS=detect_leaks=0"};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{QEV_PROGRAM, "--multiple",
                                  std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"};
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    const std::string errors = (mRoot / errorFile).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QEV_PROGRAM, &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  // The exit code; -1000 when the process has not ended by then (it is then
  // killed), -2 when a signal ended it.
  static int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1000;
  }

  // Whether the process is still running.
  static bool Running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  std::string Read(const fs::path& file) const {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
  }

  fs::path mRoot;
};

// The mapped top-level window of the process on the display (the window
// names its process in _NET_WM_PID); 0 when there is none.
Window MappedWindowOf(Display* x, pid_t pid) {
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    XWindowAttributes attributes;
    if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &left, &data) == Success &&
        data != nullptr && items == 1 && format == 32 &&
        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
        XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
      found = children[i];
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

// What a window manager sends for the window's close button.
void RequestClose(Display* x, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

// The window's title as the server has it ("" when it has none).
std::string TitleOf(Display* x, Window window) {
  char* name = nullptr;
  if (!XFetchName(x, window, &name) || name == nullptr) return "";
  std::string title(name);
  XFree(name);
  return title;
}

// Start after start on an X server without a window manager, the window
// appears, and its close button ends the game with 0. (The game once chose
// its backend by opening and closing SDL's video before opening it for
// good; the server now and then dropped the second connection, SDL went on
// to its off-screen driver, and the game ran in a window nobody saw.) The
// window appears as the game made it: 800 x 600 with the game's title, on
// a screen larger than that (the stored display mode of a new player is
// full screen, which the sample's main loop changes to a window).
TEST_F(QevWindowTest, EveryStartShowsTheWindowAndClosesOnItsCloseButton) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server("1024x768x24");
  ASSERT_TRUE(server.IsRunning()) << "Xvfb is installed but did not start";
  // One connection for the whole test: opening and closing connections in
  // quick turns is what the server handles badly.
  // A game's window may go between listing it and reading it: such errors
  // are no reason to end the test (Xlib's own handler would end the process).
  const auto previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  struct RestoreHandler {
    XErrorHandler handler;
    ~RestoreHandler() { XSetErrorHandler(handler); }
  } restore{previousHandler};
  const std::unique_ptr<Display, int (*)(Display*)> connection(
      XOpenDisplay(server.Display().c_str()), XCloseDisplay);
  Display* x = connection.get();
  ASSERT_NE(x, nullptr);
  // Thirty starts, a few at a time (a loaded server makes the fault no
  // rarer, and the test stays short).
  constexpr int kRounds = 6;
  constexpr int kAtOnce = 5;
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<pid_t> games;
    for (int i = 0; i < kAtOnce; ++i) {
      games.push_back(Start(server.Display(), "stderr-" + std::to_string(i) + ".txt"));
      ASSERT_GT(games.back(), 0);
    }
    const auto end = Clock::now() + std::chrono::seconds(40);
    for (int i = 0; i < kAtOnce; ++i) {
      const pid_t pid = games[static_cast<std::size_t>(i)];
      Window window = 0;
      while (window == 0 && Clock::now() < end && Running(pid)) {
        window = MappedWindowOf(x, pid);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (window == 0) {
        for (const pid_t game : games) WaitFor(game, std::chrono::milliseconds(0));
        FAIL() << "a start of round " << round << " showed no window\n"
               << Read(mRoot / ("stderr-" + std::to_string(i) + ".txt"));
      }
      XWindowAttributes shown{};
      XGetWindowAttributes(x, window, &shown);
      EXPECT_EQ(TitleOf(x, window), "Qev: Sample Game") << "round " << round;
      EXPECT_EQ(shown.width, 800) << "round " << round;
      EXPECT_EQ(shown.height, 600) << "round " << round;
      RequestClose(x, window);
    }
    for (int i = 0; i < kAtOnce; ++i) {
      const int code = WaitFor(games[static_cast<std::size_t>(i)], std::chrono::seconds(10));
      EXPECT_EQ(code, 0) << "round " << round << " after its close request\n"
                         << Read(mRoot / ("stderr-" + std::to_string(i) + ".txt"));
    }
  }
}

// A named display that cannot be opened is no headless run: the game says
// why, with SDL's own words, on standard error and in its log, and ends
// with 1.
TEST_F(QevWindowTest, ADisplayThatCannotBeOpenedEndsTheGameWithItsReason) {
  // A display number with no server: its socket does not exist.
  int number = 4900;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string display = ":" + std::to_string(number);
  const pid_t pid = Start(display);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(30)), 1);
  const std::string reason =
      "The game window cannot be opened on the display \"" + display + "\": x11 not available";
  EXPECT_NE(Read(mRoot / "stderr.txt").find(reason), std::string::npos)
      << Read(mRoot / "stderr.txt");
  EXPECT_NE(Read(mRoot / "user" / "logfile.txt").find(reason), std::string::npos)
      << Read(mRoot / "user" / "logfile.txt");
}

}  // namespace
