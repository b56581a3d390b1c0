#include "host/window/sdl/sdl_window_backend.h"

#include <SDL2/SDL_syswm.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/os/session_bus_probe.h"
#include "host/window/sdl/x11_map_wait.h"
#include "host/window/window_system.h"

namespace host::window {

namespace {

// Attempts at starting the video, and the pause between them: a busy X
// server may refuse a connection for a moment.
constexpr int kVideoAttempts = 3;
constexpr Uint32 kVideoRetryMs = 100;

// How long the session bus may take to answer before the video starts
// without it, and a window manager to map a window before the game goes on
// without waiting for it.
constexpr std::chrono::milliseconds kSessionBusLimit{1000};
constexpr std::chrono::milliseconds kMapLimit{2000};

// "2 s", "1500 ms".
std::string Duration(std::chrono::milliseconds time) {
  const auto ms = time.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// SDL's video connects to the desktop's session bus as it starts (for input
// methods and to hold off the screen saver) and waits without limit for
// its answer. A bus that does not answer in time is left out of this run:
// its clients in the process fail at once from now on. The words to say,
// empty when the bus answered or there is none.
// A game asked to close before the bus answered leaves it out too, without
// words: it shuts down without waiting for it.
std::string LeaveOutSilentSessionBus() {
  using Outcome = host::os::SessionBusProbe::Outcome;
  const host::os::SessionBusProbe bus = host::os::ProbeSessionBus(kSessionBusLimit);
  if (bus.outcome != Outcome::kSilent && bus.outcome != Outcome::kCut) return {};
  setenv(host::os::kSessionBusVariable, host::os::kNoSessionBusAddress, 1);
  if (bus.outcome == Outcome::kCut) return {};
  return "The desktop's session bus (\"" + bus.address + "\") did not answer within " +
         Duration(kSessionBusLimit) + ": the game window opens without it";
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The video drivers that show windows on the displays the environment
// names. Without this SDL goes on to its off-screen driver when the named
// display cannot be reached, and the game would run in a window nobody sees.
std::string DriversOfNamedDisplays() {
  std::string drivers;
  if (Named("DISPLAY")) drivers = "x11";
  if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// On X11 SDL shows a message box from a copy of the process that it forks,
// and waits for the copy. A process that ends meanwhile without the box
// being answered (a close signal's time limit, memory running out) would
// leave the copy behind, its box on the screen and the game's files open,
// a process of the game that outlives the game: a copy made while a box is
// being shown is killed as the thread that made it ends, which happens
// only with the process, as that thread waits for the copy. Set while boxes
// are being shown, with the process that shows them.
std::atomic<int> gBoxesShowing{0};
std::atomic<pid_t> gBoxShower{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs in the copy right after the fork (calls fit for a signal handler
// alone). SIGKILL, as the copy still has the handlers the game gave its
// other signals.
void EndCopyWithItsMaker() {
  if (gBoxesShowing.load() == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The maker that ended before the death signal was asked for is not seen
  // to end by the copy.
  if (getppid() != gBoxShower.load()) _exit(1);
}

// Counts a box being shown while it lives.
class BoxShowing {
 public:
  BoxShowing() {
    [[maybe_unused]] static const bool hooked =
        pthread_atfork(nullptr, nullptr, EndCopyWithItsMaker) == 0;
    gBoxShower.store(getpid());
    gBoxesShowing.fetch_add(1);
  }
  ~BoxShowing() { gBoxesShowing.fetch_sub(1); }
  BoxShowing(const BoxShowing&) = delete;
  BoxShowing& operator=(const BoxShowing&) = delete;
};

}  // namespace

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::Open(std::string* error) {
  // Ctrl+C keeps its ordinary meaning; SDL would turn it into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that activates the window is also a click in it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Before the video starts: SDL passes the errors on to the handler it
  // found, and puts that one back as it stops, when it closes its
  // connections and hears of the errors still under way on them.
  KeepXErrorsNonFatal();
  // A display that goes away while the video starts (before the game has
  // a report for it) is said in the same words, not in Xlib's own.
  ReportLostXConnections({});
  // A driver the player names in SDL_VIDEODRIVER wins over this hint.
  if (const std::string drivers = DriversOfNamedDisplays(); !drivers.empty())
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  const std::string busLeftOut = LeaveOutSilentSessionBus();
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) break;
    if (attempt == kVideoAttempts) {
      if (error) *error = SDL_GetError();
      return nullptr;
    }
    SDL_Delay(kVideoRetryMs);
  }
  std::unique_ptr<SdlWindowBackend> backend(new SdlWindowBackend());
  if (!busLeftOut.empty()) backend->Tell(busLeftOut);
  return backend;
}

SdlWindowBackend::SdlWindowBackend() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  mWakeEvent = SDL_RegisterEvents(1);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string(driver) == "x11") {
    SDL_AddEventWatch(&SdlWindowBackend::WatchFocusTimes, this);
    mWatchingFocusTimes = true;
  }
}

SdlWindowBackend::~SdlWindowBackend() {
  if (mWatchingFocusTimes) SDL_DelEventWatch(&SdlWindowBackend::WatchFocusTimes, this);
  while (!mWindows.empty()) DestroyNativeWindow(mWindows.begin()->first);
  SDL_SetCursor(SDL_GetDefaultCursor());
  mCursors.clear();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindowBackend::SetDisplayLostReport(std::function<void(const char* words)> report) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string(driver) == "x11") ReportLostXConnections(std::move(report));
}

void SdlWindowBackend::SetNoticeReport(std::function<void(const std::string& words)> report) {
  mNoticeReport = std::move(report);
  if (!mNoticeReport) return;
  std::vector<std::string> waiting;
  waiting.swap(mNotices);
  for (const std::string& words : waiting) mNoticeReport(words);
}

void SdlWindowBackend::Tell(std::string words) {
  if (mNoticeReport)
    mNoticeReport(words);
  else
    mNotices.push_back(std::move(words));
}

void SdlWindowBackend::ShowSdlWindow(SDL_Window* sdl) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0 || !SDL_GetWindowWMInfo(sdl, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    SDL_ShowWindow(sdl);
    return;
  }
  Display* display = info.info.x11.display;
  const MapWait mapped = MapWindowWithin(display, info.info.x11.window, kMapLimit);
  if (mapped == MapWait::kMapped) {
    SDL_ShowWindow(sdl);
    return;
  }
  if (mapped == MapWait::kNotInTime) mMapsAwaited[SDL_GetWindowID(sdl)] = SDL_GetTicks();
  if (mapped == MapWait::kNotInTime && !mSaidMapWait) {
    mSaidMapWait = true;
    Tell("The window manager did not show the game window within " + Duration(kMapLimit) +
         ": the game goes on, and the window shows once the window manager maps it");
  }
  // Where no window manager says it manages the windows, SDL gives the
  // window it shows the focus itself, which the server refuses for a window
  // that is not mapped yet: an error of no consequence, as the window takes
  // the focus when it is mapped.
  RunTrappingXErrors(display, [sdl] { SDL_ShowWindow(sdl); });
}

SDL_Window* SdlWindowBackend::SdlWindow(WindowHandle window) const {
  auto it = mWindows.find(window);
  return it == mWindows.end() ? nullptr : it->second.get();
}

WindowHandle SdlWindowBackend::HandleOfSdlWindow(std::uint32_t sdlWindowId) {
  SDL_Window* target = SDL_GetWindowFromID(sdlWindowId);
  for (const auto& [handle, window] : mWindows) {
    if (window.get() == target) return handle;
  }
  return WindowHandle::kNone;
}

std::uint64_t SdlWindowBackend::X11WindowOf(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool SdlWindowBackend::CreateNativeWindow(WindowHandle window, const WindowDesc& desc,
                                          std::uint64_t hostParent) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (hostParent != 0) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* sdl = SDL_CreateWindow(desc.title.c_str(), desc.placement.left, desc.placement.top,
                                     desc.placement.Width(), desc.placement.Height(), flags);
  if (!sdl) return false;
  mWindows[window] = WindowPtr(sdl);
  if (mWatchingFocusTimes) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11)
      mFocusTimes.Watch(info.info.x11.display, info.info.x11.window);
  }
  if (hostParent != 0) {
    const std::uint64_t own = X11WindowOf(window);
    if (own == 0 || !mHostLink.Reparent(own, hostParent, desc.placement.left, desc.placement.top)) {
      mWindows.erase(window);
      return false;
    }
    mEmbedded.insert(window);
  }
  if (desc.visible || hostParent != 0) ShowSdlWindow(sdl);
  return true;
}

