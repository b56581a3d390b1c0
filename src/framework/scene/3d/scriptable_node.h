#pragma once

#include "framework/scene/nodes/scene_node.h"

class VLuaTable;

// The common base of the 3-D node classes: a scene node that will carry a
// per-object script with named threads. It is never made by itself and has
// no type token of its own: it answers as a plain scene node.
class VScriptableNode : public VSceneNode {
 public:
  // The node's own keys, read before its children are declared.
  void ReadDescription(const VLuaTable& table);
  // The keys read after the children exist.
  void OnAddedToScene(const VLuaTable& table);
};
