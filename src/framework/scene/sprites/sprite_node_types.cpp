/*
 * Expands the single list of sprite types twice, once into script reference entries and once into
 * registration calls, so a type added to the list gets both.
 */
#include "framework/scene/sprites/sprite_node_types.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/scene/mesh/mesh_sprite.h"
#include "framework/scene/sprites/animated_sprite.h"
#include "framework/scene/sprites/sprite.h"
#include "framework/scene/sprites/sprite_object.h"

namespace {

// For the script reference: the declaration functions of the types.
constexpr VLuaDoc kSpriteTypeDocs[] = {
#define SCENE_SPRITE_DOC(name, Class, summary) \
  {name, "(description: table) -> declaration: function", summary},
    SCENE_SPRITE_NODE_TYPES(SCENE_SPRITE_DOC)
#undef SCENE_SPRITE_DOC
};

}  // namespace

void RegisterSpriteNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
// Each entry turns into a call such as registerType("Sprite", &VSprite::Create), so a listed class
// needs a static Create that converts to VSceneNode::Factory.
#define SCENE_SPRITE_REGISTER(name, Class, summary) registerType(name, &Class::Create);
  SCENE_SPRITE_NODE_TYPES(SCENE_SPRITE_REGISTER)
#undef SCENE_SPRITE_REGISTER
  DocumentGlobals(nullptr, "", kSpriteTypeDocs);
}
