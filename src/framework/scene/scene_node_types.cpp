#include "framework/scene/scene_node_types.h"

#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/node_types_3d.h"
#include "framework/scene/3d/object_node.h"
#include "framework/scene/3d/v3d_node.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/scene/window/scene_window.h"

void RegisterSceneNodeTypes(VSceneController& controller) {
#define SCENE_NODE_TYPE_REGISTER(name, Class) controller.RegisterNodeType(name, Class::GetFactory());
  SCENE_NODE_TYPES(SCENE_NODE_TYPE_REGISTER)
#undef SCENE_NODE_TYPE_REGISTER
}
