/*
 * Reads a light from a script table and keeps it lit on the renderer for exactly as long as the
 * node's subtree is being drawn. A drawing event climbs the parents to the nearest light host,
 * takes the next light index there, runs the ordinary scene node handling, then gives the index
 * back. The host's counter is shared by the light nodes below it, so raising and lowering it must
 * stay paired. With no host, or when disabled, the subtree is handled without this light.
 */
#include "framework/scene/3d/light_node.h"

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/table_numbers.h"

namespace {

// Answers false and leaves `out` untouched when the key holds no table, so callers keep their
// earlier value.
bool ReadVector(const VLuaTable& table, const char* key, TVec3& out) {
  const std::shared_ptr<VLuaTable> vector = table.GetTable(key, false);
  if (!vector || !vector->IsTable()) return false;
  out = TableVector3(*vector, {0.0f, 0.0f, 0.0f});
  return true;
}

}  // namespace

VSceneNode* VLightNode::Create() { return new VLightNode(); }

void VLightNode::ReadDescription(const VLuaTable& table) {
  mName = table.GetString("name", TString(mName.c_str())).CStr();
  mEnabled = table.GetBool("enabled", mEnabled);
  mLayer = TableFiniteFloat(table, "layer", mLayer);
  SetLightData(table);
  VScriptableNode::ReadDescription(table);
}

void VLightNode::SetLightData(const VLuaTable& table) {
  // The type comes first because the tests below decide by it which keys count. Type 1 skips the
  // direction, type 0 skips range and position, and an unlisted number such as 7 reads both.
  mLight.type = table.GetInt("type", mLight.type);
  mLight.diffuse = TableColour(table, "diffuse", mLight.diffuse);
  mLight.specular = TableColour(table, "specular", mLight.specular);
  mLight.ambient = TableColour(table, "ambient", mLight.ambient);
  if (!IsPointSource()) {
    ReadVector(table, "direction", mLight.direction);
    mLight.direction.Normalize();
  }
  if (!IsDirectional()) {
    mLight.range = TableFiniteFloat(table, "range", mLight.range);
    mLight.position = {TableFiniteFloat(table, "x", mLight.position.x), TableFiniteFloat(table, "y", mLight.position.y),
                       TableFiniteFloat(table, "z", mLight.position.z)};
  }
  TVec3 attenuation{mLight.attenuation0, mLight.attenuation1, mLight.attenuation2};
  if (ReadVector(table, "attenuation", attenuation)) {
    mLight.attenuation0 = attenuation.x;
    mLight.attenuation1 = attenuation.y;
    mLight.attenuation2 = attenuation.z;
  }
  mLight.theta = TableFiniteFloat(table, "theta", mLight.theta);
  mLight.phi = TableFiniteFloat(table, "phi", mLight.phi);
}

void VLightNode::SetPosition(float x, float y, float z) {
  if (!IsDirectional()) mLight.position = {x, y, z};
}

TVec3 VLightNode::GetPosition() const { return IsDirectional() ? TVec3() : mLight.position; }

VSceneNode::NodePtr VLightNode::FindLightHost() const {
  for (NodePtr up = GetParent(); up; up = up->GetParent()) {
    if (dynamic_cast<ISceneLights*>(up.get()) != nullptr) return up;
  }
  return {};
}

bool VLightNode::HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState, bool toListeners) {
  if (!event.IsDrawing() || !mEnabled) return VSceneNode::HandleEvent(event, parentState, toListeners);
  // The host is held for the whole subtree: a handler may detach it meanwhile.
  const NodePtr hostNode = FindLightHost();
  auto* lights = dynamic_cast<ISceneLights*>(hostNode.get());
  if (lights == nullptr) return VSceneNode::HandleEvent(event, parentState, toListeners);
  // The counter starts at 0, so an outer light gets 1 and one nested in it gets 2; a later sibling
  // of the outer light gets 1 again.
  const int32_t index = ++lights->LightIndex();
  lights->SetLight(static_cast<uint32_t>(index), &mLight);
  // The answer is kept until the light is off and the counter is lowered, since returning directly
  // would leave both behind for the nodes drawn next.
  const bool answer = VSceneNode::HandleEvent(event, parentState, toListeners);
  lights->SetLight(static_cast<uint32_t>(index), nullptr);
  --lights->LightIndex();
  return answer;
}
