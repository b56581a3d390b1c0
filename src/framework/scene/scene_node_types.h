#pragma once

class VSceneController;

// The node types of the scene graph under their declaration names, declared
// once: each becomes a Lua declaration function of the controller. Add a
// type with one line (and its header in scene_node_types.cpp). The 3-D and
// sprite folders keep lists of their own (3d/node_types_3d.h,
// sprites/sprite_node_types.h), registered with these.
// The plain 2-D node is the base of the 2-D kinds and is not declared by
// itself: a scene places a Sprite or a SceneNode.
#define SCENE_NODE_TYPES(X)                                                                  \
  X("SceneWindow", VSceneWindow,                                                             \
    "Declares a scene window, the node a layer's nodes are drawn in (Window2D and Window3D " \
    "declare one).")

// Registers every node type of the lists with the controller (the plain
// "SceneNode" it registers itself), and the declaration "StateBlock" that
// adds a block of states to the sprite object being declared.
void RegisterSceneNodeTypes(VSceneController& controller);
