#pragma once

#include <functional>
#include <string>

#include "framework/scene/nodes/scene_node.h"

// The sprite node types under their declaration names, declared once, with
// the script reference's line of what each is.
#define SCENE_SPRITE_NODE_TYPES(X)                                                               \
  X("Sprite", VSprite,                                                                           \
    "Declares an image (image, mask) placed by x, y, with layer, scale, rotation, alpha, tint.") \
  X("AnimatedSprite", VAnimatedSprite,                                                           \
    "Declares a sprite whose image may be an animation (anim), with a script of its own "        \
    "(include, play).")                                                                          \
  X("SpriteObject", VSpriteObject,                                                               \
    "Declares an animated sprite that changes its look by states (StateBlock{...}, block, "      \
    "state).")                                                                                   \
  X("MeshSprite", VMeshSprite,                                                                   \
    "Declares a sprite object drawn through a grid of vertices that can bend (mesh, transform).")

// Hands every sprite node type to `registerType` (the scene controller's
// registration of a node type by name).
void RegisterSpriteNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);