void SdlWindowBackend::DestroyNativeWindow(WindowHandle window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool embedded = mEmbedded.erase(window) != 0;
  const bool gone = mGoneWindows.erase(window) != 0;
  if ((embedded || gone) && SDL_GetWindowWMInfo(it->second.get(), &info) &&
      info.subsystem == SDL_SYSWM_X11) {
    // The host may have taken our window down with its own already, or
    // another program destroyed it.
    mPointerAtShow.erase(window);
    mWindowedPlace.erase(window);
    DestroyWindowThatMayBeGone(info.info.x11.display, info.info.x11.window,
                          [&] { mWindows.erase(it); });
    return;
  }
  mPointerAtShow.erase(window);
  mWindowedPlace.erase(window);
  mWindows.erase(it);
}

void SdlWindowBackend::SetTitle(WindowHandle window, const std::string& utf8) {
  if (SDL_Window* sdl = SdlWindow(window)) SDL_SetWindowTitle(sdl, utf8.c_str());
}

void SdlWindowBackend::SetPlacement(WindowHandle window, const Rect& outer) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right);
  SDL_SetWindowPosition(sdl, outer.left + left, outer.top + top);
  SDL_SetWindowSize(sdl, outer.Width() - left - right, outer.Height() - top - bottom);
  if (mKeptPointer.window == window) ReturnPointer(false);
}

