#include "framework/scene/sprites/sprite_node_types.h"

#include "framework/scene/mesh/mesh_sprite.h"
#include "framework/scene/sprites/animated_sprite.h"
#include "framework/scene/sprites/sprite.h"
#include "framework/scene/sprites/sprite_object.h"

void RegisterSpriteNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
#define SCENE_SPRITE_REGISTER(name, Class) registerType(name, &Class::Create);
  SCENE_SPRITE_NODE_TYPES(SCENE_SPRITE_REGISTER)
#undef SCENE_SPRITE_REGISTER
}
