// The game's executable on a display: every start shows its window, and a
// display that cannot be opened ends the game with a reason instead of a
// game running unseen.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/silent_server.h"
#include "support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A window may go between listing it and reading it (the game's own, or
// one its toolkit makes for a moment): such errors are no reason to end the
// test, as Xlib's own handler would end the process. Held while a test
// lists windows.
class XErrorsIgnored {
 public:
  XErrorsIgnored() : mPrevious(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~XErrorsIgnored() { XSetErrorHandler(mPrevious); }
  XErrorsIgnored(const XErrorsIgnored&) = delete;
  XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

 private:
  XErrorHandler mPrevious;
};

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
  // `game` is the game's folder, the sample's when empty; `options` the
  // settings for the command line ("splashtime=0"), none when empty.
  pid_t Start(const std::string& display, const std::string& errorFile = "stderr.txt",
              const std::string& outputFile = "", const std::string& game = "",
              const std::string& options = "") {
    std::vector<std::string> env = mExtraEnv;
    env.insert(env.end(), {"DISPLAY=" + display,
                                 "ENGINE_SOUND_DEVICE=memory",
                                 "ENGINE_USER_DIR=" + (mRoot / "user").string(),
                                 "ENGINE_COMMON_DIR=" + (mRoot / "common").string(),
                                 "ENGINE_DESKTOP_DIR=" + (mRoot / "user").string(),
                                 "ASAN_OPTIONS=detect_leaks=1"});
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{
        QEV_PROGRAM, "--multiple",
        "-wd=" + (game.empty() ? std::string(ENGINE_SOURCE_DIR) + "/sample" : game)};
    if (!options.empty()) argv.push_back("options=" + options);
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    const std::string errors = (mRoot / errorFile).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = outputFile.empty() ? "/dev/null" : (mRoot / outputFile).string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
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

  // Ends (kills) a started game that the test leaves behind when it stops
  // early; a test that waits for the game's own end sets `pid` to -1 first.
  struct GameEnder {
    pid_t pid;
    ~GameEnder() {
      if (pid > 0) WaitFor(pid, std::chrono::milliseconds(0));
    }
  };

  // Whether the process is still running.
  static bool Running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
  }

  // The process's mapped window on the test's screen once it shows; 0 when
  // it has not shown by `end`, or the process ended first.
  Window MappedWindowBy(pid_t pid, Clock::time_point end) const;
  // The sample's window once it shows its title (within 40 s); 0 when it
  // has not by then.
  Window TitleWindowOf(pid_t pid) const;

  // Starts the game on the test's screen with `preload` preloaded into it
  // (and `env` before the test's own variables), waits for its window and its title, lets
  // it draw a few frames and sends it SIGTERM: answers its exit code (as
  // WaitFor does), or -1001 when no window showed.
  int ShowThenClose(const char* preload, const std::vector<std::string>& env = {});

  // A copy of the sample in the scratch folder whose main loop runs `probe`
  // first; `from` in the level file is replaced by `to` when given.
  // Answers the game's folder.
  std::string ProbeGame(const std::string& probe, const std::string& from = "",
                        const std::string& to = "") {
    const fs::path game = mRoot / "game";
    fs::remove_all(game);
    fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
    const fs::path mainLoop = game / "assets" / "scripts" / "mainloop.lua";
    const std::string loop = Read(mainLoop);
    std::ofstream(mainLoop, std::ios::trunc) << probe << "\n" << loop;
    if (!from.empty()) {
      const fs::path level = game / "assets" / "levels" / "match3.xml";
      std::string text = Read(level);
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
      std::ofstream(level, std::ios::trunc) << text;
    }
    return game.string();
  }

  std::string Read(const fs::path& file) const {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
  }

  // A 1024 x 768 virtual screen and one connection to it for the whole test
  // (opening and closing connections in quick turns is what the server
  // handles badly), with X errors ignored while they stand. False when the
  // screen cannot be opened; a test skips first when Xvfb is not installed.
  bool OpenScreen() {
    mErrorsIgnored.emplace();
    mServer.emplace("1024x768x24");
    if (!mServer->IsRunning()) return false;
    mX.reset(XOpenDisplay(mServer->Display().c_str()));
    return mX != nullptr;
  }

