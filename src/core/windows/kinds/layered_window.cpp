/*
 * Sorts children into layers by keeping lists of plain pointers beside the base window, which owns
 * the children. AddChild files a window under the current layer, so a caller selects a layer and
 * then adds its windows. RemoveChild has to clear the lists as well, or SelectLayer would later
 * follow a dangling pointer.
 */
#include "core/windows/kinds/layered_window.h"

#include <algorithm>

#include "core/platform/log/log.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_spiders.h"

TLayeredWindow::TLayeredWindow(TWindowManager& manager, int layerCount)
    : TWindow(manager), mLayers(static_cast<size_t>(std::max(layerCount, 0))) {}

void TLayeredWindow::SelectLayer(int layer) {
  if (layer == mCurrentLayer) return;
  if (layer != kAllLayers && (layer < 0 || layer >= GetLayerCount())) {
    Log("TLayeredWindow::SelectLayer: no layer %d in '%s'", layer, GetName().CStr());
    return;
  }
  mCurrentLayer = layer;
  // Disabling all children first lets a window that sits in several layers be enabled again by the
  // loop below.
  TWindowClearFlagsSpider clear(~static_cast<uint32_t>(kWindowEnabled), false);
  VisitChildren(clear);
  const int shown = layer == kAllLayers ? 0 : layer;
  if (shown < GetLayerCount()) {
    for (TWindow* window : mLayers[static_cast<size_t>(shown)]) window->SetFlags(window->GetFlags() | kWindowEnabled);
  }
  GetManager().Invalidate();
}

bool TLayeredWindow::AddChild(std::unique_ptr<TWindow> child, bool activate) {
  TWindow* added = child.get();
  // A refused child is destroyed or gone, so it must not enter a layer.
  if (!TWindow::AddChild(std::move(child), activate)) return false;
  if (mCurrentLayer == kAllLayers) {
    for (std::list<TWindow*>& list : mLayers) list.push_front(added);
  } else if (mCurrentLayer >= 0 && mCurrentLayer < GetLayerCount()) {
    mLayers[static_cast<size_t>(mCurrentLayer)].push_front(added);
  }
  return true;
}

std::unique_ptr<TWindow> TLayeredWindow::RemoveChild(TWindow* child) {
  std::unique_ptr<TWindow> removed = TWindow::RemoveChild(child);
  for (std::list<TWindow*>& list : mLayers) {
    const auto found = std::find(list.begin(), list.end(), child);
    if (found != list.end()) list.erase(found);
  }
  return removed;
}

std::list<TWindow*> TLayeredWindow::GetLayer(int layer) const {
  if (layer < 0 || layer >= GetLayerCount()) return {};
  return mLayers[static_cast<size_t>(layer)];
}
