/*
 * Stores blocks of state tables by name and decides which table a switch applies. ReadStateBlocks
 * fills the map and links each state to its block; SelectBlock then picks a block and
 * SetCurrentState a state within it, ending in the owner's ApplyStateDescription. A block must be
 * selected before a state, since states are looked up only in the current block and changing the
 * block empties the current state. The sprite version also loads the images of blocks that ask for
 * it, using the same link so that shared keys are found.
 */
#include "framework/scene/sprites/sprite_state_switcher.h"

#include <functional>

#include "core/platform/log/log.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/sprites/sprite_state_declarations.h"

namespace {

constexpr const char* kDefaultStateName = "default";

// Calls `visit` with a fresh handle (no parent table) on every table stored
// under a number key of the block, in Lua's traversal order.
void ForEachNumberedTable(const VLuaTable& block, const std::function<void(const std::shared_ptr<VLuaTable>&)>& visit) {
  std::shared_ptr<VLuaWrapper> key;
  std::shared_ptr<VLuaWrapper> value;
  while (block.Next(&key, &value)) {
    if (!key->IsNumber() || !value->IsTable()) continue;
    auto table = std::static_pointer_cast<VLuaTable>(value);
    table->SetParent(nullptr);
    visit(table);
  }
}

// A handle can exist while its Lua table is no longer valid, so both are checked before a state is
// applied or a block is written.
bool IsLive(const std::shared_ptr<VLuaTable>& table) { return table && table->IsValid(); }

}  // namespace

void ILuaStateSwitcher::ReadStateBlocks(const std::shared_ptr<VLuaTable>& block) {
  if (!block || !block->IsTable()) return;
  const TString name = block->GetString("name", kDefaultStateName);
  // The entry is made before any state is read, so a block without named states still exists for
  // HasBlock and can be selected.
  VStateBlock& entry = mBlocks.FindOrAdd(name);
  ForEachNumberedTable(*block, [&](const std::shared_ptr<VLuaTable>& state) {
    const TString stateName = state->GetString("state", TString());
    if (stateName.IsEmpty()) return;
    // States see the block's keys, but nothing the block itself inherits
    // from the style it was declared under.
    state->SetParent(block);
    state->SetInheritDepth(1);
    entry.states.Set(stateName, state);
  });
  entry.table = block;
}

void ILuaStateSwitcher::SelectBlock(const TString& block) {
  // Asking for the current block again keeps the current state, so a following request for that
  // same state does nothing.
  if (block == mCurrentBlock) return;
  if (mBlocks.Contains(block)) {
    mCurrentBlock = block;
  } else if (mBlocks.Contains(kDefaultStateName)) {
    mCurrentBlock = kDefaultStateName;
  } else {
    mCurrentBlock = TString();
  }
  mCurrentState = TString();
}

void ILuaStateSwitcher::SetCurrentBlockState(const TString& block, const TString& state) {
  SelectBlock(block);
  SetCurrentState(state);
}

void ILuaStateSwitcher::SetCurrentState(const TString& state) {
  // Without a current block there is nowhere to look for a state, so the call has no effect.
  if (mCurrentBlock.IsEmpty() || state == mCurrentState) return;
  const VStateBlock& block = mBlocks.Lookup(mCurrentBlock);
  // This copy of the pointer keeps the table alive if a script run by the switch reads the block
  // again and replaces the stored state.
  std::shared_ptr<VLuaTable> table = block.states.Lookup(state);
  if (IsLive(table)) {
    // The name is set before the table is applied, so a script that asks for the same state during
    // the switch returns at once instead of recursing.
    mCurrentState = state;
  } else {
    table = block.states.Lookup(kDefaultStateName);
    if (!IsLive(table)) return;
    mCurrentState = kDefaultStateName;
  }
  // With a limit of 32, switches entered at depths 0 to 31 are applied, and one started while 32
  // are still running is refused.
  if (mApplyDepth >= kMaxNestedSwitches) {
    Log("State switches nest too deeply; state '%s' of block '%s' not applied", mCurrentState.CStr(),
        mCurrentBlock.CStr());
    return;
  }
  // Counted down again even when a Lua error unwinds through the owner.
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{++mApplyDepth};
  ApplyStateDescription(table);
}

std::shared_ptr<VLuaTable> ILuaStateSwitcher::GetBlock(const TString& name) const {
  return mBlocks.Lookup(name).table;
}

std::shared_ptr<VLuaTable> ILuaStateSwitcher::GetStateTable(const TString& block, const TString& state) const {
  // An absent block looks up as an empty entry, so the second lookup finds nothing and the result
  // is an empty pointer; there is no fall-back to "default" here.
  return mBlocks.Lookup(block).states.Lookup(state);
}

void ILuaStateSwitcher::WriteBlocks(VSceneDescription& out) const {
  for (const auto& [hash, entry] : mBlocks) {
    (void)hash;
    const std::shared_ptr<VLuaTable>& table = entry.value.table;
    if (!IsLive(table) || !table->IsTable()) continue;
    // The mark is set on the shared table handle itself, not on a copy, even though this method is
    // const.
    table->SetFunctionInfo(kStateBlockDeclaration, false);
    out.AddDeclarationTable(table);
  }
}

bool ILuaStateSwitcher::HasStateInCurrentBlock(const TString& state) const {
  return !mCurrentBlock.IsEmpty() && HasStateInBlock(mCurrentBlock, state);
}

bool ILuaStateSwitcher::HasStateInBlock(const TString& block, const TString& state) const {
  return mBlocks.Lookup(block).states.Contains(state);
}

void ISpriteStateSwitcher::ReadStateBlocks(const std::shared_ptr<VLuaTable>& block) {
  ILuaStateSwitcher::ReadStateBlocks(block);
  // The base call returns nothing, so a null or non-table block has to be ruled out again here
  // before its "preload" key is read.
  if (!block || !block->IsTable() || !block->GetBool("preload", false)) return;
  VAssetManager* assets = GetStateAssets();
  if (!assets) return;
  ForEachNumberedTable(*block, [&](const std::shared_ptr<VLuaTable>& state) {
    if (!state->HasField("state")) return;
    // Loaded as the state will be applied: "dir" and the like may come from
    // the block.
    state->SetParent(block);
    state->SetInheritDepth(1);
    std::shared_ptr<TAsset> image;
    // A state whose image fails to load is skipped and the others still load; the set keeps an
    // image shared by several states once.
    if (assets->LoadFromTable(state, image) && image) mPreloaded.insert(image);
  });
}
