// The Lua methods of every scene node. Each is a closure bound to its node;
// scripts call it with a dot and its arguments start at position 1. Object
// arguments that are not live nodes convert to nothing and the call does
// nothing; a node result is the node's proxy or nil.
#include <vector>

#include "framework/core/lua_binding.h"
#include "framework/core/lua_composite_values.h"
#include "framework/core/lua_package.h"
#include "framework/core/lua_utilities.h"
#include "framework/core/vlua_table.h"
#include "framework/core/vlua_wrapper.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/nodes/scene_node.h"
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
  return lua_type(L, index) == LUA_TNUMBER ? lua_binding::ReadInt(L, index) : -1;
}

// Calls the function with each child's proxy in order, then walks each
// child's children the same way while depth allows; false when the function
// answered false.
bool ForEachChildCall(VSceneNode& node, const VLuaFunction& function, int depth) {
  const std::vector<VSceneNode::NodePtr> children(node.GetChildren().begin(), node.GetChildren().end());
  for (const auto& child : children) {
    lua_State* L = function.GetState();
    child->PushToLua(L);
    lua_State* result = function.Call(1, 1);
    // A failed call or a result that is not a boolean counts as true.
    if (result != nullptr && !LuaPopBool(result, true)) return false;
  }
  if (depth == 0) return true;
  const int next = depth < 0 ? -1 : depth - 1;
  for (const auto& child : children) {
    if (!ForEachChildCall(*child, function, next)) return false;
  }
  return true;
}

VSceneController* SceneController() {
  return dynamic_cast<VSceneController*>(ILuaPackage::FindPackage("scene"));
}

}  // namespace

void VSceneNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.AddRaw("GetClassType", [this](lua_State* L) {
    lua_pushstring(L, GetClassType());
    return 1;
  });
  methods.AddRaw("GetLuaType", [](lua_State* L) {
    // The name of the plain node type, as every node answers it; scene
    // saving looks up each node's own class instead.
    const VSceneController* controller = SceneController();
    const std::string name = controller ? controller->GetTypeName(GetFactory()) : VSceneTypeNames::kPlainNode;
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
    AddChild(FromLuaValue(L, 1));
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
      luaL_argerror(L, 1, "'FindNodeByName'. Expected 'string' [,'number'].");
    const NodePtr found = FindChildByName(LuaToText(L, 1).CStr(), DepthArgument(L, 2));
    return found ? found->PushSelf(L) : 0;
  });
  methods.AddRaw("FindParentByName", [this](lua_State* L) {
    return PushNode(L, FindParentByName(LuaToText(L, 1).CStr()));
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
    if (!lua_isfunction(L, 1)) luaL_argerror(L, 1, "Expected 'function'");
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
  methods.AddRaw("Init", [this](lua_State* L) {
    if (!lua_istable(L, 1)) luaL_argerror(L, 1, "bad argument. expected 'table'.");
    VSceneController* controller = SceneController();
    if (controller == nullptr) return 0;
    lua_pushvalue(L, 1);
    const auto table = VLuaTable::FromStack(L);
    controller->RunTable(SelfPtr(), table);
    return 0;
  });
}
