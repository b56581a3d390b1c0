/*
 * Implements the steps run on each visited child window, which measure, detach, mask or notify it
 * and return true so that the walk goes on.
 */
#include "core/windows/window_spiders.h"

#include <algorithm>

#include "core/windows/window.h"
#include "core/windows/window_manager.h"

bool TGetLargestSpider::Visit(TWindow* child) {
  // Seeded with width 100, children whose right edges are 80 and 120 give 120; without children
  // the seed stands.
  mWidth = std::max(mWidth, child->GetRect().right);
  mHeight = std::max(mHeight, child->GetRect().bottom);
  return true;
}

bool TChildrenDeleteSpider::Visit(TWindow* child) {
  std::unique_ptr<TWindow> removed = mParent.RemoveChild(child);
  // Ownership has left the parent here, and a null result means there is nothing to hand on.
  if (removed) mManager.DeferDelete(std::move(removed));
  return true;
}

bool TWindowClearFlagsSpider::Visit(TWindow* child) {
  child->SetFlags(child->GetFlags() & mMask);
  if (mRecursive) child->VisitChildren(*this);
  return true;
}

bool TModalPoppedSpider::Visit(TWindow* child) {
  child->VisitChildren(*this);
  child->OnModalPopped();
  return true;
}