  fs::path mRoot;
  // Variables the game starts with before the test's own (the first of a
  // name counts).
  std::vector<std::string> mExtraEnv;
  // Destroyed in turn: the connection, the server, then the error handler.
  std::optional<XErrorsIgnored> mErrorsIgnored;
  std::optional<test_support::XvfbServer> mServer;
  std::unique_ptr<Display, int (*)(Display*)> mX{nullptr, XCloseDisplay};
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

Window QevWindowTest::MappedWindowBy(pid_t pid, Clock::time_point end) const {
  Window window = 0;
  while (window == 0 && Clock::now() < end && Running(pid)) {
    window = MappedWindowOf(mX.get(), pid);
    if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return window;
}

// Polls `done` every 20 ms for at most `limit`.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int QevWindowTest::ShowThenClose(const char* preload, const std::vector<std::string>& env) {
  mExtraEnv = {std::string("LD_PRELOAD=") + preload,
               "ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0"};
  mExtraEnv.insert(mExtraEnv.end(), env.begin(), env.end());
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt");
  if (pid <= 0) return -1001;
  GameEnder ender{pid};
  if (MappedWindowBy(pid, Clock::now() + std::chrono::seconds(40)) == 0) return -1001;
  // The start has run its course (a loaded machine may take seconds to get
  // there): the close is an ordinary one, not a start cut short.
  Within(std::chrono::seconds(40), [this] {
    return Read(mRoot / "stdout.txt").find("sample: title shown") != std::string::npos;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames
  kill(pid, SIGTERM);
  ender.pid = -1;
  return WaitFor(pid, std::chrono::seconds(20));
}

Window QevWindowTest::TitleWindowOf(pid_t pid) const {
  Window window = 0;
  Within(std::chrono::seconds(40), [&] {
    window = MappedWindowOf(mX.get(), pid);
    return window != 0 &&
           Read(mRoot / "stdout.txt").find("sample: title shown") != std::string::npos;
  });
  return Read(mRoot / "stdout.txt").find("sample: title shown") != std::string::npos ? window : 0;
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
// window appears with the game's title, in the stored display mode of a new
// player (full screen), and becomes the 800 x 600 window the sample's main
// loop asks for, on a screen larger than that.
TEST_F(QevWindowTest, EveryStartShowsTheWindowAndClosesOnItsCloseButton) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  // Thirty starts, a few at a time (a loaded server makes the fault no
  // rarer, and the test stays short).
  constexpr int kRounds = 6;
  constexpr int kAtOnce = 5;
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<pid_t> games;
    for (int i = 0; i < kAtOnce; ++i) {
      games.push_back(Start(mServer->Display(), "stderr-" + std::to_string(i) + ".txt"));
      ASSERT_GT(games.back(), 0);
    }
    const auto end = Clock::now() + std::chrono::seconds(40);
    for (int i = 0; i < kAtOnce; ++i) {
      const pid_t pid = games[static_cast<std::size_t>(i)];
      const Window window = MappedWindowBy(pid, end);
      if (window == 0) {
        for (const pid_t game : games) WaitFor(game, std::chrono::milliseconds(0));
        FAIL() << "a start of round " << round << " showed no window\n"
               << Read(mRoot / ("stderr-" + std::to_string(i) + ".txt"));
      }
      EXPECT_EQ(TitleOf(x, window), "Qev: Sample Game") << "round " << round;
      // A new player's stored mode is full screen; the main loop then asks
      // for its 800 x 600 window.
      XWindowAttributes shown{};
      while (XGetWindowAttributes(x, window, &shown) && (shown.width != 800 || shown.height != 600) &&
             Clock::now() < end && Running(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

// Another program destroys the game's window (any X client may): the game
// ends as for a window being destroyed, through its own end, with 0 and
// its log closed, and no X error ends it on the way.
TEST_F(QevWindowTest, AWindowDestroyedByAnotherProgramEndsTheGameCleanly) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  const pid_t pid = Start(mServer->Display());
  ASSERT_GT(pid, 0);
  GameEnder ender{pid};
  const Window window = MappedWindowBy(pid, Clock::now() + std::chrono::seconds(40));
  ASSERT_NE(window, 0u) << Read(mRoot / "stderr.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames
  XDestroyWindow(x, window);
  XSync(x, False);
  ender.pid = -1;
  const std::string log = (mRoot / "user" / "logfile.txt").string();
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read(mRoot / "stderr.txt") << Read(log);
  EXPECT_EQ(Read(mRoot / "stderr.txt").find("X Error"), std::string::npos);
  EXPECT_NE(Read(log).find("Renderer destroyed"), std::string::npos) << Read(log);
}

// Where a window's inside is on the screen.
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
};
ScreenRect PlaceOf(Display* x, Window window) {
  ScreenRect place;
  XWindowAttributes attributes{};
  Window child = 0;
  if (!XGetWindowAttributes(x, window, &attributes)) return place;
  XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &place.left, &place.top, &child);
  place.width = attributes.width;
  place.height = attributes.height;
  return place;
}

// Where the pointer is on the screen.
void PointerOf(Display* x, int& rootX, int& rootY) {
  Window root = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned buttons = 0;
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &windowX, &windowY,
                &buttons);
}

// Alt+Enter as a keyboard gives it.
void PressAltEnter(Display* x) {
  const KeyCode alt = XKeysymToKeycode(x, XK_Alt_L);
  const KeyCode enter = XKeysymToKeycode(x, XK_Return);
  XTestFakeKeyEvent(x, alt, True, CurrentTime);
  XTestFakeKeyEvent(x, enter, True, CurrentTime);
  XTestFakeKeyEvent(x, enter, False, CurrentTime);
  XTestFakeKeyEvent(x, alt, False, CurrentTime);
  XSync(x, False);
}

// Whether the screen shows the sample's orange cursor just below and right
// of a point (the tip of its arrow).
bool CursorDrawnAt(Display* x, int rootX, int rootY) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), rootX, rootY, 12, 16, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  int orange = 0;
  for (int y = 0; y < image->height; ++y)
    for (int px = 0; px < image->width; ++px) {
      const unsigned long c = XGetPixel(image, px, y);
      if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 120 && (c & 0xFF) < 100) ++orange;
    }
  XDestroyImage(image);
  return orange >= 4;
}

// Alt+Enter to full screen and back, the mouse left alone, in a window the
// player moved: the window comes back where the player put it (it came
// back centred: the toolkit had it at the screen's corner until the server
// told otherwise), the pointer stays over the same point of the game (the
// frame is scaled by 1.28 to cover the 1024 x 768 screen), and the game's
// cursor is drawn there at once. (SDL put the pointer back by the window's
// old place: above the window, with no cursor until the mouse moved.)
// Then the window is framed and sized from outside, as a tiling window
// manager sizes a window to its tile whatever size it asks for: the game
// shows its frame scaled with its proportions kept, bars beside it, and
// the pointer acts where the player sees it: the game's cursor is drawn at
// the pointer, and a click on Options where the window shows Options opens
// the options (the picture was stretched, the cursor drawn by the window's
// frame off the pointer, and the click went to the unscaled point below).
TEST_F(QevWindowTest, TheWindowKeepsItsPlaceAndThePointerItsPointOfTheGame) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  // Without the splash screen, which takes the mouse while it shows.
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt", "", "splashtime=0");
  ASSERT_GT(pid, 0);
  GameEnder end{pid};
  const Window window = TitleWindowOf(pid);
  ASSERT_NE(window, 0u) << Read(mRoot / "stderr.txt");
  ASSERT_EQ(PlaceOf(x, window).width, 800);
  // The player moves the window off the middle of the screen.
  XMoveWindow(x, window, 10, 20);
  XSync(x, False);
  ScreenRect windowed;
  ASSERT_TRUE(Within(std::chrono::seconds(5),
                     [&] {
                       windowed = PlaceOf(x, window);
                       return windowed.left == 10 && windowed.top == 20;
                     }))
      << windowed.left << ", " << windowed.top;
  // The pointer on the game's point (100, 50).
  XTestFakeMotionEvent(x, -1, windowed.left + 100, windowed.top + 50, CurrentTime);
  XSync(x, False);
  int rootX = 0, rootY = 0;
  const auto pointerAt = [&](int wantX, int wantY) {
    return [&, wantX, wantY] {
      PointerOf(x, rootX, rootY);
      return std::abs(rootX - wantX) <= 1 && std::abs(rootY - wantY) <= 1;
    };
  };

