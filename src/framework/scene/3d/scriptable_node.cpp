#include "framework/scene/3d/scriptable_node.h"

void VScriptableNode::ReadDescription(const VLuaTable& table) { (void)table; }

void VScriptableNode::OnAddedToScene(const VLuaTable& table) { (void)table; }