Rect SdlWindowBackend::GetWindowRect(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl) return {};
  int x = 0, y = 0, w = 0, h = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &w, &h);
  SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right);
  return {x - left, y - top, x + w + right, y + h + bottom};
}

Rect SdlWindowBackend::GetClientRect(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl) return {};
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  return {0, 0, w, h};
}

void SdlWindowBackend::GetClientOrigin(WindowHandle window, int& x, int& y) {
  x = y = 0;
  if (SDL_Window* sdl = SdlWindow(window)) SDL_GetWindowPosition(sdl, &x, &y);
}

void SdlWindowBackend::Show(WindowHandle window, ShowCommand command) {
  SDL_Window* sdl = SdlWindow(window);
  // SDL waits for the server's notice that a window it hides is hidden,
  // which never comes for a window that is gone.
  if (!sdl || mGoneWindows.count(window) != 0) return;
  if (command != ShowCommand::kHide && command != ShowCommand::kMinimize &&
      (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) == 0) {
    PointerPlace place;
    if (ReadPointer(sdl, place)) mPointerAtShow[window] = {place.rootX, place.rootY};
  }
  // A window the game hides or minimizes is not to be mapped any more.
  if (command == ShowCommand::kHide || command == ShowCommand::kMinimize)
    mMapsAwaited.erase(SDL_GetWindowID(sdl));
  switch (command) {
    case ShowCommand::kHide: SDL_HideWindow(sdl); break;
    case ShowCommand::kShow: ShowSdlWindow(sdl); break;
    case ShowCommand::kShowNormal:
      ShowSdlWindow(sdl);
      SDL_RestoreWindow(sdl);
      break;
    case ShowCommand::kMinimize: SDL_MinimizeWindow(sdl); break;
    case ShowCommand::kRestore: SDL_RestoreWindow(sdl); break;
  }
}

bool SdlWindowBackend::IsVisible(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  return sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
}

bool SdlWindowBackend::IsMinimized(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  return sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED);
}

bool SdlWindowBackend::Raise(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl) return false;
  SDL_RaiseWindow(sdl);
  return true;
}

