#pragma once

#include <functional>
#include <string>

#include "framework/scene/nodes/scene_node.h"

// The sprite node types under their declaration names, declared once.
#define SCENE_SPRITE_NODE_TYPES(X)     \
  X("Sprite", VSprite)                 \
  X("AnimatedSprite", VAnimatedSprite) \
  X("SpriteObject", VSpriteObject)     \
  X("MeshSprite", VMeshSprite)

// Hands every sprite node type to `registerType` (the scene controller's
// registration of a node type by name).
void RegisterSpriteNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);
