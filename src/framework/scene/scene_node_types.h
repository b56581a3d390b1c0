#pragma once

class VSceneController;

// The node types of the scene graph under their declaration names, declared
// once: each becomes a Lua declaration function of the controller. Add a
// type with one line.
#define SCENE_NODE_TYPES(X)            \
  X("SceneWindow", VSceneWindow)       \
  X("Node2D", V2DNode)                 \
  SCENE_3D_NODE_TYPES(X)

// Registers every node type of the list with the controller (the plain
// "SceneNode" it registers itself).
void RegisterSceneNodeTypes(VSceneController& controller);
