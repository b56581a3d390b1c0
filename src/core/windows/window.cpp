/*
 * Implements the window tree: each window owns its children, newest first, and points back to its
 * parent, whose corner its own rectangle is measured from. A description is read in two passes,
 * Init first and InitFit once the children exist, and both end in ReadLayout. Changes to size or
 * flags are passed up to the nearest modal window, which also hosts the timer, so the parent links
 * have to be right before either is used.
 */
#include "core/windows/window.h"

#include <algorithm>
#include <vector>

#include "base/tree/depth_limit.h"
#include "core/platform/script/window_style.h"
#include "core/windows/modal_window.h"
#include "core/windows/screen.h"
#include "core/windows/window_anim.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_layout.h"
#include "core/windows/window_spiders.h"

namespace {

// Serial numbers of windows, process-wide, in order of construction.
uint32_t gNextWindowId = 0;

}  // namespace

TWindow::TWindow(TWindowManager& manager) : mManager(manager), mId(gNextWindowId++) {}

// The timer is told first, so that its destructor does not call back into this window. Covering is
// withdrawn while mParent still leads to the modal window, and the children go inside the body
// because their destructors walk up through this window.
TWindow::~TWindow() {
  if (mTimer != nullptr) mTimer->ForgetWindow();
  mTimer = nullptr;
  mManager.Invalidate();
  if (TModalWindow* modal = GetModalParent()) modal->SetCovering(this, false);
  mChildren.clear();
  mManager.WindowDestroyed(this);
}

std::unique_ptr<TWindow> TWindow::Create(TWindowManager& manager) { return std::make_unique<TWindow>(manager); }

bool TWindow::Activate() { return true; }

void TWindow::Init(TWindowStyle& style) {
  SetName(style.GetString("name", ""));
  ReadLayout(style);
}

void TWindow::InitFit(TWindowStyle& style) {
  if (style.GetBool("fit", false)) FitToChildren();
  ReadLayout(style);
}

void TWindow::Draw() {}

bool TWindow::AddChild(std::unique_ptr<TWindow> child, bool activate) {
  if (!child) return false;
  TWindow* added = child.get();
  if (added->mParent == this) {
    child.release();  // already held in the list
    return true;
  }
  // Set before Activate runs, so that the child can already reach its parent and modal window
  // there.
  added->mParent = this;
  mChildren.push_front(std::move(child));
  if (!activate || added->Activate()) return true;
  // Refused: out again, reporting its (no longer) covering state, and gone.
  std::unique_ptr<TWindow> refused = std::move(mChildren.front());
  mChildren.pop_front();
  refused->mParent = nullptr;
  refused->SetSize(refused->GetWidth(), refused->GetHeight());
  return false;
}

std::unique_ptr<TWindow> TWindow::RemoveChild(TWindow* child) {
  std::unique_ptr<TWindow> removed;
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (it->get() == child) {
      mManager.Invalidate();
      removed = std::move(*it);
      mChildren.erase(it);
      break;
    }
  }
  if (child != nullptr) {
    // The modal window is found through the child's parent link, so this comes before the link is
    // cut.
    if (TModalWindow* modal = child->GetModalParent()) modal->SetCovering(child, false);
    if (removed) child->mParent = nullptr;
  }
  return removed;
}

void TWindow::OnModalPopped() {}
void TWindow::SetScrollFraction(float, uint32_t) {}
bool TWindow::HandleMessage(TMessage*) { return false; }
bool TWindow::OnTimer() { return false; }
bool TWindow::OnMouseDown(TWindowPoint) { return false; }
bool TWindow::OnMouseUp(TWindowPoint) { return false; }
bool TWindow::OnMouseMove(TWindowPoint) { return false; }
bool TWindow::OnMouseLeave() { return false; }
bool TWindow::OnChar(int32_t) { return false; }
bool TWindow::OnText(const TString&) { return false; }
bool TWindow::OnKeyDown(int32_t, uint32_t) { return false; }
void TWindow::OnFocus(TWindow*) {}

TWindow* TWindow::SetParent(TWindow* parent) {
  TWindow* previous = mParent;
  mParent = parent;
  return previous;
}

// The walk starts at the parent, so a modal window gets the one beneath it, not itself. It ends at
// the first window flagged modal, even when that one is no TModalWindow and the answer is null.
TModalWindow* TWindow::GetModalParent() const {
  for (TWindow* window = mParent; window != nullptr; window = window->mParent) {
    if ((window->mFlags & kWindowModal) == 0) continue;
    return window->IsKindOf(TModalWindow::TypeId()) ? static_cast<TModalWindow*>(window) : nullptr;
  }
  return nullptr;
}

