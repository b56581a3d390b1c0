/*
 * Handles StateBlock declarations in scene scripts by passing the block table to the state
 * switcher of the node being declared. A table is marked with an id on first sight, and the id
 * leads back to the handle already in use when the same table is declared again. The hook owns the
 * one registry of ids and handles, so all declarations made through a controller share it.
 */
#include "framework/scene/sprites/sprite_state_declarations.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/sprites/sprite_state_switcher.h"

namespace {

constexpr const char* kBlockIdKey = "__vlua_block_id";

// The id the table carries, 0 when it has none (or one no id can be).
uint32_t ReadBlockId(const VLuaTable& table) {
  lua_State* L = table.GetState();
  if (!table.PushMetricsTable()) return 0;
  lua_pushstring(L, kBlockIdKey);
  // The raw read skips metamethods, so only a mark stored in the bookkeeping table itself counts.
  lua_rawget(L, -2);
  const double id = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
  lua_pop(L, 2);
  // Zero stands for "no id", and NaN fails both comparisons; 0.5 and 4294967296 both give 0 as
  // well.
  return id >= 1.0 && id <= 4294967295.0 ? static_cast<uint32_t>(id) : 0;
}

// For the script reference.
constexpr VLuaDoc kStateBlockDocs[] = {
    {kStateBlockDeclaration, "(block: table) -> declaration: function",
     "Among a SpriteObject's declarations: a block of states (name, \"default\" when left out) "
     "holding state tables ({state = \"over\", ...}), each read by the object on entering it."},
};

}  // namespace

void VStateBlockDeclarations::Declare(ISpriteStateSwitcher& switcher, lua_State* L, int index) {
  if (!lua_istable(L, index)) return;
  lua_pushvalue(L, index);
  const std::shared_ptr<VLuaTable> table = VLuaTable::FromStack(L);
  const uint32_t id = ReadBlockId(*table);
  if (id != 0) {
    const auto it = mTables.find(id);
    if (it != mTables.end()) {
      if (std::shared_ptr<VLuaTable> known = it->second.lock()) {
        switcher.ReadStateBlocks(known);
        return;
      }
    }
  }
  // Reached for an unmarked table, an unknown id or a handle that has died; in each case the new
  // id overwrites any old mark.
  ++mLastId;
  if (table->PushMetricsTable()) {
    lua_State* S = table->GetState();
    lua_pushstring(S, kBlockIdKey);
    lua_pushnumber(S, mLastId);
    lua_rawset(S, -3);
    lua_pop(S, 1);
  }
  switcher.ReadStateBlocks(table);
  // Only a weak reference is kept here; the switcher's block entry holds the table alive.
  mTables[mLastId] = table;
}

void RegisterStateBlockDeclaration(VSceneController& controller) {
  auto declarations = std::make_shared<VStateBlockDeclarations>();
  controller.RegisterDCHook(
      kStateBlockDeclaration,
      [declarations](const VSceneController::NodePtr& parent, const VSceneController::TablePtr& style,
                     lua_State* L) {
        (void)style;
        // A cast across to an unrelated base, so it needs the run-time check; it gives null for a
        // null parent or a node without states.
        if (auto* switcher = dynamic_cast<ISpriteStateSwitcher*>(parent.get())) {
          declarations->Declare(*switcher, L, 1);
        }
        return 0;
      },
      1);
  DocumentGlobals(nullptr, "", kStateBlockDocs);
}
