// The Lua methods of 2-D nodes: placement, layer, tint, flips and the source
// rectangle. Missing or non-numeric numbers read as 0, booleans follow Lua
// truth. Vector results hold their values at 1, 2 and under "x", "y".
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/scene/nodes/v2d_node.h"
#include "lua/lauxlib.h"

namespace {

float Number(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
bool Flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

int PushVector(lua_State* L, const TVec2& v) {
  LuaPushVector2(L, v, true);
  return 1;
}

}  // namespace

void V2DNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneNode::RegisterLuaMethods(methods);
  methods.AddRaw("SetName", [this](lua_State* L) {
    SetName(lua_binding::ReadText(L, 1).CStr());
    return 0;
  });
  methods.AddRaw("SetPosition", [this](lua_State* L) {
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
      SetPositionVec(LuaPopVector2(L, TVec2()));
    } else if (lua_isnumber(L, 1) && lua_isnumber(L, 2)) {
      SetPositionXY(Number(L, 1), Number(L, 2));
    } else {
      luaL_error(L, "Bad arguments to 'SetPosition'. expected 'number','number' or 'table'");
    }
    return 0;
  });
  methods.AddRaw("SetScale", [this](lua_State* L) {
    SetScale(Number(L, 1), Number(L, 2));
    return 0;
  });
  methods.AddRaw("SetRotation", [this](lua_State* L) {
    SetRotation(Number(L, 1));
    return 0;
  });
  methods.AddRaw("SetMatrix", [this](lua_State* L) {
    SetMatrix(Number(L, 1), Number(L, 2), Number(L, 3), Number(L, 4), Number(L, 5));
    return 0;
  });
  methods.AddRaw("SetAlpha", [this](lua_State* L) {
    SetAlpha(Number(L, 1));
    return 0;
  });
  methods.AddRaw("SetTint", [this](lua_State* L) {
    TLuaColor colour;
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
      colour = LuaPopColor(L, colour);
    }
    SetTint(colour.r, colour.g, colour.b, lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.AddRaw("SetFlip", [this](lua_State* L) {
    SetFlip(Flag(L, 1), Flag(L, 2));
    return 0;
  });
  methods.AddRaw("SetRegPosition", [this](lua_State* L) {
    SetRegPosition(Flag(L, 1), Number(L, 2), Number(L, 3));
    return 0;
  });
  methods.AddRaw("SetBlendMode", [this](lua_State* L) {
    SetBlendMode(static_cast<uint8_t>(lua_binding::ReadInt(L, 1) & 0xFF));
    return 0;
  });
  methods.AddRaw("SetLayer", [this](lua_State* L) {
    SetLayer(Number(L, 1));
    return 0;
  });
  methods.AddRaw("SetSourceRect", [this](lua_State* L) {
    TRect rect;
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
      rect = LuaPopRect(L, rect);
    }
    mDrawSpec.SetSourceRect(rect);
    return 0;
  });
  methods.AddRaw("ClearSourceRect", [this](lua_State*) {
    mDrawSpec.ClearSourceRect();
    return 0;
  });
  methods.AddRaw("GetPosition", [this](lua_State* L) { return PushVector(L, GetPosition()); });
  methods.AddRaw("GetAbsPosition", [this](lua_State* L) { return PushVector(L, GetAbsPosition()); });
  methods.AddRaw("GetScale", [this](lua_State* L) { return PushVector(L, GetScale()); });
  methods.AddRaw("GetRotation", [this](lua_State* L) {
    lua_pushnumber(L, GetRotation());
    return 1;
  });
  methods.AddRaw("GetAlpha", [this](lua_State* L) {
    lua_pushnumber(L, GetAlpha());
    return 1;
  });
  methods.AddRaw("GetTint", [this](lua_State* L) {
    const VTint t = GetTint();
    LuaPushColor(L, TLuaColor{t.r, t.g, t.b, t.a}, true);
    return 1;
  });
  methods.AddRaw("GetRegPosition", [this](lua_State* L) { return PushVector(L, GetRegPosition()); });
  methods.AddRaw("GetLayer", [this](lua_State* L) {
    lua_pushnumber(L, GetLayer());
    return 1;
  });
  methods.AddRaw("GetFlip", [this](lua_State* L) {
    lua_pushboolean(L, mDrawSpec.HasFlag(DrawFlag::kFlipHorizontal));
    lua_pushboolean(L, mDrawSpec.HasFlag(DrawFlag::kFlipVertical));
    return 2;
  });
  methods.AddRaw("Translate", [this](lua_State* L) {
    Translate(Number(L, 1), Number(L, 2));
    return 0;
  });
  methods.AddRaw("Scale", [this](lua_State* L) {
    Scale(Number(L, 1), Number(L, 2));
    return 0;
  });
  methods.AddRaw("Rotate", [this](lua_State* L) {
    Rotate(Number(L, 1));
    return 0;
  });
}
