#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/scene/nodes/scene_node.h"
#include "lua/lua.h"

// Small conversions between Lua values, the framework's table handles and the
// engine's own types, used where the hidden-object game reads description
// tables, save tables and method arguments. None of them reports an error: a
// missing or mistyped value gives the caller's default. Numbers become
// integers by truncation toward zero; a number beyond the 32-bit range gives
// the default, as every integer read of the framework does (LuaPopInt).
//
// The engine strings have their conversions in core/platform/script/
// lua_values.h (LuaToEngineString, LuaPushEngineString), the draw state (VDrawSpec) its
// own Assign, and compiled scripts their chunk bytes in TScriptCode.

// The inheritance depth that stands for the table handle's own depth.
inline constexpr int kOwnInheritDepth = VLuaTable::kOwnDepth;

// A field of the table as an integer or a single-precision float, looked up
// as VLuaTable's typed reads look (its "parent" fields, then `depth` levels
// of parent handles); the default when absent or not a number.
int32_t LuaTableGetInt(const VLuaTable& table, const char* key, int32_t defaultValue,
                       int depth = kOwnInheritDepth);
float LuaTableGetFloat(const VLuaTable& table, const char* key, float defaultValue,
                       int depth = kOwnInheritDepth);
// The array element at `index` (no inheritance) as an integer.
int32_t LuaTableGetIntAt(const VLuaTable& table, double index, int32_t defaultValue);

// The top value of L, popped, as an integer: LuaPopInt itself. (LuaPopFloat,
// its float twin, is the framework's too.) A null state answers the default
// and pops nothing.
int32_t LuaPopIntLocal(lua_State* L, int32_t defaultValue);

// Pushes the table (copied across when it lives in another Lua world), or
// nil for an empty or invalid handle.
void LuaPushTable(lua_State* L, const std::shared_ptr<VLuaTable>& table);

// The owner of a live node, cast to its class. A node that no shared
// pointer owns (one being destroyed, or one never made through a factory)
// answers empty: it is never adopted by a second owner.
template <typename Node>
std::shared_ptr<Node> SharedFromNode(Node& node) {
  const std::shared_ptr<VSceneNode> owner = static_cast<VSceneNode&>(node).weak_from_this().lock();
  if (!owner) return {};
  return std::static_pointer_cast<Node>(owner);
}

// The node behind the Lua proxy at `index` when it lives and is of the class
// `Node` (by its kind test); empty otherwise.
template <typename Node>
std::shared_ptr<Node> LuaToSharedObject(lua_State* L, int index) {
  const VSceneNode::NodePtr node = VSceneNode::FromLuaValue(L, index);
  if (!node || !node->IsKindOf(Node::TypeId())) return {};
  return std::static_pointer_cast<Node>(node);
}

// The length of the UTF-8 sequence that begins with the byte: 0 for a zero
// byte, 4, 3 or 2 for the lead bytes of those lengths, 1 for anything else
// (a stray continuation byte counts as one).
int Utf8LeadByteLength(const unsigned char* byte);
