// The Lua methods of the 3-D node: position, alpha and tint, and the
// transform operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/3d/lua_arguments.h"
#include "framework/scene/3d/v3d_node.h"

using namespace scene3d_lua;

namespace {

// For the script reference.
constexpr VLuaDoc k3DNodeDocs[] = {
    {"SetAlpha", "(alpha: number) -> nothing", "Sets the node's opacity (0 to 1, not clamped)."},
    {"SetTint", "(colour: colour, depth: integer) -> nothing",
     "Tints the node, and its 3-D children to depth levels (-1 all, 0 the node alone)."},
    {"GetAlpha", "() -> number", "The node's opacity."},
    {"GetTint", "() -> colour", "The node's tint and opacity."},
    {"RotateX", "(angle: number) -> nothing", "Turns the node about its x axis (radians)."},
    {"RotateY", "(angle: number) -> nothing", "Turns the node about its y axis (radians)."},
    {"RotateZ", "(angle: number) -> nothing", "Turns the node about its z axis (radians)."},
    {"Translate", "(offset: {x, y, z}) -> nothing", "Moves the node by the offset."},
    {"RotateAxis", "(axis: {x, y, z}, angle: number) -> nothing",
     "Turns the node about the axis (radians)."},
    {"RotateYPR", "(yaw: number, pitch: number, roll: number) -> nothing",
     "Turns the node by yaw, pitch and roll (radians)."},
    {"Scale", "(sx: number, sy: number, sz: number) -> nothing", "Scales the node along its axes."},
    {"Identity", "() -> nothing",
     "Resets the node's placement: at the origin, unturned, unscaled."},
};

}  // namespace

// Binds each script method to this node by a captured pointer, after the inherited scriptable
// methods. Arguments are read by stack index from 1, and the integer a closure here returns tells
// Lua how many results it left on the stack: 1 for the getters, 0 for the rest.
void V3DNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  VScriptableNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(k3DNodeDocs);
  AddPositionMethods(methods, this);
  methods.AddRaw("SetAlpha", [this](lua_State* L) {
    SetAlpha(NumberArg(L, 1));
    return 0;
  });
  methods.AddRaw("SetTint", [this](lua_State* L) {
    // The colour's alpha is not applied, so opacity stays as it was; a depth of 1 reaches the node
    // and its direct 3-D children.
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
    // Turns about the parent's origin, so a node away from it also moves: from (1, 0, 0), a turn
    // by pi takes it to (-1, 0, 0).
    RotateZ(NumberArg(L, 1));
    return 0;
  });
  methods.AddRaw("Translate", [this](lua_State* L) {
    // Order matters: from the origin, moving by (3, 0, 0) and then scaling by 2 ends at x = 6,
    // while scaling first ends at x = 3.
    Translate(VectorArg(L, 1));
    return 0;
  });
  methods.AddRaw("RotateAxis", [this](lua_State* L) {
    RotateAxis(VectorArg(L, 1), NumberArg(L, 2));
    return 0;
  });
  methods.AddRaw("RotateYPR", [this](lua_State* L) {
    // Scripts pass yaw first, though the roll is the first turn applied.
    RotateYPR(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    return 0;
  });
  methods.AddRaw("Scale", [this](lua_State* L) {
    Scale(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    return 0;
  });
  methods.AddRaw("Identity", [this](lua_State* L) {
    (void)L;
    // The operations above accumulate, so a script that wants an absolute placement calls this
    // first: ten calls of RotateY(0.1) otherwise add up to 1 radian.
    Identity();
    return 0;
  });
}
