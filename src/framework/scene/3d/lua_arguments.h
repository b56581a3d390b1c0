#pragma once

#include "base/math/color_f.h"
#include "base/math/vec3.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/nodes/draw_state.h"
#include "lua/lua.h"

// Arguments of the 3-D nodes' Lua methods. Nothing here raises an error:
// what is missing or of another type reads as 0, and so do NaN and infinite
// numbers, which would otherwise poison a transform.
namespace scene3d_lua {

float NumberArg(lua_State* L, int index);
// Elements 1 to 3 of the table at `index`; (0, 0, 0) for a non-table.
TVec3 VectorArg(lua_State* L, int index);
// Elements 1 to 4 of the table at `index` as r, g, b, a; (0, 0, 0, 1) for a
// non-table.
VTint ColourArg(lua_State* L, int index);
// {x, y, z} as elements 1 to 3 and as the named fields.
void PushVector(lua_State* L, const TVec3& v);
// {r, g, b, a} as elements 1 to 4 and as the named fields.
void PushColour(lua_State* L, float r, float g, float b, float a);

// t[name] = a colour table (as PushColour) / a number, for the table on top.
void SetColourField(lua_State* L, const char* name, const TColorF& c);
void SetNumberField(lua_State* L, const char* name, float value);

// For the script reference.
inline constexpr VLuaDoc kPositionDocs[] = {
    {"SetPosition", "(x: number, y: number, z: number) -> nothing",
     "Moves the node to that place in its parent."},
    {"GetPosition", "() -> {x, y, z}", "The node's place in its parent (also at 1, 2, 3)."},
};

// "SetPosition" (x, y, z) and "GetPosition" () -> {x, y, z} of a node with
// SetPosition and GetPosition of its own.
template <typename Node>
void AddPositionMethods(VLuaMethodTable& methods, Node* node) {
  const auto docs = methods.Document(kPositionDocs);
  methods.AddRaw("SetPosition", [node](lua_State* L) {
    node->SetPosition(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    return 0;
  });
  methods.AddRaw("GetPosition", [node](lua_State* L) {
    PushVector(L, node->GetPosition());
    return 1;
  });
}

}  // namespace scene3d_lua
