#pragma once

#include <memory>
#include <string>

#include "framework/scene/3d/light_data.h"
#include "framework/scene/3d/scriptable_node.h"
#include "lua/lua.h"

class VLuaMethodTable;

// Switches one renderer light on while its own subtree is drawn, in both
// drawing passes, and off again after it: the light falls on the node's
// descendants only. It lives in both spaces, has no draw state of its own
// (its position and direction are world coordinates) and sorts among its
// siblings by its layer. The lights go through the nearest ancestor that
// offers them (ISceneLights); without one the subtree is drawn unlit.
class VLightNode : public VScriptableNode {
 public:
  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VLightNode, VSceneNode, Create)

  SceneSpace GetSpaceMask() const override { return SceneSpace::kBoth; }
  std::string GetName() const override { return mName; }
  float GetSortKey() const override { return mLayer; }
  bool HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState, bool toListeners) override;

  // Reads "name", "enabled", "layer" and the light keys.
  void ReadDescription(const VLuaTable& table) override;
  // Reads the light keys: "type", the colours, "direction" (normalised;
  // not for point lights), "range" and "x", "y", "z" (not for directional
  // lights), "attenuation", "theta", "phi".
  virtual void SetLightData(const VLuaTable& table);
  // Pushes {diffuse, specular, ambient, range, theta, phi}; one result.
  virtual int GetLightData(lua_State* L) const;

  // Directional lights have no position: setting one does nothing.
  virtual void SetPosition(float x, float y, float z);
  virtual TVec3 GetPosition() const;
  virtual void SetEnabled(bool enabled) { mEnabled = enabled; }
  bool IsEnabled() const { return mEnabled; }
  TLightData* GetLightRecord() { return &mLight; }

  // The scene node's Lua methods, then the light node's (wrap_light_node.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  bool IsDirectional() const { return mLight.type == static_cast<int32_t>(LightType::kDirectional); }
  bool IsPointSource() const { return mLight.type == static_cast<int32_t>(LightType::kPointSource); }
  // The nearest ancestor that offers lights, or empty.
  NodePtr FindLightHost() const;

  TLightData mLight;
  std::string mName;
  bool mEnabled = true;
  float mLayer = 0.0f;
};
