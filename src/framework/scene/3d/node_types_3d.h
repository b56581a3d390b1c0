#pragma once

#include <functional>
#include <string>

#include "framework/scene/nodes/scene_node.h"
#include "lua/lua.h"

// The 3-D node types under their declaration names, declared once, with the
// script reference's line of what each is.
#define SCENE_3D_NODE_TYPES(X)                                                                   \
  X("Node3D", V3DNode, "Declares a 3-D node with a script of its own, grouping 3-D children.")   \
  X("Light3D", VLightNode,                                                                       \
    "Declares a light of a 3-D window: type (scene.LIGHT_TYPE), colours, direction or x, y, z, " \
    "range.")                                                                                    \
  X("Object3D", VObjectNode,                                                                     \
    "Declares a 3-D object: model (or mesh), texture, material, inside a Window3D.")

// Hands every 3-D node type to `registerType` (the scene controller's
// registration of a node type by name).
void Register3DNodeTypes(const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);

// Sets the field LIGHT_TYPE of the table on top of L to the table of light
// kinds ({kDirectional = 0, kPointSource = 1, kSpotLight = 2}).
void SetLightTypeTable(lua_State* L);
