#include "host/display/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/display/pixel_format.h"
#include "host/display/sdl/hardware_drawing.h"
#include "host/display/surface.h"
#include "host/os/memory_room.h"

namespace host::display::sdl {

namespace {

// How many threads a graphics driver that draws on the processors starts
// at most, for the probe.
constexpr unsigned kMostDriverThreads = 16;

// Whether the system gives `count` threads at once now; why not otherwise.
bool SystemGivesThreads(unsigned count, const host::os::ThreadStarter& start, std::string& whyNot) {
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count && whyNot.empty(); ++i) {
    std::thread probe = host::os::StartThreadOrSayWhyNot(start, [] {}, whyNot);
    if (probe.joinable()) threads.push_back(std::move(probe));
  }
  for (std::thread& thread : threads) thread.join();
  return whyNot.empty();
}

// The bytes of a window's pixels (4 each) at that size.
uint64_t WindowPixelBytes(int width, int height) {
  return static_cast<uint64_t>(std::max(width, 1)) * static_cast<uint64_t>(std::max(height, 1)) * 4;
}

// Whether the window's pixels cannot be had for want of memory: SDL's
// software renderer draws into them, and when it cannot be made SDL names
// no reason of its own ("Couldn't find matching render driver").
bool WindowPixelsWantMemory(SDL_Window* window) {
  SDL_ClearError();
  if (SDL_GetWindowSurface(window) == nullptr)
    return std::strcmp(SDL_GetError(), "Out of memory") == 0;
  // The pixels are there: the renderer itself wanted room for a frame.
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  return !host::os::HasMemoryFor(static_cast<size_t>(WindowPixelBytes(width, height)));
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::Create(SDL_Window* window, std::string* error,
                                                   std::string* fallback,
                                                   const host::os::ThreadStarter& start) {
  if (fallback) fallback->clear();
  if (window == nullptr) {
    if (error) *error = "no window";
    return nullptr;
  }
  // Drawing calls wait in SDL's queue until a frame is presented: SDL's own
  // handling of a window resized from outside then draws nothing either
  // (a renderer would make the window's pixels at once, and a window too
  // large for them is not drawn into: WindowDrawable). SDL batches by
  // default unless a renderer is named (SDL_RENDER_DRIVER); over the
  // environment too, where SDL_RENDER_BATCHING=0 would turn it off.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_BATCHING, "1", SDL_HINT_OVERRIDE);
  SDL_Renderer* renderer = nullptr;
  std::string why;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  bool software = false;
  if (!SystemGivesThreads(std::min(processors, kMostDriverThreads), start, why)) {
    why = "the system refuses threads (" + why + "), which the graphics driver may need to start";
  } else if (!DriverDrawsOnTheHardware(window)) {
    // Not a fall-back: the software renderer does the same work there.
    software = true;
  } else {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) why = std::string("the graphics driver cannot start (") + SDL_GetError() + ")";
  }
  if (renderer == nullptr) {
    // The software renderer draws into the window's own pixels; left to
    // itself, SDL would first start the graphics driver to judge it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer != nullptr && fallback && !software) *fallback = why;
  }
  if (renderer == nullptr) {
    const std::string why = SDL_GetError();
    if (WindowPixelsWantMemory(window)) throw std::bad_alloc();
    if (error) *error = why;
    return nullptr;
  }
  // A renderer that has never presented shows its first frame at the size
  // the window had when the renderer was made, however the window was sized
  // since (the X drivers learn a new size at a presentation): the game's
  // window is sized before it first shows, and the rest of it would show
  // what lay under it until the next frame. One presentation now, while the
  // window is still at its first size, makes every later frame fill it.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  return std::unique_ptr<SdlPresenter>(new SdlPresenter(window, renderer));
}

bool SdlPresenter::WindowDrawable() {
  int width = 0, height = 0;
  SDL_GetWindowSize(mWindow, &width, &height);
  if (width == mCheckedWidth && height == mCheckedHeight) return mDrawable;
  mCheckedWidth = width;
  mCheckedHeight = height;
  const uint64_t bytes = WindowPixelBytes(width, height);
  mDrawable =
      bytes <= static_cast<uint64_t>(INT_MAX) && host::os::HasMemoryFor(static_cast<size_t>(bytes));
  if (!mDrawable && !mSaidTooLarge) {
    mSaidTooLarge = true;
    if (mTooLargeReport)
      mTooLargeReport(
          "The game window is " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels, more than its picture can be drawn into (" + std::to_string(bytes >> 20) +
          " MiB): its frames are not shown until it is smaller");
  }
  return mDrawable;
}

SdlPresenter::~SdlPresenter() {
  if (mTexture != nullptr) SDL_DestroyTexture(mTexture);
  SDL_DestroyRenderer(mRenderer);
}

void SdlPresenter::Show(const Surface& front, const TRect& area, const TRect& wanted) {
  const int w = area.Width(), h = area.Height();
  if (w <= 0 || h <= 0 || wanted.IsEmpty() || !WindowDrawable()) return;
  // A window whose edges are further apart than an int counts (only a
  // desktop of 32-bit coordinates has room for one) shows its part on the
  // screen alone.
  const int64_t wantedWidth = int64_t{wanted.right} - wanted.left;
  const int64_t wantedHeight = int64_t{wanted.bottom} - wanted.top;
  const TRect whole = wantedWidth > INT_MAX || wantedHeight > INT_MAX ? area : wanted;
  if (mTexture == nullptr || w != mTextureWidth || h != mTextureHeight) {
    if (mTexture != nullptr) SDL_DestroyTexture(mTexture);
    mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (mTexture == nullptr) return;
    mTextureWidth = w;
    mTextureHeight = h;
  }
  if (whole.Width() != mLogicalWidth || whole.Height() != mLogicalHeight) {
    // A window of another size than the frame (full screen on the
    // desktop's mode, or a window a window manager sized) shows it scaled
    // with its proportions kept, bars around it; SDL then reports the mouse
    // in the frame's pixels (the wheel's place aside, which the window
    // backend scales itself). A window partly off the screen keeps the
    // frame's size: only its part on the screen has pixels, shown at their
    // place.
    SDL_RenderSetLogicalSize(mRenderer, whole.Width(), whole.Height());
    mLogicalWidth = whole.Width();
    mLogicalHeight = whole.Height();
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(mTexture, nullptr, &pixels, &pitch) != 0) return;
  const uint32_t bytes = BytesPerPixel(front.Format());
  for (int y = 0; y < h; ++y) {
    uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
    RowToArgb(front.Format(), front.Row(area.top + y) + static_cast<size_t>(area.left) * bytes, out, w);
    // The window shows colour only.
    for (int x = 0; x < w; ++x) out[x] |= 0xFF000000u;
  }
  SDL_UnlockTexture(mTexture);
  SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
  SDL_RenderClear(mRenderer);
  const SDL_Rect place{area.left - whole.left, area.top - whole.top, w, h};
  SDL_RenderCopy(mRenderer, mTexture, nullptr, &place);
  SDL_RenderPresent(mRenderer);
  ++mShown;
}

bool SdlPresenter::ReadBack(memory::Picture& out) const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(mRenderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  out.pixels.assign(static_cast<size_t>(w) * h, 0);
  return SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), w * 4) == 0;
}

}  // namespace host::display::sdl
