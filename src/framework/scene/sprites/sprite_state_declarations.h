#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "lua/lua.h"

class ISpriteStateSwitcher;
class VLuaTable;
class VSceneController;

// The declaration function that adds a block to an object in scene text.
inline constexpr const char* kStateBlockDeclaration = "StateBlock";

// The blocks that scene scripts declare with StateBlock{ ... } among the
// children of a sprite object. Each block table is marked with an id in its
// bookkeeping ("__vlua_metrics"."__vlua_block_id") and remembered weakly by
// that id, so a table declared for several objects, or by a declaration run
// again, is read through the one handle while that handle lives. Ids are
// issued from 1 up and never reused. Main thread only.
class VStateBlockDeclarations {
 public:
  // Reads the table at `index` of L into the switcher; anything that is not
  // a table is ignored.
  void Declare(ISpriteStateSwitcher& switcher, lua_State* L, int index);

  uint32_t LastId() const { return mLastId; }

 private:
  uint32_t mLastId = 0;
  std::map<uint32_t, std::weak_ptr<VLuaTable>> mTables;
};

// Registers the declaration "StateBlock" with the controller: inside the
// declaration of a node with a sprite state switcher it adds the block;
// anywhere else it does nothing.
void RegisterStateBlockDeclaration(VSceneController& controller);
