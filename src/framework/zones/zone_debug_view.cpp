/*
 * Draws the controller's zones in white through a canvas made for the one event, provided a 2-D
 * block is still open.
 */
#include "framework/zones/zone_debug_view.h"

#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/nodes/scene_event.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_debug_canvas.h"

bool ZoneDebugView::HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                                const std::shared_ptr<VSceneNode>& node, bool& handled) {
  (void)node;
  (void)handled;
  if (!mController) return false;
  if (!event.Is(SceneEventType::kPostRenderAll) || event.renderer == nullptr) return true;
  VSceneZoneCanvas canvas(*event.renderer);
  if (canvas.IsIn2d())
    mController->DrawDebugZones(TColorF{1.0f, 1.0f, 1.0f, 1.0f}, canvas, parentState);
  return true;
}

// The pointer is cleared first: from then on HandleEvent answers false before it touches the
// controller.
void ZoneDebugView::Forget() {
  mController = nullptr;
  Destroy();
}