  PressAltEnter(x);
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return PlaceOf(x, window).width == 1024; }))
      << "the game did not go full screen";
  EXPECT_TRUE(Within(std::chrono::seconds(2), pointerAt(128, 64)))
      << "full screen: the pointer is at " << rootX << ", " << rootY;
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return CursorDrawnAt(x, rootX, rootY); }))
      << "full screen: no cursor at " << rootX << ", " << rootY;

  PressAltEnter(x);
  ScreenRect back;
  ASSERT_TRUE(Within(std::chrono::seconds(10),
                     [&] {
                       back = PlaceOf(x, window);
                       return back.width == 800 && back.left == windowed.left &&
                              back.top == windowed.top;
                     }))
      << "the game did not go back to its window where it stood: " << back.width << " wide at "
      << back.left << ", " << back.top;
  EXPECT_TRUE(Within(std::chrono::seconds(2), pointerAt(back.left + 100, back.top + 50)))
      << "window at " << back.left << ", " << back.top << ": the pointer is at " << rootX << ", "
      << rootY;
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return CursorDrawnAt(x, rootX, rootY); }))
      << "window: no cursor at " << rootX << ", " << rootY;

  // A window manager's frame (4 pixels, a 24-pixel title bar), then a
  // 1000 x 700 tile: the frame scaled by 7/6 (700 / 600), 33 pixels of bar
  // on either side.
  const long frame[4] = {4, 4, 24, 4};
  XChangeProperty(x, window, XInternAtom(x, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(frame), 4);
  XResizeWindow(x, window, 1000, 700);
  XSync(x, False);
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] { return PlaceOf(x, window).width == 1000; }));
  // Options is at the game's (400, 414): the window's (500, 483).
  const int optionsX = windowed.left + 500, optionsY = windowed.top + 483;
  XTestFakeMotionEvent(x, -1, optionsX, optionsY, CurrentTime);
  XSync(x, False);
  const auto pixel = [&](int windowX, int windowY) {
    XImage* image = XGetImage(x, window, windowX, windowY, 1, 1, AllPlanes, ZPixmap);
    const unsigned long value = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0xFFFFFFFF;
    if (image != nullptr) XDestroyImage(image);
    return value;
  };
  EXPECT_TRUE(Within(std::chrono::seconds(5),
                     [&] {
                       return pixel(15, 350) == 0 && pixel(985, 350) == 0 && pixel(45, 350) != 0 &&
                              pixel(955, 350) != 0;
                     }))
      << "no bars beside the scaled frame: " << std::hex << pixel(15, 350) << " " << pixel(45, 350);
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return CursorDrawnAt(x, optionsX, optionsY); }))
      << "scaled: no cursor at the pointer";
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XSync(x, False);
  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] {
    return Read(mRoot / "stdout.txt").find("sample: options shown") != std::string::npos;
  })) << Read(mRoot / "stdout.txt");

  RequestClose(x, window);
  end.pid = -1;
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10)), 0) << Read(mRoot / "stderr.txt");
}

// A burst of Alt+Enter (sixty presses 5 ms apart, far quicker than a switch
// of the display is made) is folded: presses that queued up while a switch
// was made count as one, so the game is done with the burst soon after it,
// and a SIGTERM right after the burst closes it in order within its time.
TEST_F(QevWindowTest, ABurstOfAltEnterIsFoldedAndASigtermAfterItClosesTheGameInOrder) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt");
  ASSERT_GT(pid, 0);
  GameEnder end{pid};
  const Window window = TitleWindowOf(pid);
  ASSERT_NE(window, 0u) << Read(mRoot / "stderr.txt");
  for (int press = 0; press < 60; ++press) {
    PressAltEnter(x);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGTERM);
  end.pid = -1;
  const fs::path log = mRoot / "user" / "logfile.txt";
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read(mRoot / "stderr.txt") << Read(log);
  EXPECT_EQ(Read(log).find("did not close within"), std::string::npos) << Read(log);
  EXPECT_NE(Read(log).find("Renderer destroyed"), std::string::npos) << Read(log);
}

// A session bus that takes the connection and never answers (a hung bus
// daemon, named by DBUS_SESSION_BUS_ADDRESS) is left out of the window's
// opening, which SDL's video would otherwise hold for good: the game says
// so, shows its window, and SIGTERM closes it in order.
TEST_F(QevWindowTest, ASessionBusThatNeverAnswersIsLeftOutAndTheWindowShows) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  test_support::SilentServer bus((mRoot / "bus").string());
  ASSERT_TRUE(bus.IsListening());
  // SDL's video asks the bus for the player's input method (where there is
  // a home folder).
  mExtraEnv = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.Path(), "HOME=" + mRoot.string()};
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt");
  ASSERT_GT(pid, 0);
  GameEnder ender{pid};
  EXPECT_NE(TitleWindowOf(pid), 0u) << Read(mRoot / "stderr.txt");
  kill(pid, SIGTERM);
  ender.pid = -1;
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read(mRoot / "stderr.txt");
  EXPECT_NE(Read(mRoot / "stderr.txt")
                .find("The desktop's session bus (\"unix:path=" + bus.Path() +
                      "\") did not answer within 1 s: the game window opens without it\n"),
            std::string::npos)
      << Read(mRoot / "stderr.txt");
}

