#pragma once

#include <memory>

#include "framework/scene/nodes/scene_listener.h"

class ZoneController;

// The zones' debug drawing as part of a 2-D scene window (zone.EnableDebug
// with a window): a listener of the window that draws every zone once the
// window's own nodes are drawn, with the window's drawing state. The zones
// then show where and while the window shows, under the layers over it
// (hidden by an opaque one, dimmed by a see-through one), and go with it.
// Its controller lets it go (Forget) before it goes itself. Main thread
// only.
class ZoneDebugView : public VSceneListener, public std::enable_shared_from_this<ZoneDebugView> {
 public:
  explicit ZoneDebugView(ZoneController& controller) : mController(&controller) {}

  DECLARE_KIND(ZoneDebugView, VSceneListener)
  std::shared_ptr<VSceneListener> SharedFromThis() override { return weak_from_this().lock(); }
  // Draws at the end of the window's drawing (inside its 2-D block; a 3-D
  // window shows nothing of it). Never marks an event handled.
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                   const std::shared_ptr<VSceneNode>& node, bool& handled) override;
  // The controller is going: the view draws nothing more and leaves its
  // window at the window's next event.
  void Forget();

 private:
  ZoneController* mController;
};
