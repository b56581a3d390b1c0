// The Lua methods of the 3-D node: position, alpha and tint, and the
// transform operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/3d/lua_arguments.h"
#include "framework/scene/3d/v3d_node.h"

using namespace scene3d_lua;

void V3DNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  VScriptableNode::RegisterLuaMethods(methods);
  AddPositionMethods(methods, this);
  methods.AddRaw("SetAlpha", [this](lua_State* L) {
    SetAlpha(NumberArg(L, 1));
    return 0;
  });
  methods.AddRaw("SetTint", [this](lua_State* L) {
    SetTint(ColourArg(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.AddRaw("GetAlpha", [this](lua_State* L) {
    lua_pushnumber(L, GetAlpha());
    return 1;
  });
  methods.AddRaw("GetTint", [this](lua_State* L) {
    const VTint tint = GetTint();
    PushColour(L, tint.r, tint.g, tint.b, tint.a);
    return 1;
  });
  methods.AddRaw("RotateX", [this](lua_State* L) {
    RotateX(NumberArg(L, 1));
    return 0;
  });
  methods.AddRaw("RotateY", [this](lua_State* L) {
    RotateY(NumberArg(L, 1));
    return 0;
  });
  methods.AddRaw("RotateZ", [this](lua_State* L) {
    RotateZ(NumberArg(L, 1));
    return 0;
  });
  methods.AddRaw("Translate", [this](lua_State* L) {
    Translate(VectorArg(L, 1));
    return 0;
  });
  methods.AddRaw("RotateAxis", [this](lua_State* L) {
    RotateAxis(VectorArg(L, 1), NumberArg(L, 2));
    return 0;
  });
  methods.AddRaw("RotateYPR", [this](lua_State* L) {
    RotateYPR(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    return 0;
  });
  methods.AddRaw("Scale", [this](lua_State* L) {
    Scale(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    return 0;
  });
  methods.AddRaw("Identity", [this](lua_State* L) {
    (void)L;
    Identity();
    return 0;
  });
}
