#include "framework/scene/scene_node_types.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/scene/3d/node_types_3d.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/sprites/sprite_node_types.h"
#include "framework/scene/sprites/sprite_state_declarations.h"
#include "framework/scene/window/scene_window.h"

namespace {

// For the script reference: the declaration functions of the types.
constexpr VLuaDoc kSceneTypeDocs[] = {
#define SCENE_NODE_TYPE_DOC(name, Class, summary) \
  {name, "(description: table) -> declaration: function", summary},
    SCENE_NODE_TYPES(SCENE_NODE_TYPE_DOC)
#undef SCENE_NODE_TYPE_DOC
};

}  // namespace

void RegisterSceneNodeTypes(VSceneController& controller) {
#define SCENE_NODE_TYPE_REGISTER(name, Class, summary) \
  controller.RegisterNodeType(name, &Class::Create);
  SCENE_NODE_TYPES(SCENE_NODE_TYPE_REGISTER)
#undef SCENE_NODE_TYPE_REGISTER
  DocumentGlobals(nullptr, "", kSceneTypeDocs);
  // The folders that keep lists of their own.
  const auto add = [&controller](const std::string& name, VSceneNode::Factory factory) {
    controller.RegisterNodeType(name, factory);
  };
  Register3DNodeTypes(add);
  RegisterSpriteNodeTypes(add);
  // Blocks of states, declared among the children of a sprite object.
  RegisterStateBlockDeclaration(controller);
}