void SdlWindowBackend::SetFullScreen(WindowHandle window, bool fullScreen) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl || mEmbedded.count(window) != 0) return;
  // Full screen keeps the desktop's mode: the window covers its monitor and
  // the presenter scales the frame into it.
  const bool wasFullScreen = IsFullScreen(window);
  if (fullScreen && !wasFullScreen) {
    SDL_Rect& place = mWindowedPlace[window];
    SDL_GetWindowPosition(sdl, &place.x, &place.y);
    SDL_GetWindowSize(sdl, &place.w, &place.h);
  }
  KeepPointer(window);
  SDL_SetWindowFullscreen(sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  const auto place = mWindowedPlace.find(window);
  if (!fullScreen && wasFullScreen && place != mWindowedPlace.end()) {
    // SDL has the window where it stood full screen until the server (or
    // the window manager, which puts it back in its own time) reports its
    // place: it goes back to where it stood before at once, so that whoever
    // asks for its place now hears of that one (a window placed by its
    // full-screen place would land in the screen's corner).
    SDL_SetWindowPosition(sdl, place->second.x, place->second.y);
    SDL_SetWindowSize(sdl, place->second.w, place->second.h);
  }
  ReturnPointer(true);
  if (!fullScreen) return;
  // SDL asks the window manager to cover the monitor and takes the window
  // for the monitor's size from then on; without a window manager the
  // window would keep its size and show a corner of the scaled frame. The
  // window is placed here instead, so that its real size is SDL's.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Rect bounds{};
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11 ||
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl)), &bounds) != 0 ||
      HasWindowManager(info.info.x11.display))
    return;
  CoverRect(info.info.x11.display, info.info.x11.window,
            {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
  ReturnPointer(false);
}

bool SdlWindowBackend::IsFullScreen(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  return sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

ScreenMode SdlWindowBackend::GetDesktopMode() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
  int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  // Formats of 32 bits per pixel with an unused byte report 24.
  if (bits == 24 && SDL_BYTESPERPIXEL(mode.format) == 4) bits = 32;
  return {mode.w, mode.h, bits};
}

Monitor SdlWindowBackend::GetMonitorNearest(const Rect& rect) {
  const int count = SDL_GetNumVideoDisplays();
  Monitor best;
  long long bestShare = -1;
  long long bestDistance = 0;
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{};
    SDL_Rect usable{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    const Monitor monitor{{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                          {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}};
    const long long w =
        std::min(rect.right, monitor.bounds.right) - std::max(rect.left, monitor.bounds.left);
    const long long h =
        std::min(rect.bottom, monitor.bounds.bottom) - std::max(rect.top, monitor.bounds.top);
    const long long share = w > 0 && h > 0 ? w * h : 0;
    const long long dx = (monitor.bounds.left + monitor.bounds.right) - (rect.left + rect.right);
    const long long dy = (monitor.bounds.top + monitor.bounds.bottom) - (rect.top + rect.bottom);
    const long long distance = dx * dx + dy * dy;
    if (share > bestShare || (share == bestShare && share == 0 && distance < bestDistance)) {
      best = monitor;
      bestShare = share;
      bestDistance = distance;
    }
  }
  return best;
}

// Asked of the X server where there is one: SDL answers the place of the
// last raw motion it was told of, which a server need not send (the pointer
// then seems to rest where it was first seen), and nothing tells it of a
// window that moves under a resting pointer (a switch to or from full
// screen).
bool SdlWindowBackend::ReadPointer(SDL_Window* window, PointerPlace& place) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return QueryPointer(info.info.x11.display, info.info.x11.window, place);
  int left = 0, top = 0;
  SDL_GetWindowPosition(window, &left, &top);
  SDL_GetGlobalMouseState(&place.rootX, &place.rootY);
  place.windowX = place.rootX - left;
  place.windowY = place.rootY - top;
  return true;
}

bool SdlWindowBackend::InWindow(SDL_Window* window, const PointerPlace& place) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  return place.windowX >= 0 && place.windowY >= 0 && place.windowX < width && place.windowY < height;
}

// Over a window whose frames are scaled into it (full screen), the window's
// points count in the frame's pixels, as its mouse messages do.
void SdlWindowBackend::WindowToFrame(SDL_Window* window, const PointerPlace& place, float& frameX,
                                     float& frameY) {
  frameX = static_cast<float>(place.windowX);
  frameY = static_cast<float>(place.windowY);
  if (SDL_Renderer* renderer = SDL_GetRenderer(window))
    SDL_RenderWindowToLogical(renderer, place.windowX, place.windowY, &frameX, &frameY);
}

