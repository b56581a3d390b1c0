#pragma once

#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/scripting/scriptable.h"

class VLuaTable;

// The common base of the 3-D node classes: a scene node that carries a
// per-object script with named threads. It is never made by itself and has
// no type token of its own: it answers as a plain scene node. Its script
// knows the node as "GetSelf" and "Self", and its threads run on the node's
// clock.
class VScriptableNode : public VSceneNode, public IScriptable {
 public:
  VScriptableNode() : IScriptable(static_cast<VSceneNode&>(*this)) {}

  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The scene node's keys ("visible", "renderchildren", "renderself").
  void ReadDescription(const VLuaTable& table) override;
  // The scene node's second stage, then "include" and "play".
  void OnAddedToScene(const VLuaTable& table) override;
  void OnUpdateClockSet(TClock* clock) override;
  void NewScript() override;
};
