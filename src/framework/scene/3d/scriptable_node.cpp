#include "framework/scene/3d/scriptable_node.h"

void VScriptableNode::ReadDescription(const VLuaTable& table) { VSceneNode::ReadDescription(table); }

void VScriptableNode::OnAddedToScene(const VLuaTable& table) { VSceneNode::OnAddedToScene(table); }