// A hung window manager (it takes over the maps of the top-level windows,
// and maps none) holds the start no longer than the limit on the wait for
// the window's map: the game says so and its main loop runs, and SIGTERM
// closes it in order.
TEST_F(QevWindowTest, AHungWindowManagerHoldsTheStartNoLongerThanItsLimit) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  std::unique_ptr<Display, int (*)(Display*)> manager(XOpenDisplay(mServer->Display().c_str()),
                                                      XCloseDisplay);
  ASSERT_NE(manager, nullptr);
  XSelectInput(manager.get(), DefaultRootWindow(manager.get()), SubstructureRedirectMask);
  XSync(manager.get(), False);
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt");
  ASSERT_GT(pid, 0);
  GameEnder ender{pid};
  EXPECT_TRUE(Within(std::chrono::seconds(60), [this] {
    return Read(mRoot / "stdout.txt").find("sample: title shown") != std::string::npos;
  })) << Read(mRoot / "stderr.txt");
  EXPECT_EQ(MappedWindowOf(mX.get(), pid), 0u) << "the window manager mapped nothing";
  kill(pid, SIGTERM);
  ender.pid = -1;
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read(mRoot / "stderr.txt");
  EXPECT_NE(Read(mRoot / "stderr.txt")
                .find("The window manager did not show the game window within 2 s: the game goes "
                      "on, and the window shows once the window manager maps it\n"),
            std::string::npos)
      << Read(mRoot / "stderr.txt");
  // The focus that SDL gives a window it shows, refused for an unmapped one,
  // is no error to the player.
  EXPECT_EQ(Read(mRoot / "stderr.txt").find("X error"), std::string::npos)
      << Read(mRoot / "stderr.txt");
}

// A named display that cannot be opened is no headless run: the game says
// why, with SDL's own words, on standard error and in its log, and ends
// with 1.
// The smallest game folder of the documentation, sanitized, in a window on
// an X server with the SDL backend, ends by itself with 0: the leak check at
// its end (on, as in every start here) finds nothing of the game's, and
// what the system's libraries keep for the process (the session bus, the
// graphics driver) is theirs.
TEST_F(QevWindowTest, TheSmallestGameInAWindowEndsWithZeroAndNoLeakReport) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen());
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt",
                          std::string(ENGINE_SOURCE_DIR) + "/examples/smallest");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << Read(mRoot / "stderr.txt");
  EXPECT_EQ(Read(mRoot / "stderr.txt").find("LeakSanitizer"), std::string::npos) << Read(mRoot / "stderr.txt");
  EXPECT_NE(Read(mRoot / "stdout.txt").find("smallest: the screen closed"), std::string::npos);
}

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

// Ten walkers declared in one scene string at the game's first timer tick,
// in the layer on top then: each reports its arrival on the point it stands
// on, and each, sent on to the bench, is seen between the two points. The
// probe ends the game once all stand on the bench, or after 20 seconds.
constexpr const char* kWalkersProbe = R"(
probe = { arrived = {}, between = {} }
local layer, start, sent
local function Walker(i) return scene.GetNode(layer, "probewalker" .. i) end
hadex.StartTimer(1, function(id, sinceLast, sinceStart, count)
  if not layer then
    zone.InitializeZones("zones/garden.lua")
    local walkers = ""
    for i = 1, 10 do
      walkers = walkers .. string.format([[PathingNode2D{ name = "probewalker%d", zone = "garden",
        point = "gate", velocity = 0.2,
        ondestination = function(node, point)
          probe.arrived[%d] = (probe.arrived[%d] or "") .. point.name .. ";"
        end },]], i, i, i)
    end
    local top = scene.GetTopModal() or scene.GetNode("overlay")
    layer = top.GetName()
    start = sinceStart
    scene.DoLuaString(top, "MakeScene{ Window2D{ name = 'probewalkers', w = 800, h = 600, " .. walkers .. " } }")
    print("probe: walkers declared in " .. layer .. " at tick " .. count)
    return true
  end
  local all = true
  for i = 1, 10 do
    local arrived = probe.arrived[i] or ""
    if sent then all = all and string.find(arrived, "bench;") ~= nil else all = all and arrived ~= "" end
  end
  if sent then
    local gate = zone.FindPointByName("garden", "gate").GetPosition()
    local bench = zone.FindPointByName("garden", "bench").GetPosition()
    for i = 1, 10 do
      local at = Walker(i).GetPosition()
      if (at.x ~= gate.x or at.y ~= gate.y) and (at.x ~= bench.x or at.y ~= bench.y) then
        probe.between[i] = (probe.between[i] or 0) + 1
      end
    end
  elseif all then
    sent = true
    for i = 1, 10 do Walker(i).TravelTo(zone.FindPointByName("garden", "bench")) end
    return true
  end
  if (sent and all) or sinceStart > start + 20000 then
    for i = 1, 10 do
      print("probe: walker " .. i .. " arrived " .. (probe.arrived[i] or "") .. " between " .. (probe.between[i] or 0))
    end
    platform.Exit(0)
    return false
  end
  return true
end)
)";

