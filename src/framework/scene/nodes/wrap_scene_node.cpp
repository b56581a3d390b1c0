// The Lua methods of every scene node. Each is a closure bound to its node;
// scripts call it with a dot and its arguments start at position 1. Object
// arguments that are not live nodes convert to nothing and the call does
// nothing; a node result is the node's proxy or nil.
#include <string>
#include <vector>

#include "base/tree/depth_limit.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/effects/scene_effect.h"
#include "framework/scene/manager/lua_input_listener.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/nodes/scene_declarer.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/nodes/scene_type_names.h"
#include "framework/scene/nodes/scene_walk_stack.h"
#include "lua/lauxlib.h"

namespace {

int PushNode(lua_State* L, const VSceneNode::NodePtr& node) {
  if (!node) {
    lua_pushnil(L);
    return 1;
  }
  return node->PushSelf(L);
}

int DepthArgument(lua_State* L, int index) {
  return lua_binding::ReadIntOr(L, index, -1);
}

// Calls the function with the node's proxy; false when it answered false (a
// failed call or a result that is not a boolean counts as true).
bool CallWith(VSceneNode& node, const VLuaFunction& function) {
  lua_State* L = function.GetState();
  node.PushToLua(L);
  lua_State* result = function.Call(1, 1);
  return result == nullptr || LuaPopBool(result, true);
}

// Calls the function with each child's proxy in order, then walks each
// child's children the same way while depth allows; false when the function
// answered false. The walk recurses: what stays on the stack for a level is
// the copy of the children and the place among them.
bool ForEachChildCall(VSceneNode& node, const VLuaFunction& function, int depth) {
  const std::vector<VSceneNode::NodePtr> children = node.ChildrenSnapshot();
  for (size_t i = 0; i < children.size(); ++i) {
    if (!CallWith(*children[i], function)) return false;
  }
  if (depth == 0 || children.empty() || !scene_walk::MayGoDeeper(node.GetDepth())) return true;
  for (size_t i = 0; i < children.size(); ++i) {
    if (!ForEachChildCall(*children[i], function, NextDepth(depth))) return false;
  }
  return true;
}

// The scene controller of the calling state's world.
ISceneDeclarer* SceneDeclarer(lua_State* L) {
  return dynamic_cast<ISceneDeclarer*>(ILuaPackage::FindPackage(L, "scene"));
}

// The nearest ancestor that draws as a scene window, or empty. A scene
// window is the one node that draws its subtree in a pass of its own.
VSceneNode::NodePtr ParentWindow(const VSceneNode& node) {
  for (VSceneNode::NodePtr up = node.GetParent(); up; up = up->GetParent()) {
    if (dynamic_cast<ISceneWindowPass*>(up.get()) != nullptr) return up;
  }
  return {};
}

// The live scene effect behind a proxy as a shared pointer, or empty.
std::shared_ptr<VSceneEffect> EffectArgument(lua_State* L, int index) {
  auto* effect = dynamic_cast<VSceneEffect*>(ILuaMappable::FromLua(L, index));
  return effect ? effect->weak_from_this().lock() : nullptr;
}

// For the script reference.
constexpr VLuaDoc kSceneNodeDocs[] = {
    {"GetClassType", "() -> string", "The engine's class name of the node (\"VSpriteText\")."},
    {"GetLuaType", "() -> string",
     "The declaration name of the node's plain type (\"SceneNode\")."},
    {"GetName", "() -> string", "The node's name (\"\" when it has none)."},
    {"GetTime", "() -> integer",
     "Milliseconds of the node's clock (the platform's when it has none)."},
    {"AddChild", "(child: node) -> nothing",
     "Attaches a node as the last child; one that still has a parent (RemoveChild it first), is an "
     "ancestor, or is of the other space (2-D, 3-D) is ignored; one whose subtree would reach deeper "
     "below the root of the tree than the stack can walk (some thousands of levels) is an error."},
    {"RemoveChild", "(child: node) -> boolean",
     "Detaches a child; false when it is none of this node's."},
    {"RemoveAllChildren", "() -> nothing", "Detaches every child."},
    {"GetParent", "() -> node or nil", "The parent node."},
    {"FindNodeByName", "(name: string, [depth: integer]) -> node or nothing",
     "The first node of that name: the node itself, then its subtree depth first (depth levels, -1 "
     "all); refuses a name that is no text."},
    {"FindParentModal", "() -> node or nil", "The layer (modal) the node is in."},
    {"FindParentWindow", "() -> node or nil", "The nearest scene window above the node."},
    {"FindParentByName", "(name: string) -> node or nil",
     "The nearest ancestor of that name; for \"\" the layer the node is in."},
    {"GetChildren", "() -> table",
     "The children in the order they stand: they are sorted by layer as each drawing begins, so "
     "a child added or given another layer (SetLayer) takes its place at the next frame; until "
     "then the order is the last frame's (a new child last), which is what the player sees."},
    {"ForEachChild", "(f: function, [depth: integer]) -> boolean",
     "Calls f(child) for every child, then their children to depth (-1 all); a false answer stops "
     "the "
     "walk and is the result."},
    {"GetLocalRect", "() -> table",
     "The node's rectangle in its own coordinates: {x1, y1, x2, y2, w, h}."},
    {"AddSceneListener", "(listener: listener) -> nothing",
     "Attaches an input listener or effect the script holds."},
    {"RemoveSceneListener", "(listener: listener) -> boolean",
     "Detaches a listener or effect; false when not attached."},
    {"AddInputListener", "(f: function) -> listener",
     "Calls f(node, event, {x, y}, key, flags) with every event the node receives (not drawing): "
     "positions in window pixels, event numbers of scene.SCENE_EVENT; answering false detaches "
     "it."},
    {"AddSceneEffect",
     "(effect: effect or [type: string], [description: table]) -> effect or nothing",
     "Attaches an effect, or makes one of the type (or the table's type: \"SceneFade\", "
     "\"SceneGlow\", \"SceneTransform\") from the description and answers it; an error for an "
     "unknown type."},
    {"RemoveSceneEffect", "(effect: effect) -> boolean",
     "Detaches the effect; false when not attached."},
    {"RemoveAllEffects", "() -> nothing", "Detaches every effect of the node."},
    {"SetVisible", "(visible: boolean) -> nothing", "Shows or hides the node and its children."},
    {"IsVisible", "() -> boolean",
     "Whether the node's own visible flag is on (SetVisible): a node under a hidden parent "
     "answers true, though it is not drawn."},
    {"SetRendering", "(self: boolean, children: boolean) -> nothing",
     "Whether the node draws itself and whether it draws its children."},
    {"MarkResort", "() -> nothing",
     "Sorts the children again by their layer before the next drawing."},
    {"MarkParentResort", "() -> nothing",
     "Sorts the node's siblings again before the next drawing."},
    {"Init", "(declarations: table) -> nothing",
     "Reads the table as the node's description and declares its nodes as children; refuses a "
     "non-table."},
};

}  // namespace

