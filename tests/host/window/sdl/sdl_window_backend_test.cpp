#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "../window_test_support.h"
#include "host/window/factory/window_system_factory.h"
#include "host/window/key_param.h"
#include "host/window/sdl/sdl_window_backend.h"
#include "host/window/sdl/x11_host_link.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/xvfb_server.h"

namespace host::window {
namespace {

using test_support::XvfbServer;

// The SDL2 backend on a virtual X server: a real window, real X input.
class SdlWindowBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mServer.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
    mX = XOpenDisplay(mServer.Display().c_str());
    ASSERT_NE(mX, nullptr);
    mSystem = CreateWindowSystem(BackendKind::kSdl);
    ASSERT_NE(mSystem, nullptr);
    mSdl = dynamic_cast<SdlWindowBackend*>(&mSystem->Backend());
    ASSERT_NE(mSdl, nullptr);
  }

  void TearDown() override {
    mSystem.reset();
    if (mX) XCloseDisplay(mX);
  }

  // Pumps and dispatches messages until the condition holds (false after
  // five seconds).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      mSystem->WaitMessage(20);
      Message m;
      while (mSystem->PeekMessage(m, PeekMode::kRemove)) mSystem->DispatchMessage(m);
    }
    return done();
  }

  bool Viewable(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(mX, window, &attributes) && attributes.map_state == IsViewable;
  }

  WindowHandle MakeWindow(RecordingProcedure& procedure, WindowHandle parent, bool visible) {
    WindowDesc desc;
    desc.title = "Lumenvale";
    desc.parent = parent;
    desc.visible = visible;
    desc.procedure = procedure.For(*mSystem);
    return mSystem->CreateWindow(desc);
  }

  // Sends a format-32 client message of the named type to the window.
  void SendClientMessage(Window window, const char* type, long first, long second, long third) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(mX, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    event.xclient.data.l[2] = third;
    XSendEvent(mX, window, False, NoEventMask, &event);
    XSync(mX, False);
  }

  const Message* Find(const RecordingProcedure& procedure, MessageId id,
                      std::uintptr_t wParam) const {
    for (const Message& m : procedure.received) {
      if (m.id == id && m.wParam == wParam) return &m;
    }
    return nullptr;
  }

  XvfbServer mServer;
  Display* mX = nullptr;
  std::unique_ptr<WindowSystem> mSystem;
  SdlWindowBackend* mSdl = nullptr;
};

TEST_F(SdlWindowBackendTest, ARealWindowGetsKeysAndSurvivesACloseRequest) {
  RecordingProcedure procedure;
  procedure.answer = [](const Message& m) -> std::optional<std::intptr_t> {
    if (m.id == MessageId::kClose) return 0;  // the game decides; the window stays
    return std::nullopt;
  };
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  ASSERT_NE(mSystem->NativeWindow(window), nullptr);
  const auto xid = static_cast<Window>(mSdl->X11WindowOf(window));
  ASSERT_NE(xid, 0u);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(xid); }));
  EXPECT_EQ(mSystem->GetClientRect(window), (Rect{0, 0, 480, 360}));

  // Showing the window exposes it: a repaint is asked for.
  EXPECT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kPaint, 0) != nullptr; }));

  XTextProperty name;
  ASSERT_TRUE(XGetWMName(mX, xid, &name));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.nitems), "Lumenvale");
  XFree(name.value);

  // Keyboard focus, then a left-arrow press and an "a" from the X server.
  XSetInputFocus(mX, xid, RevertToParent, CurrentTime);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return mSystem->GetForegroundWindow() == window; }));
  for (KeySym sym : {XK_Left, XK_a}) {
    const KeyCode code = XKeysymToKeycode(mX, sym);
    XTestFakeKeyEvent(mX, code, True, CurrentTime);
    XTestFakeKeyEvent(mX, code, False, CurrentTime);
  }
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kChar, 'a') != nullptr; }));

  const Message* left = Find(procedure, MessageId::kKeyDown,
                             static_cast<std::uintptr_t>(VirtualKey::kLeft));
  ASSERT_NE(left, nullptr);
  const KeyParam leftBits = KeyParam::Unpack(left->lParam);
  EXPECT_EQ(leftBits.extended, 1u);
  EXPECT_EQ(leftBits.scanCode, 0x4Bu);
  EXPECT_EQ(leftBits.altDown, 0u);
  EXPECT_EQ(leftBits.previousDown, 0u);
  const Message* leftUp = Find(procedure, MessageId::kKeyUp,
                               static_cast<std::uintptr_t>(VirtualKey::kLeft));
  ASSERT_NE(leftUp, nullptr);
  EXPECT_EQ(KeyParam::Unpack(leftUp->lParam).released, 1u);
  const Message* a = Find(procedure, MessageId::kKeyDown, static_cast<std::uintptr_t>(VirtualKey::kA));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(KeyParam::Unpack(a->lParam).scanCode, 0x1Eu);

  // The window manager's close request.
  SendClientMessage(xid, "WM_PROTOCOLS",
                    static_cast<long>(XInternAtom(mX, "WM_DELETE_WINDOW", False)), CurrentTime, 0);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kClose, 0) != nullptr; }));
  EXPECT_TRUE(mSystem->IsWindow(window));
  EXPECT_TRUE(Viewable(xid));
}