// Opens the match-three board from the title (as the M key does) and deals
// it again with the pieces' middle at (214, 214), which puts the board's
// corner at (-20, -20). From then on, every tenth tick, it writes where the
// held piece is, where the engine says the mouse is and where the board is;
// it ends the game once the test has written "probe-done" into the game's
// folder, or 30 seconds after the deal. (Standard output is a file: each
// line is flushed for the test to read it at once.)
constexpr const char* kHeldPieceProbe = R"(
local opened, dealtAt = false, nil
hadex.StartTimer(1, function(id, sinceLast, sinceStart, count)
  local top = sample.TopLayer and sample.TopLayer()
  if not opened then
    if top == "title" then
      opened = true
      scene.InjectCommand(function() sample.OpenScreen("scenes/match3.lua", "The match-three board") end)
    end
    return true
  end
  if top ~= "match3" then return true end
  local board = scene.GetNode("match3", "board")
  if not dealtAt then
    dealtAt = sinceStart
    board.RemoveAllChildren()
    r3.InitGame{ centerx = 214, centery = 214 }
    return true
  end
  local done = io.open("probe-done")
  if done or sinceStart > dealtAt + 30000 then
    if done then done:close() end
    platform.Exit(0)
    return false
  end
  if math.mod(count, 10) ~= 0 then return true end
  local held
  for _, child in ipairs(board.GetChildren()) do
    if child.GetLayer() == 1000 then held = child end
  end
  local h, m, b = held.GetAbsPosition(), hadex.GetMousePosition(), board.GetAbsPosition()
  print(string.format("probe: held %d %d mouse %d %d board %d %d", h.x, h.y, m.x, m.y, b.x, b.y))
  io.flush()
  return true
end)
)";

// The last line of `text` that begins with `start` ("" when none).
std::string LastLine(const std::string& text, const std::string& start) {
  std::string last;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) last = line;
  return last;
}

// Walkers declared while the game's first frames run, before and while its
// window first shows, with the pointer resting outside the window or inside
// it: every one stands on its point and reports it, and every one is seen on
// its way when sent on.
TEST_F(QevWindowTest, WalkersDeclaredInTheFirstFramesArriveAndWalkTheirRoutes) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  const std::string game = ProbeGame(kWalkersProbe);
  // The window (800 x 600) is centred on the 1024 x 768 screen.
  for (const auto& [pointerX, pointerY] : {std::pair{1, 1}, std::pair{512, 384}}) {
    SCOPED_TRACE("pointer at " + std::to_string(pointerX) + ", " + std::to_string(pointerY));
    XTestFakeMotionEvent(x, -1, pointerX, pointerY, CurrentTime);
    XSync(x, False);
    const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt", game);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << Read(mRoot / "stderr.txt");
    const std::string printed = Read(mRoot / "stdout.txt");
    ASSERT_NE(printed.find("probe: walkers declared"), std::string::npos) << printed;
    for (int i = 1; i <= 10; ++i) {
      const std::string walker = "probe: walker " + std::to_string(i) + " ";
      const std::string line = LastLine(printed, walker + "arrived gate;bench; between ");
      EXPECT_FALSE(line.empty()) << LastLine(printed, walker);
      const std::size_t count = line.rfind(' ');
      EXPECT_GE(count == std::string::npos ? 0 : std::atoi(line.c_str() + count + 1), 3) << line;
    }
  }
}

// The match-three board with the swap mechanic, its corner at (-20, -20):
// the piece the player holds is where the engine says the mouse is, and
// that is where the pointer is in the window. The pointer rests outside the
// window while the game starts (the game leaves it there: no mouse message
// yet, the mouse at (0, 0)); then it moves into the window; then the window
// moves under the resting pointer, as a window manager or a switch of the
// display moves it, which tells the game where the pointer now is in it.
TEST_F(QevWindowTest, TheHeldPieceIsWhereTheEngineSaysTheMouseIsAndThePointerIs) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  const std::string game =
      ProbeGame(kHeldPieceProbe, "<mechanic>normal</mechanic>", "<mechanic>swap</mechanic>");
  XTestFakeMotionEvent(x, -1, 1, 1, CurrentTime);
  XSync(x, False);
  // Without the splash screen, which takes the mouse while it shows.
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt", game, "splashtime=0");
  ASSERT_GT(pid, 0);
  GameEnder end{pid};
  const auto lastReading = [&] { return LastLine(Read(mRoot / "stdout.txt"), "probe: held "); };
  Window window = 0;
  ASSERT_TRUE(Within(std::chrono::seconds(40), [&] {
    window = MappedWindowOf(x, pid);
    return window != 0 && !lastReading().empty();
  })) << Read(mRoot / "stderr.txt");
  // Some frames after the deal, the pointer still resting where it was.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int rootX = 0, rootY = 0;
  PointerOf(x, rootX, rootY);
  EXPECT_EQ(rootX, 1);
  EXPECT_EQ(rootY, 1);
  EXPECT_EQ(lastReading(), "probe: held 0 0 mouse 0 0 board -20 -20");

  const ScreenRect place = PlaceOf(x, window);
  XTestFakeMotionEvent(x, -1, place.left + 300, place.top + 250, CurrentTime);
  XSync(x, False);
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
    return lastReading() == "probe: held 300 250 mouse 300 250 board -20 -20";
  })) << lastReading();

  XMoveWindow(x, window, place.left + 40, place.top + 30);
  XSync(x, False);
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
    return lastReading() == "probe: held 260 220 mouse 260 220 board -20 -20";
  })) << lastReading();
  std::ofstream(fs::path(game) / "probe-done") << "done\n";
  end.pid = -1;
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(30)), 0) << Read(mRoot / "stderr.txt");
}

// With every thread refused (a process at its thread limit) the graphics
// driver, which would hang the first frame for want of its threads, is not
// asked for: the window shows the game through SDL's software renderer,
// says so, and the game closes on SIGTERM although no thread watches the
// close signals.
TEST_F(QevWindowTest, EveryThreadRefusedTheWindowShowsThroughTheSoftwareRenderer) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  EXPECT_EQ(ShowThenClose(REFUSE_THREADS_LIBRARY, {"XDG_RUNTIME_DIR=" + mRoot.string()}), 0)
      << Read(mRoot / "stderr.txt");
  EXPECT_NE(Read(mRoot / "stderr.txt")
                .find("The game window shows its frames through SDL's software renderer: the "
                      "system refuses threads (Resource temporarily unavailable)"),
            std::string::npos)
      << Read(mRoot / "stderr.txt");
}

