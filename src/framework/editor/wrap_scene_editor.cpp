// The Lua package "editor": the callback-table functions, GRABBER_MODE and
// the editor's functions, each bound to the one editor.
#include <cmath>
#include <limits>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/editor/editor_grabber.h"
#include "framework/editor/editor_window.h"
#include "framework/editor/scene_editor.h"
#include "lua/lauxlib.h"

namespace {

int PushNode(lua_State* L, const std::shared_ptr<VSceneNode>& node) {
  if (node) return node->PushSelf(L);
  lua_pushnil(L);
  return 1;
}

int PushTable(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->IsValid() || !table->Push(L)) lua_pushnil(L);
  return 1;
}

// An id argument truncated toward zero; what no id can be reads as 0.
uint32_t ReadId(lua_State* L, int index) {
  const double value = std::trunc(lua_tonumber(L, index));
  if (!(value >= 0.0) || value > static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return 0;
  return static_cast<uint32_t>(value);
}

// A table argument as a shared handle, or empty.
std::shared_ptr<VLuaTable> TableArgument(lua_State* L, int index) {
  if (!lua_istable(L, index)) return {};
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

void SetNumberField(lua_State* L, int table, const char* key, double value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, table);
}

}  // namespace

void VSceneEditor::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  lua_State* state = methods.GetState();
  lua_pushstring(state, "GRABBER_MODE");
  lua_newtable(state);
  const int modes = lua_gettop(state);
  SetNumberField(state, modes, "kPosition", static_cast<int>(GrabberMode::kPosition));
  SetNumberField(state, modes, "kResize", static_cast<int>(GrabberMode::kResize));
  SetNumberField(state, modes, "kSkew", static_cast<int>(GrabberMode::kSkew));
  SetNumberField(state, modes, "kRotate", static_cast<int>(GrabberMode::kRotate));
  lua_rawset(state, methods.GetTableIndex());

  methods.AddRaw("StartEditing", [this](lua_State* L) {
    StartEditing(VSceneNode::FromLuaValue(L, 1), lua_binding::ReadText(L, 2));
    return 0;
  });
  methods.AddRaw("StopEditing", [this](lua_State*) {
    StopEditing();
    return 0;
  });
  methods.AddRaw("EditingInProgress", [this](lua_State* L) {
    lua_pushboolean(L, EditingInProgress());
    return 1;
  });
  methods.AddRaw("GetRootNode", [this](lua_State* L) { return PushNode(L, mRoot); });
  methods.AddRaw("GetCurrentNode", [this](lua_State* L) { return PushNode(L, GetCurrentNode()); });
  methods.AddRaw("GetGrabberContainer",
                 [this](lua_State* L) { return PushNode(L, GetGrabberContainer()); });
  methods.AddRaw("ClearSelection", [this](lua_State*) {
    ClearSelection();
    return 0;
  });
  methods.AddRaw("DeleteSelection", [this](lua_State*) {
    DeleteSelection();
    return 0;
  });
  methods.AddRaw("GetSelection", [this](lua_State* L) {
    lua_newtable(L);
    const int table = lua_gettop(L);
    int index = 0;
    for (const GrabberPtr& grabber : mSelection) {
      if (!grabber->GetBoundNode()) continue;
      lua_pushnumber(L, ++index);
      grabber->PushToLua(L);
      lua_rawset(L, table);
    }
    return 1;
  });
  methods.AddRaw("InPlacementMode", [this](lua_State* L) {
    lua_pushboolean(L, InPlacementMode());
    return 1;
  });
  methods.AddRaw("CancelPlacement", [this](lua_State*) {
    CancelPlacement();
    return 0;
  });
  methods.AddRaw("SetPlacementNode", [this](lua_State* L) {
    if (!lua_isstring(L, 1))
      luaL_error(L, "Invalid parameters to 'SetPlacementSprite'. Expected 'string' [,'table'].");
    const TString type = lua_binding::ReadText(L, 1);
    // Without a description the placement still gets its layer, position
    // and hit-test values: in a table of its own.
    std::shared_ptr<VLuaTable> table = TableArgument(L, 2);
    if (!table) table = VLuaTable::NewTable(mState ? mState : L);
    lua_pushboolean(L, BeginPlacement(type, table));
    return 1;
  });
  methods.AddRaw("GetPlacementTable",
                 [this](lua_State* L) { return PushTable(L, mPlacementTable); });
  methods.AddRaw("GetHoverNode", [this](lua_State* L) { return PushNode(L, mPlacementNode); });
  methods.AddRaw("SetGrabberStyle", [this](lua_State* L) {
    SetGrabberStyle(TableArgument(L, 1));
    return 0;
  });
  methods.AddRaw("GetGrabberStyle", [this](lua_State* L) { return PushTable(L, mStyle); });
  methods.AddRaw("GetHUDWindow", [this](lua_State* L) { return PushNode(L, mHud); });
  methods.AddRaw("ToggleEditLock", [this](lua_State*) {
    ToggleEditLock();
    return 0;
  });
  methods.AddRaw("SetEditLock", [this](lua_State* L) {
    SetEditLock(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("InEditLock", [this](lua_State* L) {
    lua_pushboolean(L, InEditLock());
    return 1;
  });
  methods.AddRaw("ClearLog", [this](lua_State*) {
    ClearLog();
    return 0;
  });
  methods.AddRaw("AddLogEntry", [this](lua_State* L) {
    lua_pushnumber(L, AddLogEntry(lua_binding::ReadText(L, 1)));
    return 1;
  });
  methods.AddRaw("RemoveLogEntry", [this](lua_State* L) {
    lua_pushboolean(L, RemoveLogEntry(ReadId(L, 1)));
    return 1;
  });
  methods.AddRaw("GetLogEntry", [this](lua_State* L) {
    const TString text = GetLogEntry(ReadId(L, 1));
    lua_pushlstring(L, text.CStr(), text.Length());
    return 1;
  });
  methods.AddRaw("GetAllLogEntries", [this](lua_State* L) {
    lua_newtable(L);
    const int table = lua_gettop(L);
    for (const auto& [id, text] : mLog) {
      lua_pushnumber(L, id);
      lua_pushlstring(L, text.CStr(), text.Length());
      lua_rawset(L, table);
    }
    return 1;
  });
  methods.AddRaw("Reset", [this](lua_State* L) {
    Reset(VSceneNode::FromLuaValue(L, 1));
    return 0;
  });
}
