/*
 * Hands the events of a scene node to a Lua function and turns its answer into the result of
 * HandleEvent. Drawing events are filtered out before Lua is entered, and the draw state and the
 * handled flag are left untouched.
 */
#include "framework/scene/manager/lua_input_listener.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/scene/manager/scene_lua_nodes.h"

namespace {

constexpr int32_t kFirstDrawingCode = 101;
constexpr int32_t kLastDrawingCode = 199;

}  // namespace

VLuaInputListener::VLuaInputListener(std::shared_ptr<VLuaFunction> function) : mFunction(std::move(function)) {}

VLuaInputListener::~VLuaInputListener() = default;

std::shared_ptr<VLuaInputListener> VLuaInputListener::CreateShared(std::shared_ptr<VLuaFunction> function) {
  return std::make_shared<VLuaInputListener>(std::move(function));
}

bool VLuaInputListener::HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                                    const std::shared_ptr<VSceneNode>& node, bool& handled) {
  (void)parentState;
  (void)handled;
  // Both ends count: codes 101 and 199 are still kept from the script, 100 and 200 reach it.
  if (event.type >= kFirstDrawingCode && event.type <= kLastDrawingCode) return true;
  // The call may detach and release this listener: hold the function.
  const std::shared_ptr<VLuaFunction> function = mFunction;
  if (!function || !function->IsValid()) return true;
  lua_State* L = function->GetState();
  PushSceneNode(L, node);
  lua_pushnumber(L, event.type);
  lua_newtable(L);
  lua_pushstring(L, "x");
  lua_pushnumber(L, event.x);
  lua_rawset(L, -3);
  lua_pushstring(L, "y");
  lua_pushnumber(L, event.y);
  lua_rawset(L, -3);
  lua_pushnumber(L, event.key);
  lua_pushnumber(L, event.flags);
  // The five arguments are the node, the event type, the table with x and y, the key and the
  // flags; their number must match the pushes above.
  lua_State* result = function->Call(5, 1);
  if (!result) return true;
  // Only a boolean false gives false: nil, 0 or a function without a return value count as true.
  const bool keep = lua_isboolean(result, -1) ? lua_toboolean(result, -1) != 0 : true;
  lua_pop(result, 1);
  return keep;
}

namespace {

// For the script reference.
constexpr VLuaDoc kInputListenerDocs[] = {
    {"Destroy", "() -> nothing", "Ends the listener: it is detached at the node's next event."},
};

}  // namespace

void VLuaInputListener::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kInputListenerDocs);
  methods.AddRaw("Destroy", [this](lua_State*) {
    Destroy();
    return 0;
  });
}