// A thread refused to the system's graphics driver as it starts (the driver
// would then wait for it for good, inside the making of the renderer) leaves
// a game that shows its window and closes in order on SIGTERM: on an X
// server without direct rendering the driver is not asked for at all.
TEST_F(QevWindowTest, AThreadRefusedToTheGraphicsDriverLeavesAGameThatShowsAndCloses) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  EXPECT_EQ(ShowThenClose(REFUSE_DRIVER_THREAD_LIBRARY), 0) << Read(mRoot / "stderr.txt");
  EXPECT_EQ(Read(mRoot / "user" / "logfile.txt").find("did not close"), std::string::npos)
      << Read(mRoot / "user" / "logfile.txt");
}

// An X server that goes away ends the game with exit code 1 and words that
// say what is known, on standard error and in the game's log: the
// connection to the display was lost. No error number is named: the one
// Xlib's own handler names is often left over from an earlier call.
TEST_F(QevWindowTest, AGameWhoseXServerGoesAwaySaysWhyInItsLogToo) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  const pid_t pid = Start(mServer->Display());
  ASSERT_GT(pid, 0);
  GameEnder ender{pid};
  const Window window = MappedWindowBy(pid, Clock::now() + std::chrono::seconds(40));
  ASSERT_NE(window, 0u) << Read(mRoot / "stderr.txt");
  // The test's own connection goes first: Xlib would end the test as well.
  mX.reset();
  const std::string display = mServer->Display();
  mServer.reset();
  ender.pid = -1;
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 1) << Read(mRoot / "stderr.txt");
  const std::string log = Read(mRoot / "user" / "logfile.txt");
  const std::string server = "the X server of the display \"" + display + "\"";
  EXPECT_NE(log.find("The game's display went away: the connection to " + server +
                     " was lost. The game ends."),
            std::string::npos)
      << log;
  const std::string errors = Read(mRoot / "stderr.txt");
  EXPECT_NE(errors.find("The connection to " + server + " was lost.\n"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("IO error"), std::string::npos) << errors;
}

// A main loop that opens a layer at once, as the game's first command:
// the layer declares a walker and deals a match-three board (the swap
// mechanic, whose held piece follows the mouse), then waits with Yield.
// Walkers and the held piece move in the pass just before each drawing, so
// the layer sees them moved only when drawing runs from the game's first
// frames: the walker has reported its point when the layer has waited
// 250 ms, and the held piece stands at the mouse when it has waited 300 ms.
constexpr const char* kFirstFramesMainLoop = R"(
hadex.SetDisplay(800, 600, false)
print("probe: " .. tostring(DoModal("scripts/probe_first_frames.lua")))
io.flush()
platform.Exit(0)
do return end
)";

constexpr const char* kFirstFramesLayer = R"(
zone.InitializeZones("zones/garden.lua")
probeArrived = nil
function ProbeArrived(node, point) probeArrived = probeArrived or point.name end
scene.DoLuaString(scene.GetTopModal(), 'MakeScene{ name = "probe", Window2D{ name = "w", x = 0, y = 0, '
  .. 'w = 800, h = 600, PathingNode2D{ name = "walker", zone = "garden", point = "gate", '
  .. 'ondestination = ProbeArrived }, Sprite{ name = "board" } } }')
r3.RegisterLevel("levels/match3.xml")
local board = scene.GetNode("probe", "board")
r3.RegisterBoard(board)
r3.InitGame{ centerx = 400, centery = 318 }
local made = platform.GetTime()
repeat Yield(10) until platform.GetTime() - made >= 250
local walker = tostring(probeArrived)
repeat Yield(10) until platform.GetTime() - made >= 300
local held
for _, child in ipairs(board.GetChildren()) do
  if child.GetLayer() == 1000 then held = child end
end
local h, m = held.GetAbsPosition(), hadex.GetMousePosition()
PopModal()
__gModalReturn = string.format("walker at %s, held %d %d, mouse %d %d", walker, h.x, h.y, m.x, m.y)
)";

// The walker and the held piece of a layer opened at once move from the
// game's first frames, with the pointer resting in the window's middle: the
// window is shown and active from the display's making on, and the paint
// of its showing draws before the first tick.
TEST_F(QevWindowTest, ALayerOpenedAtOnceSeesItsWalkerAndItsHeldPieceMoveFromTheFirstFrames) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  const std::string game =
      ProbeGame(kFirstFramesMainLoop, "<mechanic>normal</mechanic>", "<mechanic>swap</mechanic>");
  std::ofstream(fs::path(game) / "assets" / "scripts" / "probe_first_frames.lua") << kFirstFramesLayer;
  // The 800 x 600 window is centred on the 1024 x 768 screen: (512, 384)
  // is its point (400, 300).
  XTestFakeMotionEvent(x, -1, 512, 384, CurrentTime);
  XSync(x, False);
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt", game, "splashtime=0");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << Read(mRoot / "stderr.txt");
  EXPECT_EQ(LastLine(Read(mRoot / "stdout.txt"), "probe: "),
            "probe: walker at gate, held 400 300, mouse 400 300")
      << Read(mRoot / "stderr.txt");
}

// Occurrences of a whole line "sample: <note>" in the game's output after
// `from` (a count of lines).
std::size_t NoteCount(const std::string& printed, const std::string& note, std::size_t from = 0) {
  std::istringstream lines(printed);
  std::size_t count = 0, index = 0;
  for (std::string line; std::getline(lines, line); ++index)
    if (index >= from && line == "sample: " + note) ++count;
  return count;
}
std::size_t LineCount(const std::string& printed) {
  std::size_t count = 0;
  for (const char c : printed) count += c == '\n' ? 1 : 0;
  return count;
}