TEST_F(SdlWindowBackendTest, ClipboardTextAndImageCursorsGoThroughSdl) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);

  EXPECT_TRUE(mSystem->SetClipboardText("Caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_TRUE(mSystem->HasClipboardText());
  EXPECT_EQ(mSystem->GetClipboardText(), "Caf\xC3\xA9 \xE2\x82\xAC");

  CursorImage image;
  image.width = image.height = 4;
  image.hotX = image.hotY = 1;
  image.argb.assign(16, 0xFF00FF00u);
  const CursorHandle cursor = mSystem->CreateCursor(image);
  ASSERT_NE(cursor, CursorHandle::kNone);
  mSystem->SetWindowCursor(window, cursor);
  mSystem->SetCursor(cursor);
  mSystem->ShowCursor(false);
  mSystem->ShowCursor(true);
  mSystem->DestroyCursor(cursor);
  EXPECT_NE(mSystem->ArrowCursor(), CursorHandle::kNone);
}

// The virtual server's one screen is 800 x 600 in 24-bit colour: that is
// the desktop, the monitor and what full screen covers; the pointer is
// where the server has it.
TEST_F(SdlWindowBackendTest, TheDesktopMonitorFullScreenAndPointerAreTheServers) {
  const ScreenMode desktop = mSystem->GetDesktopMode();
  EXPECT_EQ(desktop.width, 800);
  EXPECT_EQ(desktop.height, 600);
  EXPECT_GE(desktop.bitsPerPixel, 24);
  const Monitor monitor = mSystem->GetMonitorNearest({900, 700, 1000, 800});
  EXPECT_EQ(monitor.bounds, (Rect{0, 0, 800, 600}));

  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  const auto xid = static_cast<Window>(mSdl->X11WindowOf(window));
  ASSERT_TRUE(PumpUntil([&] { return Viewable(xid); }));
  EXPECT_FALSE(mSystem->IsFullScreen(window));
  ASSERT_TRUE(mSystem->SetFullScreen(window, true));
  EXPECT_TRUE(mSystem->IsFullScreen(window));
  EXPECT_TRUE(PumpUntil([&] {
    return mSystem->GetClientRect(window) == Rect{0, 0, 800, 600};
  })) << mSystem->GetClientRect(window).Width()
      << "x" << mSystem->GetClientRect(window).Height();
  // Without a window manager the window itself covers the monitor, as SDL
  // believes it does: the frame is shown at the window's real size.
  XWindowAttributes real{};
  EXPECT_TRUE(PumpUntil([&] {
    return XGetWindowAttributes(mX, xid, &real) && real.x == 0 && real.y == 0 &&
           real.width == 800 && real.height == 600;
  })) << real.width << "x" << real.height << "+" << real.x << "+" << real.y;
  ASSERT_TRUE(mSystem->SetFullScreen(window, false));
  EXPECT_FALSE(mSystem->IsFullScreen(window));
  mSystem->SetPlacement(window, {10, 20, 490, 380});
  EXPECT_TRUE(PumpUntil([&] {
    return XGetWindowAttributes(mX, xid, &real) && real.width == 480 && real.height == 360;
  })) << real.width << "x" << real.height;

  XTestFakeMotionEvent(mX, -1, 123, 45, CurrentTime);
  XSync(mX, False);
  int x = 0, y = 0;
  EXPECT_TRUE(PumpUntil([&] { return mSystem->GetCursorPosition(x, y) && x == 123 && y == 45; }))
      << x << "," << y;
}

// The pointer is where the server has it, each time it is asked: after
// every move, a warp too, and when the window moves under it without a
// move of its own (a switch to full screen). Over the window it counts in the pixels of the
// frame the window shows scaled, in screen coordinates, and so do the window's clicks and
// wheel turns.
TEST_F(SdlWindowBackendTest, ThePointerIsReadAgainAfterItsMovesAndTheWindowsMoves) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  // A frame of 400 x 300 scaled into the window, as the display shows it
  // (SDL may make the window again for its renderer: its X11 id is read
  // after).
  auto* sdl = static_cast<SDL_Window*>(mSystem->NativeWindow(window));
  SDL_Renderer* renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  SDL_RenderSetLogicalSize(renderer, 400, 300);
  const auto xid = static_cast<Window>(mSdl->X11WindowOf(window));
  ASSERT_TRUE(PumpUntil([&] { return Viewable(xid); }));
  mSystem->SetPlacement(window, {100, 50, 580, 410});
  XWindowAttributes real{};
  ASSERT_TRUE(PumpUntil([&] {
    return XGetWindowAttributes(mX, xid, &real) && real.x == 100 && real.y == 50;
  })) << real.x
      << "," << real.y;
  int x = 0, y = 0;
  // Within a pixel: SDL's scale is a float.
  const auto pointerAt = [&](int wantX, int wantY) {
    return PumpUntil([&] {
      return mSystem->GetCursorPosition(x, y) && std::abs(x - wantX) <= 1 &&
             std::abs(y - wantY) <= 1;
    });
  };
  // The window's middle, moved there as a mouse does, then its first
  // quarter, warped there as a program (or the toolkit, as it switches to
  // and from full screen) does: no device moved, so SDL hears of no
  // motion. 1.2 window pixels a frame pixel.
  XTestFakeMotionEvent(mX, -1, 340, 230, CurrentTime);
  XSync(mX, False);
  EXPECT_TRUE(pointerAt(100 + 200, 50 + 150)) << x << "," << y;
  // Its clicks and wheel turns come in the frame's pixels too.
  XTestFakeButtonEvent(mX, 1, True, CurrentTime);
  XTestFakeButtonEvent(mX, 1, False, CurrentTime);
  XTestFakeButtonEvent(mX, 4, True, CurrentTime);
  XTestFakeButtonEvent(mX, 4, False, CurrentTime);
  XSync(mX, False);
  const auto lastAt = [&](MessageId id) -> std::optional<std::pair<int, int>> {
    for (auto m = procedure.received.rbegin(); m != procedure.received.rend(); ++m)
      if (m->id == id) return std::pair{LowHalf(m->lParam), HighHalf(m->lParam)};
    return std::nullopt;
  };
  ASSERT_TRUE(PumpUntil([&] { return lastAt(MessageId::kMouseWheel).has_value(); }));
  for (const MessageId id :
       {MessageId::kLeftButtonDown, MessageId::kLeftButtonUp, MessageId::kMouseWheel}) {
    const auto at = lastAt(id);
    ASSERT_TRUE(at.has_value()) << static_cast<int>(id);
    EXPECT_LE(std::abs(at->first - 200), 1) << static_cast<int>(id) << ": " << at->first;
    EXPECT_LE(std::abs(at->second - 150), 1) << static_cast<int>(id) << ": " << at->second;
  }
  // Everything the move caused is taken in, and the pointer read again.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  PumpUntil([&] {
    return !mSystem->GetCursorPosition(x, y) || std::chrono::steady_clock::now() > settled;
  });
  XWarpPointer(mX, None, DefaultRootWindow(mX), 0, 0, 0, 0, 220, 140);
  XSync(mX, False);
  EXPECT_TRUE(pointerAt(100 + 100, 50 + 75)) << x << "," << y;
  // Full screen covers the 800 x 600 screen from its corner: 2 screen
  // pixels a frame pixel, the resting pointer (at 220, 140) over frame pixel
  // (110, 70). The toolkit may put the pointer back where it last saw it
  // move as it switches, so the place expected is read from the server once
  // the window covers the screen.
  ASSERT_TRUE(mSystem->SetFullScreen(window, true));
  ASSERT_TRUE(PumpUntil([&] {
    return XGetWindowAttributes(mX, xid, &real) && real.x == 0 && real.y == 0 &&
           real.width == 800 && real.height == 600;
  })) << real.x
      << "," << real.y << " " << real.width << "x" << real.height;
  Window root = None, child = None;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned buttons = 0;
  ASSERT_TRUE(XQueryPointer(mX, DefaultRootWindow(mX), &root, &child, &rootX, &rootY, &windowX,
                            &windowY, &buttons));
  EXPECT_TRUE(pointerAt(rootX / 2, rootY / 2)) << x << "," << y << " for " << rootX << "," << rootY;
  SDL_DestroyRenderer(renderer);
}

