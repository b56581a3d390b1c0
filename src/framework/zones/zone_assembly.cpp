/*
 * Makes the zone controller and ties its debug drawing to a scene manager for as long as the
 * controller lives. AssembleZones only stores a maker; the controller comes into being when the
 * core object runs it and passes its main Lua state. The answer is a void pointer, yet releasing
 * it still runs the slot's destructor, because make_shared remembers the real type. The scene
 * manager is held by plain pointer and must outlive the slot.
 */
#include "framework/zones/zone_assembly.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/zones/pathing_node.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_debug_canvas.h"

namespace {

// The controller as the core owns it, with its place in the scene
// manager's frame, which it leaves again before it goes.
class ZoneControllerSlot {
 public:
  ZoneControllerSlot(lua_State* mainState, VSceneManager* scenes)
      : mController(std::make_unique<ZoneController>(mainState)), mScenes(scenes) {
    if (!mScenes) return;
    // The callback keeps a plain pointer. It stays good because the destructor's body takes the
    // callback out before the member mController is destroyed.
    ZoneController* controller = mController.get();
    mScenes->SetAfterOverlayDrawing([controller](ISceneRenderer& renderer) {
      VSceneZoneCanvas canvas(renderer);
      controller->DrawDebug(TColorF{1.0f, 1.0f, 1.0f, 1.0f}, canvas);
    });
  }
  ~ZoneControllerSlot() {
    if (mScenes) mScenes->SetAfterOverlayDrawing({});
  }
  ZoneControllerSlot(const ZoneControllerSlot&) = delete;
  ZoneControllerSlot& operator=(const ZoneControllerSlot&) = delete;

 private:
  std::unique_ptr<ZoneController> mController;
  VSceneManager* mScenes;
};

// For the script reference.
constexpr VLuaDoc kPathingTypeDocs[] = {
    {"PathingNode2D", "(description: table) -> declaration: function",
     "Declares a node that walks the zone network (TravelTo): velocity, facing, and the "
     "callbacks ontravel(node, from, to), onnode(node, point), ondestination(node, point) (points "
     "are zone points)."},
};

}  // namespace

std::shared_ptr<void> AssembleZoneController(lua_State* mainState, VSceneManager* scenes) {
  return std::make_shared<ZoneControllerSlot>(mainState, scenes);
}

void AssembleZones(HadexSingletonMakers& makers, VSceneManager* scenes) {
  makers.zones = [scenes](Hadex& core) { return AssembleZoneController(core.GetMainState(), scenes); };
}

void RegisterZoneNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
  registerType("PathingNode2D", &V2DPathingNode::Create);
  DocumentGlobals(nullptr, "", kPathingTypeDocs);
}
