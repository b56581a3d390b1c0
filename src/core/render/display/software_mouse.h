#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/math/rect.h"
#include "core/render/display/ddutil.h"
#include "core/render/display/dx_error_report.h"
#include "core/render/display/mouse_image.h"

// A scoped hold of the mouse mutex: without a limit, or for at most 5 ms
// (the cursor thread, which skips its move when it does not get it).
class TMutexWait {
 public:
  static constexpr int kLimitMs = 5;
  TMutexWait(std::recursive_timed_mutex& mutex, bool unlimited);
  ~TMutexWait();
  TMutexWait(const TMutexWait&) = delete;
  TMutexWait& operator=(const TMutexWait&) = delete;
  bool Held() const { return mHeld; }

 private:
  std::recursive_timed_mutex& mMutex;
  bool mHeld = false;
};

// What the mouse image needs from around it: the system cursor, the
// platform's window state and the clock.
struct MouseImageHost {
  // The system cursor in screen coordinates; false when it is not known.
  std::function<bool(int32_t& x, int32_t& y)> cursorPosition;
  // The game window is hidden (minimised) while full screen.
  std::function<bool()> hiddenWhileFullScreen;
  // The game runs hosted ("-pq=").
  std::function<bool()> hosted;
  // The screen is drawn again at the next frame.
  std::function<void()> invalidateScreen;
  std::function<uint32_t()> nowMs;
};

// The software mouse image: the cursor picture blended onto the screen's
// surfaces at the tracked pointer position, with the pixels under it saved
// and put back when it moves. Two save surfaces and one composition surface
// of the picture's size: the new background is saved into the spare one,
// the picture is composed off-screen, then the old picture is taken off the
// target and the composition put on it with one blit each.
//
// The main thread draws it into each frame's back buffer (forced moves);
// between frames the cursor thread moves it on the front buffer, which is
// memory: the device then shows the changed front at its next
// PresentPending on the main thread. Every operation takes the mutex.
class TSoftwareMouse {
 public:
  TSoftwareMouse(CDisplay& display, const DxErrorReport& errors, std::recursive_timed_mutex& mutex);
  ~TSoftwareMouse();
  TSoftwareMouse(const TSoftwareMouse&) = delete;
  TSoftwareMouse& operator=(const TSoftwareMouse&) = delete;

  void SetHost(MouseImageHost host) { mHost = std::move(host); }
  // Display pixels to window pixels.
  void SetViewportScale(float scale) { mViewportScale = scale > 0.0f ? scale : 1.0f; }

  // Installs the picture (0xAARRGGBB, `pitch` pixels per row) with its hot
  // spot, drawn with its alpha or colour-keyed on magenta; false without a
  // display or when its surfaces cannot be made.
  bool SetPicture(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, int32_t hotX,
                  int32_t hotY, bool alpha);
  void ClearPicture();
  bool HasPicture() const { return mWidth > 0 && mHeight > 0; }

  // Moves the image to the tracked position and draws it: x = -1 reads the
  // system cursor first. Unforced moves (the cursor thread) draw on the
  // front buffer, at most every 16 ms; forced ones into the back buffer.
  // Answers the position.
  std::array<int32_t, 2> Move(int32_t x, int32_t y, bool force);
  // Reads the system cursor into the tracked position.
  void TrackCursor();
  std::array<int32_t, 2> GetMousePosition();
  // Sets the tracked position (display pixels).
  void SetPosition(int32_t x, int32_t y);
  void OnWindowMoved();
  // Forgets the position and what was drawn.
  void Reset();
  // Takes the image off the screen and starts afresh.
  void Refresh();
  // Takes the image off the target (the back buffer after a frame).
  void Erase();
  // Full screen: the back buffer starts from the visible picture without
  // the image. False when that copy fails.
  bool DrawOnBackBuffer();
  // Shows or hides the engine's cursor.
  void Show(bool show);
  // Main thread: passes on what the cursor thread's moves asked for (a
  // redraw of the screen).
  void ApplyCursorThreadRequests();

  // The frame is presented: draws the image into the back buffer, presents,
  // and leaves the back buffer without it (the front keeps it).
  host::display::Result PresentFrame(const std::function<host::display::Result()>& present);

  // Makes the three surfaces again (after the display was rebuilt).
  bool CreateSurfaces();
  void DestroySurfaces();

  bool IsDrawn() const { return mDrawn; }
  bool SurfacesUnavailable() const { return mSurfacesUnavailable; }

  // Cuts the blit rectangles to the clip: false when the destination does
  // not meet it.
  static bool ClipBlitRects(TRect& destination, TRect& source, const TRect& clip, float factor);

 private:
  bool MouseRects(TRect& source, TRect& destination, const TRect& clip, int32_t x, int32_t y) const;
  bool ShouldMove(const TRect& window, bool explicitPosition);
  // Whether the last flip is done (always in a window; never without a back
  // buffer or with the screen taken by another program).
  bool IsFlipDone() const;
  bool RestoreUnderMouse(const TRect& clip);
  std::shared_ptr<host::display::Surface> Target() const;
  TRect BackBufferClip() const;
  int32_t ToWindow(int32_t v) const;
  bool Report(host::display::Result result, int line) const;
  uint32_t Now() const { return mHost.nowMs ? mHost.nowMs() : 0; }
  // Asks for the screen to be drawn again: at once on the main thread; a
  // move of the cursor thread leaves the request for the main thread's next
  // PresentPending (the window tree belongs to the main thread).
  void Invalidate();
  // Re-reads the window's bounds, except on the cursor thread, which works
  // with the bounds the main thread read last (window queries belong to the
  // main thread).
  void UpdateBounds();

  CDisplay& mDisplay;
  const DxErrorReport& mErrors;
  // Set while the cursor thread's move runs (under the mutex).
  bool mOnCursorThread = false;
  // Whether the game window was hidden while full screen, as the main
  // thread last saw it.
  bool mHiddenWhileFullScreen = false;
  std::atomic<bool> mInvalidateRequested{false};
  std::recursive_timed_mutex& mMutex;
  MouseImageHost mHost;
  float mViewportScale = 1.0f;

  std::vector<MouseRun> mRuns;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mOffsetX = 0;
  int32_t mOffsetY = 0;
  // The tracked position, also answered by a move that could not wait for
  // the mutex.
  std::atomic<int32_t> mX{-1};
  std::atomic<int32_t> mY{-1};
  int32_t mDrawnX = 0;
  int32_t mDrawnY = 0;
  std::array<std::unique_ptr<CDisplaySurface>, 2> mSave;
  std::unique_ptr<CDisplaySurface> mComposition;
  int mSaveIndex = 0;
  bool mDrawn = false;
  bool mDrawToBackBuffer = false;
  bool mInitialised = false;
  bool mShown = true;
  bool mSurfacesUnavailable = false;
  bool mLost = false;
  bool mSurfaceFailed = false;
  uint32_t mDrawTime = 0;
  TRect mWindowRect;
};
