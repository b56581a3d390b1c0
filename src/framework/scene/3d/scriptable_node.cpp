/*
 * Joins a scene node's life cycle to that of its script: methods, description and clock changes go
 * to both sides. The script's own keys wait until the node is added to the scene.
 */
#include "framework/scene/3d/scriptable_node.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"

void VScriptableNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneNode::RegisterLuaMethods(methods);
  RegisterScriptLuaMethods(methods);
}

void VScriptableNode::ReadDescription(const VLuaTable& table) { VSceneNode::ReadDescription(table); }

void VScriptableNode::OnAddedToScene(const VLuaTable& table) {
  VSceneNode::OnAddedToScene(table);
  ReadScriptDescription(table);
}

void VScriptableNode::OnUpdateClockSet(TClock* clock) {
  // This reaches the script of the moment; one created later picks the clock up in NewScript.
  SetScriptClock(clock);
  VSceneNode::OnUpdateClockSet(clock);
}

void VScriptableNode::NewScript() {
  IScriptable::NewScript();
  const std::shared_ptr<VScript> script = HasScript() ? GetScript() : nullptr;
  // No script may exist even after the base call, and then there is nothing to set up.
  if (!script) return;
  // GetSelf is defined before the engine's chunk runs in the same Lua state.
  DefineGetSelf();
  LuaRunEngineText(script->GetState(), SelfFunctionChunk());
  script->SetUpdateClock(GetUpdateClock());
}