// A window that moves under the resting pointer is told where the pointer
// now is in it, and what the pointer does next happens there too: a click
// or a turn of the wheel without a move, and a move back to the place the
// window had heard of before it moved.
TEST_F(SdlWindowBackendTest, AfterTheWindowMovesUnderThePointerClicksAndMovesAreWhereItIs) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  const auto xid = static_cast<Window>(mSdl->X11WindowOf(window));
  ASSERT_TRUE(PumpUntil([&] { return Viewable(xid); }));
  XWindowAttributes real{};
  const auto placeAt = [&](int left, int top) {
    mSystem->SetPlacement(window, {left, top, left + 480, top + 360});
    return PumpUntil(
        [&] { return XGetWindowAttributes(mX, xid, &real) && real.x == left && real.y == top; });
  };
  const auto last = [&](MessageId id) -> const Message* {
    for (auto m = procedure.received.rbegin(); m != procedure.received.rend(); ++m)
      if (m->id == id) return &*m;
    return nullptr;
  };
  const auto lastAt = [&](MessageId id, int x, int y) {
    const Message* m = last(id);
    return m && LowHalf(m->lParam) == x && HighHalf(m->lParam) == y;
  };
  const auto where = [&](MessageId id) {
    const Message* m = last(id);
    return m ? std::to_string(LowHalf(m->lParam)) + "," + std::to_string(HighHalf(m->lParam))
             : std::string("none");
  };
  ASSERT_TRUE(placeAt(100, 50)) << real.x << "," << real.y;
  XTestFakeMotionEvent(mX, -1, 300, 200, CurrentTime);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return lastAt(MessageId::kMouseMove, 200, 150); }))
      << where(MessageId::kMouseMove);

  // Moved by the game itself: SDL reports no move of its own.
  ASSERT_TRUE(placeAt(150, 100)) << real.x << "," << real.y;
  ASSERT_TRUE(PumpUntil([&] { return lastAt(MessageId::kMouseMove, 150, 100); }))
      << where(MessageId::kMouseMove);
  XTestFakeButtonEvent(mX, 1, True, CurrentTime);
  XTestFakeButtonEvent(mX, 1, False, CurrentTime);
  XTestFakeButtonEvent(mX, 4, True, CurrentTime);
  XTestFakeButtonEvent(mX, 4, False, CurrentTime);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return last(MessageId::kMouseWheel) != nullptr; }));
  EXPECT_TRUE(lastAt(MessageId::kLeftButtonDown, 150, 100)) << where(MessageId::kLeftButtonDown);
  EXPECT_TRUE(lastAt(MessageId::kLeftButtonUp, 150, 100)) << where(MessageId::kLeftButtonUp);
  EXPECT_TRUE(lastAt(MessageId::kMouseWheel, 150, 100)) << where(MessageId::kMouseWheel);
  EXPECT_TRUE(lastAt(MessageId::kMouseMove, 150, 100)) << where(MessageId::kMouseMove);

  // Back to where the window heard of it before it moved.
  XTestFakeMotionEvent(mX, -1, 350, 250, CurrentTime);
  XSync(mX, False);
  EXPECT_TRUE(PumpUntil([&] { return lastAt(MessageId::kMouseMove, 200, 150); }))
      << where(MessageId::kMouseMove);
  XTestFakeButtonEvent(mX, 1, True, CurrentTime);
  XTestFakeButtonEvent(mX, 1, False, CurrentTime);
  XSync(mX, False);
  EXPECT_TRUE(PumpUntil([&] { return lastAt(MessageId::kLeftButtonUp, 200, 150); }))
      << where(MessageId::kLeftButtonUp);
}

