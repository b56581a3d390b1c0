#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/display/memory/png_file.h"
#include "host/display/presenter.h"
#include "host/os/thread_starter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host::display::sdl {

// Shows presented frames in an SDL2 window: each frame is uploaded into a
// streaming texture and drawn over the whole window. Show runs on the main
// thread (the device calls it there; frames changed on other threads wait
// for DisplayDevice::PresentPending).
class SdlPresenter : public Presenter {
 public:
  // A presenter for the window (not owned, it must outlive the presenter);
  // null with the reason in `error` when SDL cannot make a renderer for it.
  // The accelerated renderer is taken where the graphics driver can start;
  // otherwise SDL's software renderer, with why in `fallback` (when given;
  // empty when the accelerated one was taken). A driver that cannot start
  // its threads can hang in its first frame for good, so the accelerated
  // renderer is asked for only when the system gives a probe of as many
  // threads as such a driver starts (`start` makes them; std::thread's
  // when empty), and only where the driver draws on the graphics hardware:
  // on an X server without direct rendering the software renderer is taken
  // at once (no fall-back: `fallback` stays empty), the driver there being
  // a software one that could still meet a refused thread after the probe.
  // Throws std::bad_alloc when no renderer can be made for want of memory
  // (the window's pixels, or the software renderer's frame, cannot be had).
  static std::unique_ptr<SdlPresenter> Create(SDL_Window* window, std::string* error = nullptr,
                                              std::string* fallback = nullptr,
                                              const host::os::ThreadStarter& start = {});
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // Shows the frame, unless the renderer could not hold the window's
  // pixels (see WindowDrawable).
  void Show(const Surface& front, const TRect& area, const TRect& whole) override;

  // Where a window too large to be drawn is said, once; nowhere when not
  // given.
  void SetTooLargeReport(std::function<void(const std::string& words)> report) {
    mTooLargeReport = std::move(report);
  }

  // The window's pixels as last presented; false when SDL cannot read them.
  bool ReadBack(memory::Picture& out) const;
  size_t FramesShown() const { return mShown; }

 private:
  SdlPresenter(SDL_Window* window, SDL_Renderer* renderer) : mWindow(window), mRenderer(renderer) {}

  // Whether the window's pixels can be had for drawing. SDL's software
  // renderer keeps them (4 bytes each) in a buffer it sizes with int
  // arithmetic and does not survive an allocation that fails, and an
  // OpenGL driver that draws in memory takes them as a wrapped size too:
  // a window made larger from outside than that buffer can be (or than
  // the memory left) is not drawn into, which is said once, until it is
  // smaller. Asked again only when the window's size changed.
  bool WindowDrawable();

  SDL_Window* mWindow;
  SDL_Renderer* mRenderer;
  SDL_Texture* mTexture = nullptr;
  int mTextureWidth = 0, mTextureHeight = 0;
  int mLogicalWidth = 0, mLogicalHeight = 0;
  int mCheckedWidth = -1, mCheckedHeight = -1;
  bool mDrawable = true;
  bool mSaidTooLarge = false;
  std::function<void(const std::string&)> mTooLargeReport;
  size_t mShown = 0;
};

}  // namespace host::display::sdl
