// The Lua methods of 2-D nodes: placement, layer, tint, flips and the source
// rectangle. Missing or non-numeric numbers read as 0, booleans follow Lua
// truth. Vector results hold their values at 1, 2 and under "x", "y".
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/scene/nodes/v2d_node.h"
#include "lua/lauxlib.h"

namespace {

// Lua also converts text that reads as a number, so "2.5" gives 2.5.
float Number(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
// Only nil, false and a missing argument are false; 0 and "" count as true in Lua.
bool Flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// Answers the count of results, so a getter can return this call directly.
int PushVector(lua_State* L, const TVec2& v) {
  LuaPushVector2(L, v, true);
  return 1;
}

// For the script reference. Positions are in the parent's coordinates,
// angles in radians.
constexpr VLuaDoc k2DNodeDocs[] = {
    {"SetName", "(name: string) -> nothing", "Renames the node."},
    {"SetPosition", "(x: number, y: number) or (position: point) -> nothing",
     "Moves the node; refuses anything but two numbers or a table."},
    {"SetScale", "(sx: number, sy: number) -> nothing", "Sets the node's scale (1: its own size)."},
    {"SetRotation", "(angle: number) -> nothing", "Sets the node's rotation, in radians."},
    {"SetMatrix", "(x: number, y: number, sx: number, sy: number, angle: number) -> nothing",
     "Sets position, scale and rotation (radians) at once."},
    {"SetAlpha", "(alpha: number) -> nothing",
     "Sets the node's opacity, 0 to 1 (children take it on)."},
    {"SetTint", "(colour: colour, depth: integer) -> nothing",
     "Tints the node's red, green and blue (its alpha stays), and its 2-D children to depth levels "
     "(-1: all, 0: the node alone)."},
    {"SetFlip", "(horizontal: boolean, vertical: boolean) -> nothing",
     "Mirrors the node's drawing."},
    {"SetRegPosition", "(set: boolean, x: number, y: number) -> nothing",
     "Sets the point the node turns and scales about (its registration point); false clears it."},
    {"SetBlendMode", "(mode: integer) -> nothing",
     "Sets how the node blends (255: as its parent)."},
    {"SetLayer", "(layer: number) -> nothing",
     "Sets the drawing order among its siblings (higher on top); they are sorted again as the "
     "next drawing begins (GetChildren answers the order drawn until then)."},
    {"SetSourceRect", "(rect: {x1, y1, x2, y2}) -> nothing",
     "Draws only that part of the node's image (pixels of the image)."},
    {"ClearSourceRect", "() -> nothing", "Draws the whole image again."},
    {"GetPosition", "() -> point", "The node's position in its parent."},
    {"GetAbsPosition", "() -> point",
     "The node's position on the screen (its ancestors' placement added)."},
    {"GetScale", "() -> point", "The node's scale as {x, y}."},
    {"GetRotation", "() -> number", "The node's rotation, in radians."},
    {"GetAlpha", "() -> number", "The node's opacity, 0 to 1."},
    {"GetTint", "() -> colour", "The node's tint and opacity."},
    {"GetRegPosition", "() -> point", "The registration point (0, 0 when none is set)."},
    {"GetLayer", "() -> number", "The node's drawing order among its siblings."},
    {"GetFlip", "() -> horizontal: boolean, vertical: boolean",
     "Whether the node's drawing is mirrored."},
    {"Translate", "(dx: number, dy: number) -> nothing", "Moves the node by that much."},
    {"Scale", "(fx: number, fy: number) -> nothing", "Multiplies the node's scale."},
    {"Rotate", "(angle: number) -> nothing", "Turns the node by that many more radians."},
};

}  // namespace

// The base class registers first, so the table holds the general node methods before the 2-D ones
// are added. Each closure that uses the node captures a bare this, which does not keep the node
// alive.
void V2DNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneNode::RegisterLuaMethods(methods);
  const auto docs = methods.Document(k2DNodeDocs);
  methods.AddRaw("SetName", [this](lua_State* L) {
    // The name passes through a C string, so it ends at the first zero byte in the text.
    SetName(lua_binding::ReadText(L, 1).CStr());
    return 0;
  });
  methods.AddRaw("SetPosition", [this](lua_State* L) {
    if (lua_istable(L, 1)) {
      // LuaPopVector2 takes its value off the top of the stack, so it gets a copy and the argument
      // stays at position 1.
      lua_pushvalue(L, 1);
      SetPositionVec(LuaPopVector2(L, TVec2()));
    } else if (lua_isnumber(L, 1) && lua_isnumber(L, 2)) {
      SetPositionXY(Number(L, 1), Number(L, 2));
    } else {
      // luaL_error does not return, so the node keeps its position when the arguments are refused.
      luaL_error(L, "Bad arguments to 'SetPosition'. expected 'number','number' or 'table'");
    }
    return 0;
  });
  methods.AddRaw("SetScale", [this](lua_State* L) {
    // Both axes have to be given: SetScale(2) reads the missing sy as 0 and flattens the node to
    // (2, 0).
    SetScale(Number(L, 1), Number(L, 2));
    return 0;
  });
  methods.AddRaw("SetRotation", [this](lua_State* L) {
    SetRotation(Number(L, 1));
    return 0;
  });
  methods.AddRaw("SetMatrix", [this](lua_State* L) {
    // All five numbers are taken as they come, so SetMatrix(5, 6) also sets the scale to (0, 0)
    // and the rotation to 0.
    SetMatrix(Number(L, 1), Number(L, 2), Number(L, 3), Number(L, 4), Number(L, 5));
    return 0;
  });
  methods.AddRaw("SetAlpha", [this](lua_State* L) {
    // The value is not clamped to 0 to 1 here.
    SetAlpha(Number(L, 1));
    return 0;
  });
  methods.AddRaw("SetTint", [this](lua_State* L) {
    TLuaColor colour;
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
      colour = LuaPopColor(L, colour);
    }
    // The colour's alpha is not passed on; SetAlpha sets that. A missing depth reads as 0 and
    // tints this node alone, whereas ForEachChild takes a missing depth as -1, all levels.
    SetTint(colour.r, colour.g, colour.b, lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.AddRaw("SetFlip", [this](lua_State* L) {
    SetFlip(Flag(L, 1), Flag(L, 2));
    return 0;
  });
  methods.AddRaw("SetRegPosition", [this](lua_State* L) {
    // With false as the first argument the two numbers are ignored and the point is cleared.
    SetRegPosition(Flag(L, 1), Number(L, 2), Number(L, 3));
    return 0;
  });
  methods.AddRaw("SetBlendMode", [this](lua_State* L) {
    // Only the low byte is kept, to fit the uint8_t: 255 stays 255, -1 also becomes 255, and 256
    // becomes 0.
    SetBlendMode(static_cast<uint8_t>(lua_binding::ReadInt(L, 1) & 0xFF));
    return 0;
  });
  methods.AddRaw("SetLayer", [this](lua_State* L) {
    // The new order shows only when the parent next draws, as SetLayer just marks the parent for
    // sorting.
    SetLayer(Number(L, 1));
    return 0;
  });
  methods.AddRaw("SetSourceRect", [this](lua_State* L) {
    TRect rect;
    if (lua_istable(L, 1)) {
      lua_pushvalue(L, 1);
      rect = LuaPopRect(L, rect);
    }
    // Goes straight to the draw state, as V2DNode has no setter of its own for the rectangle.
    mDrawSpec.SetSourceRect(rect);
    return 0;
  });
  methods.AddRaw("ClearSourceRect", [this](lua_State*) {
    mDrawSpec.ClearSourceRect();
    return 0;
  });
  // Answers the stored mPosition, while GetAbsPosition below works from the matrix. After Rotate
  // or Scale on a node away from its parent's origin, the two need not agree even under an unmoved
  // parent.
  methods.AddRaw("GetPosition", [this](lua_State* L) { return PushVector(L, GetPosition()); });
  methods.AddRaw("GetAbsPosition", [this](lua_State* L) { return PushVector(L, GetAbsPosition()); });
  methods.AddRaw("GetScale", [this](lua_State* L) { return PushVector(L, GetScale()); });
  methods.AddRaw("GetRotation", [this](lua_State* L) {
    // The angle is a running sum that Rotate does not wrap: four quarter turns from 0 give about
    // 6.28, not 0.
    lua_pushnumber(L, GetRotation());
    return 1;
  });
  methods.AddRaw("GetAlpha", [this](lua_State* L) {
    lua_pushnumber(L, GetAlpha());
    return 1;
  });
  methods.AddRaw("GetTint", [this](lua_State* L) {
    const VTint t = GetTint();
    // These are the node's own values; the tint and opacity of its ancestors are not worked in.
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
    // Must match the two pushes above, horizontal first, or the script would lose a result.
    return 2;
  });
  methods.AddRaw("Translate", [this](lua_State* L) {
    Translate(Number(L, 1), Number(L, 2));
    return 0;
  });
  methods.AddRaw("Scale", [this](lua_State* L) {
    // A missing factor reads as 0: Scale(2) makes the y scale 0, and no later Scale can bring it
    // back, since it only multiplies. SetScale can, because it rebuilds the matrix from the stored
    // values.
    Scale(Number(L, 1), Number(L, 2));
    return 0;
  });
  methods.AddRaw("Rotate", [this](lua_State* L) {
    // Swings a node that is away from its parent's origin around that origin. SetRotation turns it
    // in place instead, as it rebuilds the matrix with mPosition as the translation.
    Rotate(Number(L, 1));
    return 0;
  });
}
