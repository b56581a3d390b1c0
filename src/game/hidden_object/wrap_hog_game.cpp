// The Lua package "hoggame": the callback-table methods, the level set-up,
// the play and its state, and the tables OBJECT_STATE and SORT_OPTIONS.
// Arguments are converted, not checked; only the three set-up methods raise
// errors.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/sprites/sprite.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/hog_object.h"
#include "game/hidden_object/lua_value_glue.h"
#include "lua/lauxlib.h"

namespace {

// A handle on the argument when it is a table; else empty.
std::shared_ptr<VLuaTable> TableArgument(lua_State* L, int index) {
  if (!lua_istable(L, index)) return {};
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

void PushObjects(lua_State* L, const VHOGGame::ObjectList& objects) {
  lua_newtable(L);
  double index = 1;
  for (const VHOGGame::ObjectPtr& object : objects) {
    lua_pushnumber(L, index++);
    object->PushToLua(L);
    lua_settable(L, -3);
  }
}

// A named table of number constants in the method table being filled.
void AddConstants(VLuaMethodTable& methods, const char* name,
                  std::initializer_list<std::pair<const char*, int32_t>> constants) {
  lua_State* L = methods.GetState();
  lua_pushstring(L, name);
  lua_newtable(L);
  for (const auto& [key, value] : constants) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_settable(L, -3);
  }
  lua_settable(L, methods.GetTableIndex());
}

}  // namespace

void VHOGGame::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  methods.AddRaw("InitScene", [this](lua_State* L) {
    switch (InitScene(TableArgument(L, 1))) {
      case SceneResult::kNotATable:
        return luaL_error(L, "Bad Argument to InitScene. Expected 'table'");
      case SceneResult::kNoContainer:
        return luaL_error(L, "InitScene called when no object container was set.");
      case SceneResult::kBuilt: break;
    }
    return 0;
  });
  methods.AddRaw("InitLevel", [this](lua_State* L) {
    const TablePtr level = TableArgument(L, 1);
    if (!level) {
      lua_pushstring(L, "Bad Argument to InitLevelData. Expected 'table'");
      return lua_error(L);
    }
    InitLevel(level);
    return 0;
  });
  methods.AddRaw("InitObjects", [this](lua_State* L) {
    if (!GetLevelData())
      return luaL_error(L,
                        "Error initializing HOG: 'InitObjects' called without setting level data.");
    const TablePtr usage = TableArgument(L, 2);
    const TablePtr save = InitObjects(TableArgument(L, 1), usage);
    if (!save || !save->Push(L)) return 0;
    if (!usage) return 1;
    LuaPushTable(L, usage);
    return 2;
  });
  methods.AddRaw("SetObjectContainer", [this](lua_State* L) {
    SetObjectContainer(VSceneNode::FromLuaValue(L, 1));
    return 0;
  });
  methods.AddRaw("GetObjectContainer", [this](lua_State* L) {
    const std::shared_ptr<VSprite> container = GetObjectContainer();
    if (!container) {
      lua_pushnil(L);
      return 1;
    }
    return container->PushSelf(L);
  });
  methods.AddRaw("GetLevelData", [this](lua_State* L) {
    LuaPushTable(L, GetLevelData());
    return 1;
  });
  methods.AddRaw("GetObjects", [this](lua_State* L) {
    PushObjects(L, GetObjects(lua_binding::ReadInt(L, 1),
                              static_cast<HOGSortOption>(lua_binding::ReadInt(L, 2))));
    return 1;
  });
  methods.Bind("IsPaused", this, &VHOGGame::IsPaused);
  methods.Bind("IsReady", this, &VHOGGame::IsReady);
  methods.Bind("SetPaused", this, &VHOGGame::SetPaused);
  methods.Bind("Start", this, &VHOGGame::Start);
  methods.Bind("Shutdown", this, &VHOGGame::Shutdown);
  methods.Bind("Save", this, &VHOGGame::Save);
  methods.AddRaw("OnObjectClicked", [this](lua_State* L) {
    OnObjectClicked(LuaToSharedObject<VHOGObject>(L, 1));
    return 0;
  });
  AddConstants(methods, "OBJECT_STATE",
               {{"kNormal", HOGStateBits(HOGObjectState::kNormal)},
                {"kHidden", HOGStateBits(HOGObjectState::kHidden)},
                {"kDistractor", HOGStateBits(HOGObjectState::kDistractor)},
                {"kQuest", HOGStateBits(HOGObjectState::kQuest)},
                {"kFound", HOGStateBits(HOGObjectState::kFound)}});
  AddConstants(methods, "SORT_OPTIONS",
               {{"kNone", static_cast<int32_t>(HOGSortOption::kNone)},
                {"kSorted", static_cast<int32_t>(HOGSortOption::kSorted)},
                {"kShuffle", static_cast<int32_t>(HOGSortOption::kShuffle)}});
}