// The focus goes to another program's window and comes back. A player who
// switched back from the keyboard and clicks a third of a second later
// clicks in an active window; a click that gives the window the focus (the
// focus and the press come from the server together, as a window manager
// that activates on a click sends them) is the activating click, marked so
// before its press.
TEST_F(SdlWindowBackendTest, OnlyTheClickThatGivesTheFocusIsTheActivatingClick) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  const auto xid = static_cast<Window>(mSdl->X11WindowOf(window));
  const Window other = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 700, 500, 90, 90, 0, 0, 0);
  XMapWindow(mX, other);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(xid) && Viewable(other); }));
  int x = 0, y = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(mX, xid, DefaultRootWindow(mX), 40, 30, &x, &y, &child));
  XTestFakeMotionEvent(mX, -1, x, y, CurrentTime);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kMouseMove, 0) != nullptr; }));

  const auto focusAway = [&] {
    XSetInputFocus(mX, other, RevertToParent, CurrentTime);
    XSync(mX, False);
    return PumpUntil([&] { return mSystem->GetForegroundWindow() != window; });
  };
  const auto click = [&] {
    XTestFakeButtonEvent(mX, 1, True, CurrentTime);
    XTestFakeButtonEvent(mX, 1, False, CurrentTime);
  };
  // The messages of the click, from its activation mark (if any) to its
  // release.
  const auto clickMessages = [&] {
    std::string said;
    for (const Message& m : procedure.received) {
      if (m.id == MessageId::kMouseActivate) said += "activate ";
      if (m.id == MessageId::kLeftButtonDown) said += "down ";
      if (m.id == MessageId::kLeftButtonUp) said += "up";
    }
    return said;
  };

  // Back from the keyboard, then a click a third of a second later.
  ASSERT_TRUE(focusAway());
  XSetInputFocus(mX, xid, RevertToParent, CurrentTime);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return mSystem->GetForegroundWindow() == window; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  procedure.received.clear();
  click();
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kLeftButtonUp, 0) != nullptr; }));
  EXPECT_EQ(clickMessages(), "down up");

  // The same while the game is busy: the focus and the click wait for it
  // together, and it reads them in one pass.
  ASSERT_TRUE(focusAway());
  procedure.received.clear();
  XSetInputFocus(mX, xid, RevertToParent, CurrentTime);
  XSync(mX, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  click();
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kLeftButtonUp, 0) != nullptr; }));
  EXPECT_EQ(clickMessages(), "down up");

  // A click that gives the focus.
  ASSERT_TRUE(focusAway());
  procedure.received.clear();
  XSetInputFocus(mX, xid, RevertToParent, CurrentTime);
  click();
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kLeftButtonUp, 0) != nullptr; }));
  EXPECT_EQ(clickMessages(), "activate down up");
  XDestroyWindow(mX, other);
}

