/*
 * Draws a mouse picture in software by blending it over a saved copy of the background and putting
 * that background back when the picture moves. Two save surfaces take turns: the one at mSaveIndex
 * holds what lies under the drawn picture, the other receives the background of the next place.
 * Move does this work, on the front buffer for ordinary moves and on the back buffer when
 * PresentFrame forces it before presenting. One recursive mutex guards the state, so the methods
 * can call each other while holding it. The cursor thread waits only briefly for it and leaves
 * bounds updates and screen invalidation to the main thread.
 */
#include "core/render/display/software_mouse.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/platform/log/log.h"
#include "host/display/caps.h"

using host::display::Result;
using host::display::Surface;

namespace {

constexpr const char* kMouseSource = "dxmouse";
// Unforced moves without a given position happen at most this often.
constexpr uint32_t kMoveIntervalMs = 16;
constexpr uint32_t kBlitWait = host::display::blit_flags::kWait;

// The rectangle moved so that `from`'s corner lands on `to`'s.
TRect Translate(const TRect& r, int32_t dx, int32_t dy) {
  return TRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

}  // namespace

// With `unlimited` the mutex is held on return. Otherwise the wait gives up after kLimitMs, and
// the caller must ask Held() before touching the guarded state.
TMutexWait::TMutexWait(std::recursive_timed_mutex& mutex, bool unlimited) : mMutex(mutex) {
  if (unlimited) {
    mMutex.lock();
    mHeld = true;
  } else {
    // Polled rather than a timed lock: the timed lock of the standard
    // library goes past what thread checkers see, so that they take every
    // later unlock for a fault.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    // The lock is tried before the clock is read, so there is at least one attempt even if the
    // deadline has already passed.
    while (!(mHeld = mMutex.try_lock()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
}

// Unlocking a mutex this thread does not hold is undefined behaviour, so a wait that gave up
// leaves it alone.
TMutexWait::~TMutexWait() {
  if (mHeld) {
    mMutex.unlock();
  }
}

TSoftwareMouse::TSoftwareMouse(CDisplay& display, const DxErrorReport& errors, std::recursive_timed_mutex& mutex)
    : mDisplay(display), mErrors(errors), mMutex(mutex) {}

TSoftwareMouse::~TSoftwareMouse() = default;

// True when the result is good, so callers can use it directly as a condition.
bool TSoftwareMouse::Report(Result result, int line) const {
  return mErrors.Check(result, kMouseSource, line);
}

// Rounds to the nearest pixel, with floor so that negative positions behave like positive ones: at
// scale 1, -3 becomes floor(-2.5) = -3, where a plain cast would give -2.
int32_t TSoftwareMouse::ToWindow(int32_t v) const {
  return static_cast<int32_t>(std::floor(static_cast<float>(v) * mViewportScale + 0.5f));
}

// Cuts the destination to the clip and takes the same amount, times `factor`, off the source. With
// factor 1, a 32x32 picture at (-5, 10) on an 800x600 clip gets destination (0, 10, 27, 42) and
// source (5, 0, 32, 32). False means nothing is visible, and both rectangles are then unchanged.
bool TSoftwareMouse::ClipBlitRects(TRect& destination, TRect& source, const TRect& clip, float factor) {
  // A destination that only touches the clip's far edge would be empty.
  if (!(destination.right > clip.left && destination.bottom > clip.top && destination.left < clip.right &&
        destination.top < clip.bottom)) {
    return false;
  }
  auto scaled = [factor](int32_t amount) { return static_cast<int32_t>(static_cast<float>(amount) * factor); };
  if (destination.left < clip.left) {
    // Assigned, not added, so the source must come in with its corner at (0, 0).
    source.left = scaled(clip.left - destination.left);
    destination.left = clip.left;
  }
  if (destination.top < clip.top) {
    source.top = scaled(clip.top - destination.top);
    destination.top = clip.top;
  }
  if (destination.right > clip.right) {
    source.right -= scaled(destination.right - clip.right);
    destination.right = clip.right;
  }
  if (destination.bottom > clip.bottom) {
    source.bottom -= scaled(destination.bottom - clip.bottom);
    destination.bottom = clip.bottom;
  }
  return true;
}

// Turns a position in frame units into the picture's place on the target. Only the position is
// scaled, not the picture: x = 100 at scale 1.5 with a hot spot of 4 and a clip starting at 0 puts
// the left edge at 146.
bool TSoftwareMouse::MouseRects(TRect& source, TRect& destination, const TRect& clip, int32_t x, int32_t y) const {
  const int32_t left = ToWindow(x) + clip.left + mOffsetX;
  const int32_t top = ToWindow(y) + clip.top + mOffsetY;
  destination = TRect(left, top, left + mWidth, top + mHeight);
  source = TRect(0, 0, mWidth, mHeight);
  return ClipBlitRects(destination, source, clip, 1.0f);
}

std::shared_ptr<Surface> TSoftwareMouse::Target() const {
  return mDrawToBackBuffer ? mDisplay.GetBackBuffer() : mDisplay.GetFrontBuffer();
}

TRect TSoftwareMouse::BackBufferClip() const {
  const auto& back = mDisplay.GetBackBuffer();
  return back ? back->Bounds() : TRect();
}

bool TSoftwareMouse::SetPicture(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                                int32_t hotX, int32_t hotY, bool alpha) {
  TMutexWait hold(mMutex, true);
  const auto& back = mDisplay.GetBackBuffer();
  if (!back || !pixels || pitch < width || width > UINT16_MAX || height > UINT16_MAX) {
    return false;
  }
  // Must run before the size and offsets change, because restoring the old background works out
  // its rectangle from them.
  Refresh();
  const auto format = back->GetPixelFormat();
  if (alpha) {
    BuildAlphaRuns(pixels, width, height, pitch, format, mRuns);
  } else {
    BuildColorKeyRuns(pixels, width, height, pitch, format, mRuns);
  }
  mWidth = static_cast<int32_t>(width);
  mHeight = static_cast<int32_t>(height);
  // Stored negated, so that adding the offset puts the hot spot on the pointer's position.
  mOffsetX = -hotX;
  mOffsetY = -hotY;
  if (!CreateSurfaces()) {
    return false;
  }
  UpdateBounds();
  return true;
}

void TSoftwareMouse::ClearPicture() {
  TMutexWait hold(mMutex, true);
  // Takes the picture off the screen while its size and saved background still exist.
  Refresh();
  mRuns.clear();
  mWidth = mHeight = 0;
  DestroySurfaces();
}

void TSoftwareMouse::DestroySurfaces() {
  mSave[0].reset();
  mSave[1].reset();
  mComposition.reset();
  // With the save surfaces gone there is no background left to put back.
  mDrawn = false;
}

// Replaces both save surfaces and the composition surface with new ones of the picture's size.
// Having no picture, or having given up on software drawing, counts as success.
bool TSoftwareMouse::CreateSurfaces() {
  TMutexWait hold(mMutex, true);
  DestroySurfaces();
  if (mSurfacesUnavailable || !HasPicture()) {
    return true;
  }
  const auto& back = mDisplay.GetBackBuffer();
  if (!back) {
    mSurfaceFailed = true;
    return false;
  }
  // The back buffer's own format, which all three surfaces share.
  const host::display::PixelFormat format = back->Format();
  std::unique_ptr<CDisplaySurface>* slots[] = {&mSave[0], &mSave[1], &mComposition};
  for (auto* slot : slots) {
    Result result = mDisplay.CreateSurface(*slot, static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight),
                                           &format, nullptr);
    if (result == Result::DDERR_OUTOFVIDEOMEMORY) {
      result = mDisplay.CreateSurface(*slot, static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight), &format,
                                      nullptr);
      if (result == Result::DDERR_OUTOFVIDEOMEMORY) {
        // No software image from now on; the surfaces made so far stay.
        mSurfacesUnavailable = true;
        return true;
      }
    }
    if (result != Result::DD_OK) {
      Report(result, __LINE__);
      // Drops the surfaces already made, so that no partial set remains. The flag set next makes
      // PresentFrame try again at the following frame.
      DestroySurfaces();
      mSurfaceFailed = true;
      return false;
    }
  }
  mSurfaceFailed = false;
  return true;
}

// Leaves the position as it was when the host offers no cursor position or fails to give one.
void TSoftwareMouse::TrackCursor() {
  int32_t x = 0;
  int32_t y = 0;
  if (!mHost.cursorPosition || !mHost.cursorPosition(x, y)) {
    return;
  }
  UpdateBounds();
  // The pointer counts from the client area's corner, which a window that
  // shows the frame scaled has apart from the frame's place on the screen.
  const std::array<int32_t, 2>& origin = mDisplay.ClientOrigin();
  // The reverse of ToWindow: a pointer at 350 with the client area starting at 200 and scale 1.5
  // gives 100.
  mX = static_cast<int32_t>(static_cast<float>(x - origin[0]) / mViewportScale);
  mY = static_cast<int32_t>(static_cast<float>(y - origin[1]) / mViewportScale);
}

std::array<int32_t, 2> TSoftwareMouse::GetMousePosition() {
  TMutexWait hold(mMutex, true);
  TrackCursor();
  return {mX, mY};
}

void TSoftwareMouse::SetPosition(int32_t x, int32_t y) {
  TMutexWait hold(mMutex, true);
  mX = x;
  mY = y;
}

void TSoftwareMouse::OnWindowMoved() {
  TMutexWait hold(mMutex, true);
  UpdateBounds();
  if (!(mDisplay.Bounds() == mWindowRect)) {
    mWindowRect = mDisplay.Bounds();
    // Cleared without a restore, since the saved background belongs to the window's old place.
    mDrawn = false;
    TrackCursor();
  }
}

// Forgets where the picture is. Until a move with an explicit position arrives, ShouldMove refuses
// the unforced ones, because mInitialised is false.
void TSoftwareMouse::Reset() {
  TMutexWait hold(mMutex, true);
  mX = mY = -1;
  mDrawnX = mDrawnY = -1;
  mInitialised = false;
  mDrawn = false;
  mSaveIndex = 0;
  UpdateBounds();
  mWindowRect = mDisplay.Bounds();
}

void TSoftwareMouse::Refresh() {
  TMutexWait hold(mMutex, true);
  UpdateBounds();
  // Comes before mDrawn is cleared, as RestoreUnderMouse puts nothing back once the picture counts
  // as not drawn.
  RestoreUnderMouse(mDisplay.Bounds());
  mDrawn = false;
  if (mInitialised) {
    Reset();
    Invalidate();
  }
}

// Clips to the back buffer's bounds. DrawOnBackBuffer and PresentFrame set mDrawToBackBuffer
// before the call, so that the restore goes to that buffer.
void TSoftwareMouse::Erase() {
  TMutexWait hold(mMutex, true);
  if (!HasPicture()) {
    return;
  }
  const TRect clip = BackBufferClip();
  TRect source;
  TRect destination;
  if (MouseRects(source, destination, clip, mX, mY)) {
    RestoreUnderMouse(clip);
    mDrawn = false;
  }
}

// Full screen, copies the front buffer to the back buffer and then removes the mouse picture from
// that copy. A window needs nothing done and reports success.
bool TSoftwareMouse::DrawOnBackBuffer() {
  TMutexWait hold(mMutex, true);
  if (mDisplay.IsWindowed()) {
    return true;
  }
  const auto& front = mDisplay.GetFrontBuffer();
  const auto& back = mDisplay.GetBackBuffer();
  if (!front || !back || !Report(back->BltFast(0, 0, *front, nullptr), __LINE__)) {
    return false;
  }
  if (mDrawn) {
    mDrawToBackBuffer = true;
    Erase();
    mDrawToBackBuffer = false;
    // Erase cleared the flag, but the front buffer still shows the picture.
    mDrawn = true;
  }
  return true;
}

void TSoftwareMouse::Show(bool show) {
  TMutexWait hold(mMutex, true);
  if (mShown == show) {
    return;
  }
  // Set before the calls below, because Move returns at once while the picture is not shown.
  mShown = show;
  if (!show) {
    Refresh();
  } else {
    Move(-1, -1, true);
  }
}

// Puts the saved background back at the place last drawn, not at the current position. False means
// there is no target or the surface is lost; other blit failures are reported and still return
// true.
bool TSoftwareMouse::RestoreUnderMouse(const TRect& clip) {
  if (!HasPicture()) {
    return true;
  }
  const auto target = Target();
  if (!target) {
    return false;
  }
  TRect source;
  TRect destination;
  const auto& saved = mSave[static_cast<size_t>(mSaveIndex)];
  if (mDrawn && saved && MouseRects(source, destination, clip, mDrawnX, mDrawnY)) {
    const Result result = target->Blt(&destination, saved->GetSurface().get(), &source, kBlitWait);
    if (result == Result::DDERR_SURFACELOST) {
      // Move does nothing while this is set.
      mLost = true;
      mDrawn = false;
      return false;
    }
    Report(result, __LINE__);
  }
  return true;
}

// Decides whether an unforced move may draw straight to the screen. Where the picture cannot be
// drawn that way, it asks for a repaint instead.
bool TSoftwareMouse::ShouldMove(const TRect& window, bool explicitPosition) {
  if (!mInitialised) {
    if (!explicitPosition) {
      return false;
    }
    TrackCursor();
    mInitialised = true;
  }
  if (!explicitPosition && Now() - mDrawTime < kMoveIntervalMs) {
    return false;
  }
  if (mSurfacesUnavailable) {
    Invalidate();
    return false;
  }
  // Summed in 64 bits, so a position near the integer limits cannot overflow.
  const int64_t screenX = int64_t{mX} + window.left;
  const int64_t screenY = int64_t{mY} + window.top;
  const auto* directDraw = mDisplay.GetDirectDraw();
  const int64_t desktopWidth = directDraw ? directDraw->CurrentMode().width : 0;
  const int64_t desktopHeight = directDraw ? directDraw->CurrentMode().height : 0;
  // The whole picture must lie on the desktop: at x = 1900, a picture 32 wide ends at 1932 and is
  // refused on a desktop 1920 wide. Without a DirectDraw object the desktop counts as 0x0, which
  // refuses a picture of any size.
  if (screenX < 0 || screenY < 0 || screenX + mWidth > desktopWidth || screenY + mHeight > desktopHeight) {
    Invalidate();
    return false;
  }
  // Mouse messages move the image on a current system only full screen
  // and not hosted; the cursor thread does otherwise.
  if (explicitPosition && (mDisplay.IsWindowed() || (mHost.hosted && mHost.hosted()))) {
    return false;
  }
  return true;
}

// Asks once and does not wait, so Move skips a turn during a flip. A window has no flip to wait
// for, and a device that fails its cooperative-level test counts as not done.
bool TSoftwareMouse::IsFlipDone() const {
  const std::shared_ptr<Surface>& back = mDisplay.GetBackBuffer();
  if (!back) {
    return false;
  }
  if (mDisplay.IsWindowed()) {
    return true;
  }
  host::display::DisplayDevice* directDraw = mDisplay.GetDirectDraw();
  if (directDraw == nullptr || host::display::Failed(directDraw->TestCooperativeLevel())) {
    return false;
  }
  return back->GetFlipStatus(host::display::flip_status::kIsFlipDone) == Result::DD_OK;
}

// An x of -1 means the position is read from the cursor; `force` draws on the back buffer
// regardless of timing and of what is already drawn. An unforced call with x = -1 is taken as
// coming from the cursor thread.
std::array<int32_t, 2> TSoftwareMouse::Move(int32_t x, int32_t y, bool force) {
  // The hold comes first, so that the cursor thread never reads the state
  // while the main thread changes it; it skips the move when it waited 5 ms.
  TMutexWait hold(mMutex, force || x != -1);
  if (!hold.Held()) {
    return {mX.load(), mY.load()};
  }
  // Puts the previous value back on every return path, including the many early ones below.
  struct CursorThreadMark {
    bool& flag;
    const bool saved;
    CursorThreadMark(bool& f, bool on) : flag(f), saved(f) { flag = on; }
    ~CursorThreadMark() { flag = saved; }
  } mark(mOnCursorThread, !force && x == -1);
  // The host is asked only off the cursor thread, which goes by the last answer.
  if (!mOnCursorThread) {
    mHiddenWhileFullScreen = mHost.hiddenWhileFullScreen && mHost.hiddenWhileFullScreen();
  }
  if (mLost || mHiddenWhileFullScreen || !mShown) {
    return {mX, mY};
  }
  UpdateBounds();
  TRect clip = mDisplay.Bounds();
  if (!force && !ShouldMove(clip, x != -1)) {
    return {mX, mY};
  }
  if (!HasPicture()) {
    return {x, y};
  }
  if (x == -1) {
    TrackCursor();
  }
  // The front buffer is left alone while a flip is under way.
  if (!force && mInitialised && !IsFlipDone()) {
    return {mX, mY};
  }
  if (!mSave[0] || !mSave[1] || !mComposition) {
    return {mX, mY};
  }
  if (force) {
    // The picture drawn earlier is not part of the new frame in the back buffer, so it must be
    // neither restored nor counted as overlapping.
    mDrawn = false;
  }
  mDrawToBackBuffer = force;
  const auto target = Target();
  if (!target) {
    return {mX, mY};
  }
  if (mX == mDrawnX && mY == mDrawnY && mDrawn && !force && mInitialised) {
    return {mX, mY};
  }
  const int32_t windowX = ToWindow(mX);
  const int32_t windowY = ToWindow(mY);
  const TRect window = mDisplay.Bounds();
  // A pointer that has left a window takes the picture down. Refresh may reset the position to -1,
  // so the cursor is read again, while the caller gets the position from before.
  if (windowX + window.left < window.left || windowY + window.top < window.top ||
      windowX + window.left >= window.right || windowY + window.top >= window.bottom) {
    if (mDisplay.IsWindowed()) {
      const std::array<int32_t, 2> before{mX, mY};
      Refresh();
      TrackCursor();
      return before;
    }
  }
  if (force) {
    // The back buffer has its own coordinates, apart from the window's place on the screen.
    clip = BackBufferClip();
  }
  const bool canSave = !mSurfacesUnavailable && mSave[0] && mSave[1];
  const int spare = 1 - mSaveIndex;
  Surface& spareSurface = *mSave[static_cast<size_t>(spare)]->GetSurface();
  Surface& currentSurface = *mSave[static_cast<size_t>(mSaveIndex)]->GetSurface();
  Surface& composition = *mComposition->GetSurface();
  TRect newSource;
  TRect newDestination;
  if (MouseRects(newSource, newDestination, clip, mX, mY) && canSave) {
    // Saves the background of the new place first, while the current surface still holds that of
    // the old one.
    const Result result = spareSurface.Blt(&newSource, target.get(), &newDestination, kBlitWait);
    if (result == Result::DDERR_SURFACELOST) {
      Report(result, __LINE__);
      mLost = true;
      mDrawn = false;
      return {mX, mY};
    }
    Report(result, __LINE__);
  }
  TRect oldSource;
  TRect oldDestination;
  const bool hadOld = mDrawn && MouseRects(oldSource, oldDestination, clip, mDrawnX, mDrawnY);
  if (MouseRects(newSource, newDestination, clip, mX, mY)) {
    if (hadOld) {
      // Where the new picture covers the old one the spare surface saved
      // the old picture: the background there is in the current surface.
      TRect overlap;
      overlap.Intersect(newDestination, oldDestination);
      if (!overlap.IsEmpty()) {
        // Both rectangles describe the overlap, each relative to its own picture. A 32x32 picture
        // moving from (100, 100) to (110, 100) copies (10, 0, 32, 32) of the current surface to
        // (0, 0, 22, 32) of the spare one.
        const TRect from = Translate(overlap, oldSource.left - oldDestination.left, oldSource.top - oldDestination.top);
        const TRect to = Translate(overlap, newSource.left - newDestination.left, newSource.top - newDestination.top);
        Report(spareSurface.Blt(&to, &currentSurface, &from, kBlitWait), __LINE__);
      }
    }
    // Background and picture are put together off screen, so the target receives the finished
    // result in one blit.
    Report(composition.Blt(nullptr, &spareSurface, nullptr, kBlitWait), __LINE__);
    host::display::LockedArea area;
    if (Report(composition.Lock(nullptr, area), __LINE__)) {
      BlendMouseRuns(mRuns, area, composition.GetPixelFormat(), mWidth, mHeight, 0, 0);
      composition.Unlock();
    }
    // Has to come after the new background is saved and before the new picture is drawn; any
    // later, it would wipe out part of that picture where the two overlap.
    if (!RestoreUnderMouse(clip)) {
      Invalidate();
      return {mX, mY};
    }
    Report(target->Blt(&newDestination, &composition, &newSource, kBlitWait), __LINE__);
  }
  mDrawToBackBuffer = force;
  // These change only now, because the restore above still needed the old position and the old
  // save surface.
  mDrawnX = mX;
  mDrawnY = mY;
  mSaveIndex = spare;
  mDrawn = canSave;
  mDrawTime = Now();
  return {mX, mY};
}

// The cursor thread only leaves a request, which ApplyCursorThreadRequests carries out; other
// callers reach the host directly.
void TSoftwareMouse::Invalidate() {
  if (mOnCursorThread) {
    mInvalidateRequested = true;
  } else if (mHost.invalidateScreen) {
    mHost.invalidateScreen();
  }
}

void TSoftwareMouse::UpdateBounds() {
  if (!mOnCursorThread) {
    mDisplay.UpdateBounds();
  }
}

void TSoftwareMouse::ApplyCursorThreadRequests() {
  // The exchange reads and clears the request in one step, so one made at the same moment is
  // either handled now or kept for the next call.
  if (mInvalidateRequested.exchange(false) && mHost.invalidateScreen) {
    mHost.invalidateScreen();
  }
}

// Holds the mutex from drawing the picture until after the present, so the cursor thread cannot
// draw in between. Returns what `present` returned, whatever became of the picture.
Result TSoftwareMouse::PresentFrame(const std::function<Result()>& present) {
  TMutexWait hold(mMutex, true);
  UpdateBounds();
  if (mSurfaceFailed) {
    CreateSurfaces();
  }
  mDrawn = false;
  Move(-1, -1, true);
  const Result result = present();
  if (mDisplay.IsWindowed() && mDrawn) {
    // The front buffer shows the picture over the background kept in the
    // current save surface; the back buffer gets its own pixels back.
    mDrawToBackBuffer = true;
    Erase();
    mDrawn = true;
  }
  // Sends later restores, such as the one in Refresh, to the front buffer again.
  mDrawToBackBuffer = false;
  return result;
}