std::string VSceneNode::TooDeepMessage(const char* what) {
  return std::string(what) + ": the node is not attached, its scene tree would be " +
         std::to_string(LastRefusedDepth()) + " levels deep, deeper than the stack can walk (" +
         std::to_string(scene_walk::DeepestLevel()) + " levels)";
}

void VSceneNode::RaiseTooDeep(lua_State* L, const char* what) {
  luaL_error(L, "%s", TooDeepMessage(what).c_str());
  __builtin_unreachable();
}

void VSceneNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kSceneNodeDocs);
  methods.AddRaw("GetClassType", [this](lua_State* L) {
    lua_pushstring(L, GetClassName());
    return 1;
  });
  methods.AddRaw("GetLuaType", [](lua_State* L) {
    // The name of the plain node type, as every node answers it; scene
    // saving looks up each node's own class instead.
    const ISceneDeclarer* controller = SceneDeclarer(L);
    const std::string name = controller ? controller->GetTypeName(TypeId()) : VSceneTypeNames::kPlainNode;
    lua_pushstring(L, name.c_str());
    return 1;
  });
  methods.AddRaw("GetName", [this](lua_State* L) {
    const std::string name = GetName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
  });
  methods.AddRaw("GetTime", [this](lua_State* L) {
    lua_pushnumber(L, GetTime());
    return 1;
  });
  methods.AddRaw("AddChild", [this](lua_State* L) {
    const uint64_t refused = DepthRefusals();
    AddChild(FromLuaValue(L, 1));
    // The one refusal a script hears of: the others are silent, as they are
    // to the engine, but a tree too deep for the stack to walk is a fault
    // to mend.
    if (DepthRefusals() != refused) RaiseTooDeep(L, "AddChild");
    return 0;
  });
  methods.AddRaw("RemoveChild", [this](lua_State* L) {
    lua_pushboolean(L, RemoveChild(FromLuaValue(L, 1)));
    return 1;
  });
  methods.AddRaw("RemoveAllChildren", [this](lua_State*) {
    RemoveAllChildren();
    return 0;
  });
  methods.AddRaw("GetParent", [this](lua_State* L) { return PushNode(L, GetParent()); });
  methods.AddRaw("FindNodeByName", [this](lua_State* L) {
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
      lua_binding::ArgError(L, 1, "'FindNodeByName'. Expected 'string' [,'number'].");
    const NodePtr found = FindChildByName(LuaToText(L, 1).CStr(), DepthArgument(L, 2));
    return found ? found->PushSelf(L) : 0;
  });
  methods.AddRaw("FindParentModal", [this](lua_State* L) {
    return PushNode(L, FindParentOfKind(VSceneModal::TypeId(), ""));
  });
  methods.AddRaw("FindParentWindow", [this](lua_State* L) { return PushNode(L, ParentWindow(*this)); });
  methods.AddRaw("FindParentByName", [this](lua_State* L) {
    const std::string name = LuaToText(L, 1).CStr();
    // No name: the nearest modal layer above the node.
    return PushNode(L, name.empty() ? FindParentOfKind(VSceneModal::TypeId(), "") : FindParentByName(name));
  });
  methods.AddRaw("GetChildren", [this](lua_State* L) {
    const std::vector<NodePtr> children(GetChildren().begin(), GetChildren().end());
    lua_newtable(L);
    int index = 0;
    for (const NodePtr& child : children) {
      child->PushToLua(L);
      lua_rawseti(L, -2, ++index);
    }
    return 1;
  });
  methods.AddRaw("ForEachChild", [this](lua_State* L) {
    if (!lua_isfunction(L, 1)) lua_binding::ArgError(L, 1, "Expected 'function'");
    const int depth = DepthArgument(L, 2);
    lua_pushvalue(L, 1);
    const std::shared_ptr<VLuaFunction> function = VLuaFunction::FromStack(L);
    const NodePtr keep = SelfPtr();  // the function may drop the last owner
    lua_pushboolean(L, ForEachChildCall(*this, *function, depth));
    return 1;
  });
  methods.AddRaw("GetLocalRect", [this](lua_State* L) {
    LuaPushRect(L, GetLocalRect(), true);
    return 1;
  });
  // Listener arguments: any live listener a script holds (an input listener
  // or an effect), so one can be attached to a further node or moved.
  const auto listenerArgument = [this](lua_State* L) -> std::shared_ptr<VSceneListener> {
    auto* listener = dynamic_cast<VSceneListener*>(ILuaMappable::FromLua(L, 1));
    if (listener == nullptr) return nullptr;
    if (auto attached = FindSceneListener(listener)) return attached;
    return listener->SharedFromThis();
  };
  methods.AddRaw("AddSceneListener", [this, listenerArgument](lua_State* L) {
    AddSceneListener(listenerArgument(L));
    return 0;
  });
  methods.AddRaw("RemoveSceneListener", [this, listenerArgument](lua_State* L) {
    lua_pushboolean(L, RemoveSceneListener(listenerArgument(L)));
    return 1;
  });
  methods.AddRaw("AddInputListener", [this](lua_State* L) {
    if (!lua_isfunction(L, 1)) lua_binding::ArgError(L, 1, "expected 'funciton'.");
    lua_pushvalue(L, 1);
    const auto listener = VLuaInputListener::CreateShared(VLuaFunction::FromStack(L));
    AddSceneListener(listener);
    return listener->PushSelf(L);
  });
  methods.AddRaw("AddSceneEffect", [this](lua_State* L) {
    if (auto effect = EffectArgument(L, 1)) {
      AddSceneListener(effect);
      return 0;
    }
    const bool typed = lua_type(L, 1) == LUA_TSTRING && lua_istable(L, 2);
    if (!typed && !lua_istable(L, 1)) {
      return luaL_error(L,
                        "Invalid parameters to 'AddSceneEffect'. Expected ( 'effect' ) or ( 'string', 'table' ) or "
                        "( 'table' )");
    }
    auto* manager = dynamic_cast<VEffectManager*>(ILuaPackage::FindPackage(L, "effect"));
    if (manager == nullptr) return luaL_error(L, "Unable to create scene effect. Effect manager is not initialized");
    lua_pushvalue(L, typed ? 2 : 1);
    const auto description = VLuaTable::FromStack(L);
    const TString type = typed ? LuaToText(L, 1) : description->GetString("type", "");
    const auto effect = manager->MakeEffect(type, description);
    if (!effect) return luaL_error(L, "Unable to create scene effect of type '%s'", type.CStr());
    AddSceneListener(effect);
    return effect->PushSelf(L);
  });
  methods.AddRaw("RemoveSceneEffect", [this](lua_State* L) {
    lua_pushboolean(L, RemoveSceneListener(EffectArgument(L, 1)));
    return 1;
  });
  methods.AddRaw("RemoveAllEffects", [this](lua_State*) {
    RemoveListenersOfKind(VSceneEffect::TypeId());
    return 0;
  });
  methods.AddRaw("SetVisible", [this](lua_State* L) {
    SetVisible(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("IsVisible", [this](lua_State* L) {
    lua_pushboolean(L, IsVisible());
    return 1;
  });
  methods.AddRaw("SetRendering", [this](lua_State* L) {
    SetRendering(lua_toboolean(L, 1) != 0, lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.AddRaw("MarkResort", [this](lua_State*) {
    MarkResort();
    return 0;
  });
  methods.AddRaw("MarkParentResort", [this](lua_State*) {
    MarkParentResort();
    return 0;
  });
  methods.AddRaw("Init", [this](lua_State* L) { return LuaInit(L); });
}

int VSceneNode::LuaInit(lua_State* L) {
  if (!lua_istable(L, 1)) lua_binding::ArgError(L, 1, "bad argument. expected 'table'.");
  ISceneDeclarer* controller = SceneDeclarer(L);
  if (controller == nullptr) return 0;
  lua_pushvalue(L, 1);
  const auto table = VLuaTable::FromStack(L);
  controller->RunTable(SelfPtr(), table);
  return 0;
}