// SDL's display events (a monitor that came, went or turned) tell the
// windows the desktop's mode, as a display change.
TEST_F(SdlWindowBackendTest, ADisplayEventBecomesADisplayChangeWithTheDesktopMode) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  SDL_Event event{};
  event.type = SDL_DISPLAYEVENT;
  event.display.event = SDL_DISPLAYEVENT_CONNECTED;
  mSdl->HandleEvent(event);
  const Message* change = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (const Message& m : procedure.received)
      if (m.id == MessageId::kDisplayChange) change = &m;
    return change != nullptr;
  }));
  EXPECT_EQ(change->window, window);
  EXPECT_EQ(change->wParam, static_cast<std::uintptr_t>(mSystem->GetDesktopMode().bitsPerPixel));
  EXPECT_EQ(change->lParam, PackPoint(800, 600));
}

// A window that another program destroys (any X client may) is told it is
// destroyed, as a window being destroyed is, and the requests the game
// still makes for it until it ends, its own destruction last, neither end
// the process (Xlib's own handler ends it at the first failed request) nor
// wait for notices that the server never sends.
TEST_F(SdlWindowBackendTest, AWindowAnotherProgramDestroysIsToldSoAndGoesQuietly) {
  RecordingProcedure procedure;
  const WindowHandle window = MakeWindow(procedure, WindowHandle::kNone, true);
  ASSERT_NE(window, WindowHandle::kNone);
  const auto xid = static_cast<Window>(mSdl->X11WindowOf(window));
  ASSERT_TRUE(PumpUntil([&] { return Viewable(xid); }));

  XDestroyWindow(mX, xid);
  XSync(mX, False);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, MessageId::kDestroy, 0) != nullptr; }));
  EXPECT_TRUE(mSystem->IsWindow(window));

  // Another thread wakes the waiting pump: the toolkit's wake-up goes to
  // the window, on a connection of its own that reports the error only as
  // it closes, when the toolkit stops.
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mSdl->Wake();
  });
  mSystem->WaitMessage(300);
  waker.join();
  mSystem->SetTitle(window, "Lumenvale, gone");
  mSystem->SetPlacement(window, {10, 10, 330, 250});
  mSystem->Show(window, ShowCommand::kHide);
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= settled; });
  EXPECT_TRUE(mSystem->DestroyWindow(window));
  EXPECT_FALSE(mSystem->IsWindow(window));
  mSystem.reset();
}