// Recurses to the root and adds the offsets on the way back, with `rect` as the running sum. Under
// a parent at 100 on the screen, a window with left 10 and width 30 spans 110 to 140.
void TWindow::GetScreenRect(TRect& rect) const {
  if (mParent == nullptr) {
    rect = mRect;
    return;
  }
  mParent->GetScreenRect(rect);
  rect.left += mRect.left;
  rect.top += mRect.top;
  rect.right = rect.left + mRect.Width();
  rect.bottom = rect.top + mRect.Height();
}

void TWindow::GetLocalRect(TRect& rect) const { rect = TRect(0, 0, mRect.Width(), mRect.Height()); }

void TWindow::ScreenToLocal(TWindowPoint& point) const {
  TRect screen;
  GetScreenRect(screen);
  point.x -= screen.left;
  point.y -= screen.top;
}

void TWindow::LocalToParent(TWindowPoint& point) const {
  point.x += mRect.left;
  point.y += mRect.top;
}

void TWindow::MoveTo(int32_t x, int32_t y) {
  const int32_t width = mRect.Width();
  const int32_t height = mRect.Height();
  mRect = TRect(x, y, x + width, y + height);
  mManager.Invalidate();
}

void TWindow::SetSize(int32_t width, int32_t height) {
  mRect.right = mRect.left + width;
  mRect.bottom = mRect.top + height;
  mManager.Invalidate();
  if (GetModalParent() == nullptr) return;
  const TScreen* screen = mManager.GetScreen();
  if (screen == nullptr) {
    GetModalParent()->SetCovering(this, false);
    return;
  }
  ReportCovering(screen->GetWidth(), screen->GetHeight());
}

void TWindow::ReportCovering(int32_t width, int32_t height) {
  TModalWindow* modal = GetModalParent();
  if (modal == nullptr) return;
  const bool covers = (mFlags & kWindowCovers) != 0 && GetWidth() == width && GetHeight() == height;
  modal->SetCovering(this, covers);
}

// Old flags 0x101 and an argument of 0x800 give 0x801: the modal bit stays but kWindowEnabled is
// lost. To add a bit, pass it together with GetFlags().
void TWindow::SetFlags(uint32_t flags) {
  const uint32_t old = mFlags;
  mFlags = (flags & 0xFF00u) | (old & 0xFFu);
  if (((old ^ mFlags) & kWindowEnabled) != 0) mManager.Invalidate();
  if (TModalWindow* modal = GetModalParent()) ReportCovering(modal->GetWidth(), modal->GetHeight());
}

// A modal window answers from its own flag alone. Any other needs the whole chain up to its modal
// window enabled, and counts as disabled when there is no modal window above it.
bool TWindow::IsEnabledInModal() const {
  if ((mFlags & kWindowModal) != 0) return (mFlags & kWindowEnabled) != 0;
  for (const TWindow* window = this; window != nullptr; window = window->mParent) {
    if ((window->mFlags & kWindowEnabled) == 0) return false;
    if ((window->mFlags & kWindowModal) != 0) return true;
  }
  return false;
}

// Depth first: a match deep inside a newer child wins over an older direct child. Depth 0 tests
// this window alone.
TWindow* TWindow::FindChild(const TString& name, int depth) {
  if (mName == name) return this;
  if (depth == 0) return nullptr;
  for (const std::unique_ptr<TWindow>& child : mChildren) {
    if (TWindow* found = child->FindChild(name, NextDepth(depth))) return found;
  }
  return nullptr;
}

// The snapshot holds plain pointers, so a visit may detach children but must not destroy one still
// to be visited.
void TWindow::VisitChildren(TWindowSpider& spider, bool oldestFirst) {
  // A snapshot: visits may take children out of the list.
  std::vector<TWindow*> children;
  children.reserve(mChildren.size());
  for (const std::unique_ptr<TWindow>& child : mChildren) children.push_back(child.get());
  if (oldestFirst) std::reverse(children.begin(), children.end());
  for (TWindow* child : children) {
    if (!spider.Visit(child)) break;
  }
}

void TWindow::FitToChildren() {
  TGetLargestSpider largest(GetWidth(), GetHeight());
  VisitChildren(largest);
  SetSize(largest.GetWidth(), largest.GetHeight());
}