bool SdlWindowBackend::GetCursorPosition(int& x, int& y) {
  const std::uint32_t now = SDL_GetTicks();
  if (mPointer.known && now - mPointer.readAt < kPointerRereadMs) {
    x = mPointer.x;
    y = mPointer.y;
    return true;
  }
  bool known = false;
  for (const auto& [handle, window] : mWindows) {
    PointerPlace place;
    if (!ReadPointer(window.get(), place)) continue;
    known = true;
    x = place.rootX;
    y = place.rootY;
    if (!InWindow(window.get(), place)) continue;
    int left = 0, top = 0;
    SDL_GetWindowPosition(window.get(), &left, &top);
    float frameX = 0, frameY = 0;
    WindowToFrame(window.get(), place, frameX, frameY);
    x = left + static_cast<int>(frameX);
    y = top + static_cast<int>(frameY);
    break;
  }
  if (!known) SDL_GetGlobalMouseState(&x, &y);
  mPointer = PointerReading{true, now, x, y};
  return true;
}

void SdlWindowBackend::KeepPointer(WindowHandle window) {
  mKeptPointer = KeptPointer{};
  SDL_Window* sdl = SdlWindow(window);
  // A hidden window (the game's before its first frame) has no point under
  // the pointer to keep: the pointer is left where the player has it.
  const auto shown = [](SDL_Window* w) {
    const std::uint32_t flags = SDL_GetWindowFlags(w);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
  };
  PointerPlace place;
  if (!sdl || !shown(sdl) || !ReadPointer(sdl, place)) return;
  mKeptPointer.window = window;
  mKeptPointer.rootX = place.rootX;
  mKeptPointer.rootY = place.rootY;
  mKeptPointer.until = SDL_GetTicks() + kKeepPointerMs;
  if (const auto atShow = mPointerAtShow.find(window); atShow != mPointerAtShow.end()) {
    if (atShow->second.x == place.rootX && atShow->second.y == place.rootY) return;
    mPointerAtShow.erase(atShow);
  }
  if (!InWindow(sdl, place)) return;
  mKeptPointer.inFrame = true;
  WindowToFrame(sdl, place, mKeptPointer.frameX, mKeptPointer.frameY);
}

// Puts the kept pointer where its point of the frame now lies, by the
// window's place as SDL has it (the place asked for, or the one the server
// reported), when that differs from where it went last; `force` puts it
// there in any case (SDL has just moved it).
void SdlWindowBackend::ReturnPointer(bool force) {
  if (mKeptPointer.window == WindowHandle::kNone) return;
  SDL_Window* sdl = SdlWindow(mKeptPointer.window);
  if (!sdl || static_cast<std::int32_t>(SDL_GetTicks() - mKeptPointer.until) > 0) {
    mKeptPointer = KeptPointer{};
    return;
  }
  // A pointer the player has moved since it was put back is the player's
  // again: it stays where the player has it when the window changes later.
  PointerPlace now;
  if (!force && ReadPointer(sdl, now) &&
      (now.rootX != mKeptPointer.rootX || now.rootY != mKeptPointer.rootY)) {
    mKeptPointer = KeptPointer{};
    return;
  }
  int x = mKeptPointer.rootX;
  int y = mKeptPointer.rootY;
  if (mKeptPointer.inFrame) {
    int left = 0, top = 0, width = 0, height = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    SDL_GetWindowSize(sdl, &width, &height);
    int windowX = static_cast<int>(mKeptPointer.frameX);
    int windowY = static_cast<int>(mKeptPointer.frameY);
    if (SDL_Renderer* renderer = SDL_GetRenderer(sdl)) {
      SDL_RenderLogicalToWindow(renderer, mKeptPointer.frameX, mKeptPointer.frameY, &windowX,
                                &windowY);
    }
    // Inside the window whatever the scaling makes of the point.
    x = left + std::clamp(windowX, 0, std::max(0, width - 1));
    y = top + std::clamp(windowY, 0, std::max(0, height - 1));
  }
  if (!force && x == mKeptPointer.rootX && y == mKeptPointer.rootY) return;
  mKeptPointer.rootX = x;
  mKeptPointer.rootY = y;
  SDL_WarpMouseGlobal(x, y);
  mPointer = PointerReading{};
}

bool SdlWindowBackend::AttachHostWindow(std::uint64_t nativeId) {
  return mHostLink.IsWindow(nativeId);
}