TEST_F(SdlWindowBackendTest, AnEmbeddedWindowIsTheHostsChildAndTalksThroughClientMessages) {
  const Window hostX = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 0, 0, 960, 720, 0, 0, 0);
  XMapWindow(mX, hostX);
  XSync(mX, False);

  EXPECT_EQ(mSystem->AttachHostWindow(hostX + 0x100000), WindowHandle::kNone);
  const WindowHandle host = mSystem->AttachHostWindow(hostX);
  ASSERT_NE(host, WindowHandle::kNone);
  EXPECT_EQ(mSystem->GetClientRect(host), (Rect{0, 0, 960, 720}));

  RecordingProcedure procedure;
  const WindowHandle game = MakeWindow(procedure, host, false);
  ASSERT_NE(game, WindowHandle::kNone);
  const auto gameX = static_cast<Window>(mSdl->X11WindowOf(game));
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(mX, gameX, &root, &parent, &children, &count));
  if (children) XFree(children);
  EXPECT_EQ(parent, hostX);

  // The host's numbered message reaches the game window.
  const Atom atom = XInternAtom(mX, kHostMessageAtomName, False);
  SendClientMessage(gameX, kHostMessageAtomName, 0x400, 7, -1);
  ASSERT_TRUE(PumpUntil([&] { return Find(procedure, UserMessage(0), 7) != nullptr; }));
  EXPECT_EQ(Find(procedure, UserMessage(0), 7)->lParam, -1);

  // And the game's message reaches the host.
  EXPECT_TRUE(mSystem->PostMessage(host, UserMessage(0), 0x73736553, 0x6E6F69));
  XEvent received{};
  bool got = false;
  for (int i = 0; i < 500 && !got; ++i) {
    got = XCheckTypedWindowEvent(mX, hostX, ClientMessage, &received);
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(received.xclient.message_type, atom);
  EXPECT_EQ(received.xclient.data.l[0] & 0xFFFFFFFF, 0x400);
  EXPECT_EQ(received.xclient.data.l[1] & 0xFFFFFFFF, 0x73736553);
  EXPECT_EQ(received.xclient.data.l[2] & 0xFFFFFFFF, 0x6E6F69);

  // The host goes away first (taking our window with it): no crash.
  XDestroyWindow(mX, hostX);
  XSync(mX, False);
  EXPECT_FALSE(mSystem->IsWindow(host));
  EXPECT_TRUE(mSystem->DestroyWindow(game));
}