void TWindow::DeleteChildren() {
  TChildrenDeleteSpider spider(*this, mManager);
  VisitChildren(spider);
}

TString TWindow::GetIdString() const { return TString::Format("%8x", mId); }

// An existing timer is returned as it is, even if the window has since moved under another modal
// window.
TWindowAnim* TWindow::GetTimer() {
  if (mTimer != nullptr) return mTimer;
  TModalWindow* modal = IsKindOf(TModalWindow::TypeId()) ? static_cast<TModalWindow*>(this) : GetModalParent();
  if (modal == nullptr) {
    // A window outside any modal window has a timer that no list runs; it
    // goes with the window.
    mTimer = new TWindowAnim(this, nullptr);
    mOrphanTimer.reset(mTimer);
    return mTimer;
  }
  auto timer = std::make_unique<TWindowAnim>(this, &modal->GetClock());
  mTimer = timer.get();
  modal->AddTask(std::move(timer));
  return mTimer;
}

void TWindow::StartTimer(int32_t delay, bool repeat, bool restartFromNow, bool catchUp) {
  GetTimer()->Schedule(delay, repeat, restartFromNow, catchUp);
}

TWindowAnim* TWindow::DetachTimer() {
  TWindowAnim* timer = mTimer;
  if (timer == nullptr) return nullptr;
  timer->ForgetWindow();
  mTimer = nullptr;
  // Gives an orphan timer up to the caller. For a timer in a task list mOrphanTimer is empty and
  // this does nothing.
  mOrphanTimer.release();
  return timer;
}

// Alignment first shifts the position by the size: 200 with size 50 becomes 175 centred or 150
// far. Centred codes skip the shift, because Resolve takes off half the size itself.
void TWindow::LayoutAxis(int32_t& position, int32_t& size, TLayoutAxis axis, bool alignCentre, bool alignFar,
                         bool hasAlign) const {
  if (!window_layout::IsCentred(position)) {
    if (alignCentre) {
      position -= size / 2;
    } else if (alignFar) {
      position -= size;
    }
  }
  if (size == 0 || mParent == nullptr) return;
  const int32_t extent = axis == TLayoutAxis::kHorizontal ? mParent->GetWidth() : mParent->GetHeight();
  window_layout::Resolve(position, size, extent, hasAlign);
}

void TWindow::ReadLayout(TWindowStyle& style) {
  int32_t x = static_cast<int32_t>(style.GetNumber("x", 0));
  int32_t y = static_cast<int32_t>(style.GetNumber("y", 0));
  int32_t w = static_cast<int32_t>(style.GetNumber("w", GetWidth()));
  int32_t h = static_cast<int32_t>(style.GetNumber("h", GetHeight()));
  using window_layout::IsCodedPosition;
  using window_layout::IsCodedSize;
  if (mParent != nullptr) {
    // A coded value means nothing against a parent of width 0, so the rectangle is left untouched
    // for a later pass.
    if ((IsCodedSize(w) || IsCodedPosition(x)) && mParent->GetWidth() == 0) return;
    if ((IsCodedSize(h) || IsCodedPosition(y)) && mParent->GetHeight() == 0) return;
  }
  if (IsCodedPosition(x) && w == 0) return;
  if (IsCodedPosition(y) && h == 0) return;
  // -1 means no alignment was given, while 0 counts as given. That matters for negative positions:
  // in a parent 800 wide, x -10 with w 50 stays -10 with align 0 and becomes 790 without.
  const int32_t align = static_cast<int32_t>(style.GetNumber("align", -1));
  const bool hasAlign = align != -1;
  const uint32_t bits = hasAlign ? static_cast<uint32_t>(align) : 0;
  LayoutAxis(x, w, TLayoutAxis::kHorizontal, (bits & 1) != 0, (bits & 2) != 0, hasAlign);
  LayoutAxis(y, h, TLayoutAxis::kVertical, (bits & 4) != 0, (bits & 8) != 0, hasAlign);
  // Only zero fields are filled in, so a second pass keeps what is already set. In a parent 800
  // wide, x 80000 with w 200 gives left 300.
  MoveTo(mRect.left != 0 ? mRect.left : x, mRect.top != 0 ? mRect.top : y);
  SetSize(GetWidth() != 0 ? GetWidth() : w, GetHeight() != 0 ? GetHeight() : h);
}