bool SdlWindowBackend::IsHostWindowAlive(std::uint64_t nativeId) {
  return mHostLink.IsWindow(nativeId);
}

void SdlWindowBackend::DeliverToHostWindow(std::uint64_t nativeId, MessageId id,
                                           std::uintptr_t wParam, std::intptr_t lParam) {
  mHostLink.Send(nativeId, id, wParam, lParam);
}

Rect SdlWindowBackend::GetHostClientRect(std::uint64_t nativeId) {
  int width = 0;
  int height = 0;
  if (!mHostLink.GetSize(nativeId, width, height)) return {};
  return {0, 0, width, height};
}

void SdlWindowBackend::HandleHostMessage(const SDL_Event& event) {
  const SDL_SysWMmsg* wm = event.syswm.msg;
  if (!wm || wm->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = wm->msg.x11.event;
  if (x.type == ButtonPress) {
    // SDL's button event follows, stamped with when it was read.
    mTranslator.NotePressServerTime(static_cast<std::uint32_t>(x.xbutton.time));
    return;
  }
  if (x.type == DestroyNotify) {
    // Another program destroyed a window of the game (the game's own are
    // forgotten before they go). A top-level window hears of it as a window
    // being destroyed does, which ends the game from the main window.
    for (const auto& [handle, window] : mWindows) {
      if (X11WindowOf(handle) != x.xdestroywindow.window) continue;
      mGoneWindows.insert(handle);
      if (mEmbedded.count(handle) == 0) mSystem->PostMessage(handle, MessageId::kDestroy, 0, 0);
      break;
    }
    return;
  }
  if (x.type == ConfigureNotify) {
    // SDL reports no move of a window the game placed itself.
    for (const auto& [handle, window] : mWindows) {
      if (X11WindowOf(handle) == x.xconfigure.window) TellPointerAtRest(handle);
    }
    return;
  }
  if (x.type == GenericEvent) {
    // The pointer's moves come as input extension events. SDL reports no
    // move to the place it last had the pointer at: a window told of
    // another place since hears of it here, unless SDL has a move to report.
    // Only the window SDL has the pointer over is asked about, so that moves
    // elsewhere on the screen cost no round trip to the server.
    SDL_Event queued;
    if (SDL_PeepEvents(&queued, 1, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) > 0) return;
    for (const auto& [handle, window] : mWindows) {
      if (window.get() != SDL_GetMouseFocus()) continue;
      const auto told = mToldPointer.find(SDL_GetWindowID(window.get()));
      if (told != mToldPointer.end() && !told->second.sdlKnows) TellPointerAtRest(handle);
    }
    return;
  }
  std::uint64_t target = 0;
  Message message;
  if (!mHostLink.ReadMessage(wm->msg.x11.event, target, message)) return;
  for (const auto& [handle, window] : mWindows) {
    if (X11WindowOf(handle) == target) {
      mSystem->PostMessage(handle, message.id, message.wParam, message.lParam);
      return;
    }
  }
}

int SDLCALL SdlWindowBackend::WatchFocusTimes(void* backend, SDL_Event* event) {
  // Other threads push the wake event: only the type is read then.
  if (event->type != SDL_SYSWMEVENT) return 0;
  auto* self = static_cast<SdlWindowBackend*>(backend);
  const SDL_SysWMmsg* wm = event->syswm.msg;
  std::uint64_t window = 0;
  std::uint32_t time = 0;
  if (wm == nullptr || wm->subsystem != SDL_SYSWM_X11 ||
      !self->mFocusTimes.ReadFocusIn(wm->msg.x11.event, window, time))
    return 0;
  for (const auto& [handle, sdl] : self->mWindows) {
    if (self->X11WindowOf(handle) == window) {
      self->mTranslator.NoteFocusServerTime(time);
      break;
    }
  }
  return 0;
}

void SdlWindowBackend::HandleEvent(const SDL_Event& event) {
  if (event.type == mWakeEvent) return;
  if (event.type == SDL_SYSWMEVENT) {
    HandleHostMessage(event);
    return;
  }
  if (event.type == SDL_DISPLAYEVENT) {
    // A monitor came, went or turned: every top-level window hears of the
    // desktop's mode as it is now.
    const ScreenMode desktop = GetDesktopMode();
    for (const auto& [handle, window] : mWindows) {
      if (mEmbedded.count(handle) != 0) continue;
      mSystem->PostInput({handle, MessageId::kDisplayChange,
                          static_cast<std::uintptr_t>(desktop.bitsPerPixel),
                          PackPoint(desktop.width, desktop.height), 0});
    }
    return;
  }
  SDL_Event own = event;
  if (event.type == SDL_MOUSEWHEEL) {
    // SDL gives the other mouse events in the pixels of the frame that the
    // window shows scaled, but the wheel's place in the window's own.
    SDL_Window* sdl = SDL_GetWindowFromID(event.wheel.windowID);
    if (SDL_Renderer* renderer = sdl != nullptr ? SDL_GetRenderer(sdl) : nullptr) {
      float frameX = 0, frameY = 0;
      SDL_RenderWindowToLogical(renderer, event.wheel.mouseX, event.wheel.mouseY, &frameX, &frameY);
      own.wheel.mouseX = static_cast<int>(std::floor(frameX));
      own.wheel.mouseY = static_cast<int>(std::floor(frameY));
    }
  }
  if (event.type == SDL_MOUSEMOTION) {
    mToldPointer[event.motion.windowID] = ToldPointer{event.motion.x, event.motion.y, true};
  } else if (const auto told = mToldPointer.find(
                 event.type == SDL_MOUSEWHEEL ? event.wheel.windowID : event.button.windowID);
             told != mToldPointer.end() && !told->second.sdlKnows) {
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
      own.button.x = told->second.x;
      own.button.y = told->second.y;
    } else if (event.type == SDL_MOUSEWHEEL) {
      own.wheel.mouseX = told->second.x;
      own.wheel.mouseY = told->second.y;
    }
  }
  for (const Message& message : mTranslator.Translate(own)) mSystem->PostInput(message);
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_ENTER:
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        TellPointerAtRest(HandleOfSdlWindow(event.window.windowID));
        break;
      case SDL_WINDOWEVENT_CLOSE: mToldPointer.erase(event.window.windowID); break;
      default: break;
    }
  }
}