// A display that cannot be reached is a failure with SDL's reason, not a
// window on SDL's off-screen driver that nobody would see.
TEST(SdlWindowBackendOpenTest, ADisplayThatCannotBeReachedOpensNothing) {
  int number = 4900;
  while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
  test_support::ScopedEnv display("DISPLAY", (":" + std::to_string(number)).c_str());
  test_support::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  test_support::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  std::string error;
  EXPECT_EQ(SdlWindowBackend::Open(&error), nullptr) << SDL_GetCurrentVideoDriver();
  EXPECT_EQ(error, "x11 not available");
  std::string reason;
  EXPECT_EQ(CreateWindowSystem(BackendKind::kSdl, &reason), nullptr);
  EXPECT_EQ(reason, "The game window cannot be opened on the display \":" +
                        std::to_string(number) + "\": x11 not available");
}

// An X server that goes away as soon as the video has started, before the
// game has given a report for it, is said in the game's words, and the
// process ends with 1 (in a copy of the test's process).
TEST(SdlWindowBackendOpenTest, AServerThatGoesAwayRightAfterTheStartIsSaidInWords) {
  std::optional<XvfbServer> server(std::in_place);
  if (!server->IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  const std::string display = server->Display();
  test_support::TempFolder folder("x-gone");
  const std::string said = folder / "stderr.txt";
  int opened[2];
  ASSERT_EQ(pipe2(opened, O_CLOEXEC), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    const int errors = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(errors, STDERR_FILENO);
    std::unique_ptr<SdlWindowBackend> sdl = SdlWindowBackend::Open();
    if (!sdl) _exit(2);
    [[maybe_unused]] const ssize_t written = write(opened[1], "o", 1);
    for (int i = 0; i < 1000; ++i) sdl->PumpEvents(10);
    _exit(3);
  }
  close(opened[1]);
  char byte = 0;
  pollfd ready{opened[0], POLLIN, 0};
  const bool started = poll(&ready, 1, 20000) == 1 && read(opened[0], &byte, 1) == 1;
  close(opened[0]);
  server.reset();
  int status = 0;
  waitpid(game, &status, 0);
  ASSERT_TRUE(started);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // (A leak check's summary may follow.)
  const std::string words = test_support::ReadWholeFile(said);
  EXPECT_EQ(words.rfind(
                "The connection to the X server of the display \"" + display + "\" was lost.\n", 0),
            0u)
      << words;
}

// Where a copy of the process made by fork writes its process id.
int gForkReport = -1;

// A message box shown on X11 comes from a copy of the process. A game that
// ends while its box is up (without the box being answered) takes the copy
// with it: nothing of it is left running, its box on the screen.
TEST(SdlMessageBoxTest, TheBoxsCopyOfTheProcessEndsWithTheProcess) {
  XvfbServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "Xvfb could not be started";
  // `held`: a pipe every process of the game holds open; it reads its end
  // once they all ended. (Helpers the game starts by a program close it.)
  int held[2];
  int report[2];
  ASSERT_EQ(pipe2(held, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    close(held[0]);
    close(report[0]);
    pthread_atfork(nullptr, nullptr, [] {
      if (gForkReport < 0) return;
      const pid_t self = getpid();
      [[maybe_unused]] const ssize_t written = write(gForkReport, &self, sizeof self);
    });
    std::unique_ptr<SdlWindowBackend> sdl = SdlWindowBackend::Open();
    if (!sdl) _exit(2);
    // Only the copies the box makes (the video's start may fork helpers).
    gForkReport = report[1];
    sdl->ShowMessageBox(WindowHandle::kNone, "The display cannot be opened", "Error", {});
    _exit(0);
  }
  close(held[1]);
  close(report[1]);
  pid_t copy = -1;
  pollfd reported{report[0], POLLIN, 0};
  const bool copied = poll(&reported, 1, 10000) == 1 &&
                      read(report[0], &copy, sizeof copy) == static_cast<ssize_t>(sizeof copy);
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  close(report[0]);
  ASSERT_TRUE(copied) << "no box was shown";
  pollfd ended{held[0], POLLIN, 0};
  char byte;
  const bool allEnded = poll(&ended, 1, 5000) == 1 && read(held[0], &byte, 1) == 0;
  close(held[0]);
  if (!allEnded) kill(copy, SIGKILL);
  EXPECT_TRUE(allEnded) << "the box's process " << copy << " outlived the game";
}

}  // namespace
}  // namespace host::window
