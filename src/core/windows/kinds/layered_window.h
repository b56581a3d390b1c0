#pragma once

#include <list>
#include <vector>

#include "core/windows/window.h"
#include "core/windows/window_kinds.h"

// A window whose children are sorted into a fixed number of layers, one of
// which is shown at a time: selecting a layer enables its windows and
// disables every other child. While no layer is selected (kAllLayers) new
// children join every layer. Buttons keep their state images in layers.
class TLayeredWindow : public TWindow, public IWindowLayers {
  DECLARE_KIND(TLayeredWindow, TWindow)

  static constexpr int kAllLayers = -1;

  TLayeredWindow(TWindowManager& manager, int layerCount);

  // Enables the windows of the layer (of layer 0 for kAllLayers) and
  // disables the other children. A layer outside the window's layers is
  // refused (logged) and changes nothing.
  void SelectLayer(int layer) override;
  IWindowLayers* AsLayers() override { return this; }

  // Adds the child to the current layer too (every layer under kAllLayers;
  // none while an unknown layer would be current).
  bool AddChild(std::unique_ptr<TWindow> child, bool activate) override;
  // Takes the child out of the window and out of every layer.
  std::unique_ptr<TWindow> RemoveChild(TWindow* child) override;

  int GetCurrentLayer() const { return mCurrentLayer; }
  int GetLayerCount() const { return static_cast<int>(mLayers.size()); }
  // The windows of a layer, newest first (empty for a layer outside).
  std::list<TWindow*> GetLayer(int layer) const;

 private:
  int mCurrentLayer = 0;
  std::vector<std::list<TWindow*>> mLayers;
};