void SdlWindowBackend::TellPointerAtRest(WindowHandle window) {
  SDL_Window* sdl = SdlWindow(window);
  if (!sdl || mEmbedded.count(window) != 0 || (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) == 0)
    return;
  PointerPlace place;
  if (!ReadPointer(sdl, place) || !InWindow(sdl, place)) return;
  // In the frame's pixels, as SDL gives the pointer's own moves.
  float frameX = 0, frameY = 0;
  WindowToFrame(sdl, place, frameX, frameY);
  const int x = static_cast<int>(frameX), y = static_cast<int>(frameY);
  const std::uint32_t id = SDL_GetWindowID(sdl);
  const auto told = mToldPointer.find(id);
  if (told != mToldPointer.end() && told->second.x == x && told->second.y == y) return;
  mToldPointer[id] = ToldPointer{x, y, false};
  SDL_Event motion{};
  motion.motion.type = SDL_MOUSEMOTION;
  motion.motion.timestamp = SDL_GetTicks();
  motion.motion.windowID = id;
  motion.motion.state = SDL_GetMouseState(nullptr, nullptr);
  motion.motion.x = x;
  motion.motion.y = y;
  for (const Message& message : mTranslator.Translate(motion)) mSystem->PostInput(message);
}

bool SdlWindowBackend::PumpEvents(std::uint32_t waitMs) {
  SDL_Event event;
  if (waitMs > 0 && SDL_WaitEventTimeout(&event, static_cast<int>(waitMs))) HandleEvent(event);
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // A window that switched lately may have its place from the server now.
  ReturnPointer(false);
  AskAgainForAwaitedMaps();
  return true;
}

void SdlWindowBackend::AskAgainForAwaitedMaps() {
  constexpr std::uint32_t kAskEveryMs = 1000;
  const std::uint32_t now = SDL_GetTicks();
  for (auto it = mMapsAwaited.begin(); it != mMapsAwaited.end();) {
    auto& [id, asked] = *it;
    if (now - asked < kAskEveryMs) {
      ++it;
      continue;
    }
    asked = now;
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    bool awaited = false;
    // (SDL itself counts such a window hidden once it finds it unmapped.)
    // A window another program destroyed meanwhile is no error.
    if (sdl != nullptr && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11)
      RunTrappingXErrors(info.info.x11.display, [&] {
        awaited = AskAgainForMap(info.info.x11.display, info.info.x11.window);
      });
    it = awaited ? std::next(it) : mMapsAwaited.erase(it);
  }
}