// A picky player's gestures under X with real input (XTest), each of which
// changes one screen and logs nothing wrong: Escape held down (the server's
// own key repeats, which go on through a tap of Alt under it) asks once and
// the question stays for the tap that answers it; F2 held, Shift, Ctrl and
// Alt tapped under it, starts the editor once, which stops when the title's
// Garden is clicked with its lock off; the garden's paths (D) go under the
// room opened with H; No clicked twice on the title's question leaves the
// title (its Garden button lies under No); Garden and H in one instant
// give the garden alone, where H then opens the room; the players list
// of five players, stepped with its arrows and held, logs no device error;
// the options' "Full screen" double-clicked as players click (the second
// press 200 ms after the first, the pointer kept on the button through the
// switch) switches the display once, and a click a while later switches it
// back; Alt+M held 700 ms (its first repeat 660 ms after the press, under
// the server's default delay) mutes once, and Alt+M again at once unmutes.
// The game then leaves through Escape's question, with 0 and no sanitizer
// report.
TEST_F(QevWindowTest, APickyPlayersGesturesEachChangeOneScreen) {
  if (!test_support::XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(OpenScreen()) << "Xvfb is installed but its screen could not be opened";
  Display* x = mX.get();
  const pid_t pid = Start(mServer->Display(), "stderr.txt", "stdout.txt", "", "splashtime=0");
  ASSERT_GT(pid, 0);
  GameEnder end{pid};
  const Window window = TitleWindowOf(pid);
  ASSERT_NE(window, 0u) << Read(mRoot / "stderr.txt");
  const ScreenRect place = PlaceOf(x, window);
  const auto printed = [&] { return Read(mRoot / "stdout.txt"); };
  const auto shown = [&](const std::string& note, std::size_t from) {
    return Within(std::chrono::seconds(20), [&] { return NoteCount(printed(), note, from) > 0; });
  };
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const auto moveTo = [&](int gameX, int gameY) {
    XTestFakeMotionEvent(x, -1, place.left + gameX, place.top + gameY, CurrentTime);
    XSync(x, False);
  };
  const auto button = [&](bool down) {
    XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
    XSync(x, False);
  };
  const auto click = [&](int gameX, int gameY) {
    moveTo(gameX, gameY);
    button(true);
    button(false);
  };
  const auto key = [&](KeySym sym, bool down) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down ? True : False, CurrentTime);
    XSync(x, False);
  };
  const auto tap = [&](KeySym sym) {
    key(sym, true);
    key(sym, false);
  };
  // Holds a key for `ms`, tapping each of `tapped` (Shift, Ctrl, Alt) under
  // it on the way: the server goes on repeating the held key through a tap.
  const auto hold = [&](KeySym sym, int ms, std::vector<KeySym> tapped = {}) {
    key(sym, true);
    const int step = ms / static_cast<int>(tapped.size() + 1);
    for (const KeySym modifier : tapped) {
      pause(step);
      key(modifier, true);
      pause(40);
      key(modifier, false);
    }
    pause(step);
    key(sym, false);
  };
  // The keys go where the pointer is: over the game; the first once the
  // title has been on the screen for a moment (its first frame is slow to
  // make here, and slower on a busy machine), as a player presses it.
  moveTo(790, 590);
  ASSERT_TRUE(shown("title shown", 0)) << printed();
  const auto titleOnScreen = [&] {
    XImage* image = XGetImage(x, DefaultRootWindow(x), place.left + 40, place.top + 300, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long c = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return ((c >> 16) & 0xFF) < 60 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) > 70 && (c & 0xFF) < 130;
  };
  ASSERT_TRUE(Within(std::chrono::seconds(40), titleOnScreen)) << printed();
  pause(1000);

  // Escape held for 1.5 s with Alt tapped under it: one question, answered
  // by the tap after it.
  std::size_t mark = LineCount(printed());
  hold(XK_Escape, 1500, {XK_Alt_L});
  pause(200);
  tap(XK_Escape);
  ASSERT_TRUE(shown("quit dialog: no", mark)) << printed();
  pause(300);
  EXPECT_EQ(NoteCount(printed(), "quit dialog: no", mark), 1u) << printed();

  // F2 held: the editor on once; L, then Garden: the editor stops first.
  mark = LineCount(printed());
  hold(XK_F2, 1600, {XK_Shift_L, XK_Control_L, XK_Alt_L});
  pause(200);
  EXPECT_EQ(NoteCount(printed(), "editor on: titlewindow", mark), 1u) << printed();
  EXPECT_EQ(NoteCount(printed(), "editor off", mark), 0u) << printed();
  tap(XK_l);
  pause(200);
  click(400, 355);
  ASSERT_TRUE(shown("garden shown", mark)) << printed();
  EXPECT_EQ(NoteCount(printed(), "editor off", mark), 1u) << printed();
  pause(500);

  // The paths, then the room over the garden: no path drawn over it.
  moveTo(790, 590);
  mark = LineCount(printed());
  tap(XK_d);
  ASSERT_TRUE(shown("paths shown", mark)) << printed();
  tap(XK_h);
  ASSERT_TRUE(shown("hog room shown, hints often", mark)) << printed();
  pause(500);
  int whiteSquares = 0;
  for (const auto& [pathX, pathY] :
       {std::pair{480, 520}, std::pair{280, 500}, std::pair{620, 410}}) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), place.left + pathX - 2,
                              place.top + pathY - 2, 4, 4, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    bool white = true;
    for (int py = 0; py < 4; ++py)
      for (int px = 0; px < 4; ++px)
        white = white && (XGetPixel(image, px, py) & 0xFFFFFF) == 0xFFFFFF;
    XDestroyImage(image);
    whiteSquares += white ? 1 : 0;
  }
  EXPECT_EQ(whiteSquares, 0) << "the garden's paths are drawn over the room";
  click(105, 20);  // the room's "Back to the title"
  ASSERT_TRUE(shown("title shown", mark)) << printed();
  pause(500);

  // No clicked twice on the title's question.
  moveTo(790, 590);
  tap(XK_Escape);
  pause(800);
  mark = LineCount(printed());
  click(470, 348);
  pause(100);
  click(470, 348);
  ASSERT_TRUE(shown("quit dialog: no", mark)) << printed();
  pause(1000);
  EXPECT_EQ(NoteCount(printed(), "title closed: play", mark), 0u) << printed();

  // Garden and H in one instant: the garden alone; H there opens the room.
  mark = LineCount(printed());
  click(400, 355);
  tap(XK_h);
  ASSERT_TRUE(shown("garden shown", mark)) << printed();
  pause(800);
  EXPECT_EQ(NoteCount(printed(), "hog room shown, hints often", mark), 0u) << printed();
  tap(XK_h);
  ASSERT_TRUE(shown("hog room shown, hints often", mark)) << printed();
  pause(500);
  click(105, 20);
  ASSERT_TRUE(shown("title shown", mark)) << printed();
  pause(500);

  // Five players; the list stepped with its arrows and held.
  mark = LineCount(printed());
  click(400, 535);
  ASSERT_TRUE(shown("players shown: player", mark)) << printed();
  pause(300);
  for (const KeySym letter : {XK_a, XK_b, XK_c, XK_d}) {
    tap(letter);
    tap(XK_Return);
    pause(150);
  }
  pause(400);
  for (int step = 0; step < 2; ++step) {
    click(580, 300 - 2 * 54 - 30);  // Up
    pause(400);
  }
  moveTo(580, 300 + 2 * 54 + 30);  // Down, held
  button(true);
  pause(1000);
  button(false);
  pause(400);
  click(310, 440);  // Back
  ASSERT_TRUE(shown("players closed", mark)) << printed();
  pause(300);

  // Full screen double-clicked: one switch; a click once the switch has
  // been shown a while: the window again, where it stood.
  mark = LineCount(printed());
  click(400, 414);  // Options
  ASSERT_TRUE(shown("menu options", mark)) << printed();
  pause(500);
  click(400, 440);
  pause(200);
  button(true);
  button(false);
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return PlaceOf(x, window).width == 1024; }))
      << printed();
  // A player clicks again once the game shows the switch: the sample's
  // watch of the screens has seen it (a busy machine may hold the game's
  // next frame long after the switch, and a press the game gets before that
  // frame counts as made in the switch's instant).
  ASSERT_TRUE(shown("display seen: full screen", mark)) << printed();
  pause(1500);
  EXPECT_EQ(PlaceOf(x, window).width, 1024) << printed();
  EXPECT_EQ(NoteCount(printed(), "full screen on", mark), 1u) << printed();
  EXPECT_EQ(NoteCount(printed(), "full screen off", mark), 0u) << printed();
  // The window again, where it stood (a busy machine takes a while to
  // put it back after the game has switched): a player clicks once it is.
  const auto backInPlace = [&] {
    ScreenRect back;
    EXPECT_TRUE(Within(std::chrono::seconds(10),
                       [&] {
                         back = PlaceOf(x, window);
                         return back.width == 800 && back.left == place.left &&
                                back.top == place.top;
                       }))
        << back.width << " wide at " << back.left << ", " << back.top << "\n"
        << printed();
  };
  button(true);  // the pointer is over the same point of the game
  button(false);
  backInPlace();
  ASSERT_TRUE(shown("full screen off", mark)) << printed();
  ASSERT_TRUE(shown("display seen: window", mark)) << printed();
  // Triple-clicked quickly (the presses after the first come as the
  // switch moves the game under the pointer): one switch too.
  pause(1000);
  mark = LineCount(printed());
  for (int press = 0; press < 3; ++press) {
    button(true);
    button(false);
    pause(80);
  }
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return PlaceOf(x, window).width == 1024; }))
      << printed();
  ASSERT_TRUE(shown("display seen: full screen", mark)) << printed();
  pause(1500);
  EXPECT_EQ(NoteCount(printed(), "full screen on", mark), 1u) << printed();
  EXPECT_EQ(NoteCount(printed(), "full screen off", mark), 0u) << printed();
  button(true);
  button(false);
  ASSERT_TRUE(shown("full screen off", mark)) << printed();
  backInPlace();
  ASSERT_TRUE(shown("display seen: window", mark)) << printed();
  pause(500);
  click(400, 500);  // Back
  ASSERT_TRUE(shown("options closed", mark)) << printed();
  pause(300);

  // Alt+M held 700 ms: muted once; Alt+M again right after: the sound on.
  moveTo(790, 590);
  mark = LineCount(printed());
  key(XK_Alt_L, true);
  hold(XK_m, 700);
  key(XK_Alt_L, false);
  pause(300);
  key(XK_Alt_L, true);
  tap(XK_m);
  key(XK_Alt_L, false);
  ASSERT_TRUE(shown("sound on", mark)) << printed();
  pause(500);
  EXPECT_EQ(NoteCount(printed(), "sound muted", mark), 1u) << printed();
  EXPECT_EQ(NoteCount(printed(), "sound on", mark), 1u) << printed();

  moveTo(790, 590);
  tap(XK_Escape);
  pause(800);
  tap(XK_Return);  // Yes
  end.pid = -1;
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << Read(mRoot / "stderr.txt");
  const std::string log = Read(mRoot / "user" / "logfile.txt");
  EXPECT_EQ(log.find("DX Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  const std::string errors = Read(mRoot / "stderr.txt");
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

}  // namespace