void SdlWindowBackend::Wake() {
  SDL_Event event{};
  event.type = mWakeEvent;
  SDL_PushEvent(&event);
}

void SdlWindowBackend::SetCapture(WindowHandle window) {
  SDL_CaptureMouse(window != WindowHandle::kNone ? SDL_TRUE : SDL_FALSE);
}

CursorHandle SdlWindowBackend::CreateCursor(const CursorImage& image) {
  std::vector<std::uint32_t> pixels = image.argb;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return CursorHandle::kNone;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
  SDL_FreeSurface(surface);
  if (!cursor) return CursorHandle::kNone;
  const auto handle = static_cast<CursorHandle>(mNextCursor++);
  mCursors[handle] = CursorPtr(cursor);
  return handle;
}

void SdlWindowBackend::DestroyCursor(CursorHandle cursor) {
  if (cursor == mArrow) return;
  if (cursor == mCurrentCursor) {
    mCurrentCursor = CursorHandle::kNone;
    ApplyCursor();
  }
  mCursors.erase(cursor);
}

CursorHandle SdlWindowBackend::ArrowCursor() {
  if (mArrow == CursorHandle::kNone) {
    SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (!arrow) return CursorHandle::kNone;
    mArrow = static_cast<CursorHandle>(mNextCursor++);
    mCursors[mArrow] = CursorPtr(arrow);
  }
  return mArrow;
}

void SdlWindowBackend::ApplyCursor() {
  auto it = mCursors.find(mCurrentCursor);
  const bool shown = mCursorVisible && it != mCursors.end();
  if (shown) SDL_SetCursor(it->second.get());
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindowBackend::SetCursor(CursorHandle cursor) {
  if (cursor == mCurrentCursor) return;
  mCurrentCursor = cursor;
  ApplyCursor();
}

void SdlWindowBackend::ShowCursor(bool visible) {
  mCursorVisible = visible;
  ApplyCursor();
}

bool SdlWindowBackend::SetClipboardText(const std::string& utf8) {
  return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool SdlWindowBackend::HasClipboardText() { return SDL_HasClipboardText() == SDL_TRUE; }

std::string SdlWindowBackend::GetClipboardText() {
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string result(text);
  SDL_free(text);
  return result;
}

MessageBoxResult SdlWindowBackend::ShowMessageBox(WindowHandle owner, const std::string& text,
                                                  const std::string& caption,
                                                  const MessageBoxStyle& style) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  auto add = [&](MessageBoxResult result, const char* label, Uint32 flags) {
    buttons.push_back({flags, static_cast<int>(result), label});
  };
  switch (style.buttons) {
    case MessageBoxButtons::kOk:
      add(MessageBoxResult::kOk, "OK",
          SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
      break;
    case MessageBoxButtons::kOkCancel:
      add(MessageBoxResult::kOk, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
      add(MessageBoxResult::kCancel, "Cancel", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
      break;
    case MessageBoxButtons::kYesNo:
      add(MessageBoxResult::kYes, "Yes", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
      add(MessageBoxResult::kNo, "No", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
      break;
  }
  Uint32 flags = 0;
  switch (style.icon) {
    case MessageBoxIcon::kError: flags = SDL_MESSAGEBOX_ERROR; break;
    case MessageBoxIcon::kExclamation: flags = SDL_MESSAGEBOX_WARNING; break;
    case MessageBoxIcon::kInformation:
    case MessageBoxIcon::kNone: flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
  const SDL_MessageBoxData data{flags, SdlWindow(owner), caption.c_str(), text.c_str(),
                                static_cast<int>(buttons.size()), buttons.data(), nullptr};
  int pressed = -1;
  const BoxShowing showing;
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return MessageBoxResult::kNone;
  return static_cast<MessageBoxResult>(pressed);
}

}  // namespace host::window
