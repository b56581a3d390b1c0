#pragma once

#include <memory>
#include <set>

#include "core/platform/text/string.h"
#include "framework/scene/sprites/name_map.h"

class TAsset;
class VAssetManager;
class VLuaMethodTable;
class VLuaTable;
class VSceneDescription;

// One named block of states: the block table, whose keys every state of the
// block inherits, and the state tables by state name.
struct VStateBlock {
  std::shared_ptr<VLuaTable> table;
  VNameMap<std::shared_ptr<VLuaTable>> states;
};

// Keeps an object's blocks of states and the current block and state, and
// chooses which state table to apply; what applying means is the owner's.
//
// A block table holds description keys shared by its states and, under
// number keys, the state tables, each named by its "state" key. Reading a
// block makes the block table the parent of each state table (one level), so
// a key missing from a state comes from the block; the style the block was
// declared under is not consulted. Selecting an absent block falls back to
// "default" or to no block; an absent state to the block's "default" state,
// else nothing changes. Main thread only.
class ILuaStateSwitcher {
 public:
  // A state whose application switches state again may nest this deep; a
  // deeper switch is refused with a log line (two states that switch to
  // each other would otherwise recurse until the stack ends).
  static constexpr int kMaxNestedSwitches = 32;

  ILuaStateSwitcher() = default;
  virtual ~ILuaStateSwitcher() = default;
  ILuaStateSwitcher(const ILuaStateSwitcher&) = delete;
  ILuaStateSwitcher& operator=(const ILuaStateSwitcher&) = delete;

  // Registers the states of a block table (name "name", default "default");
  // reading a block name again keeps its other states and replaces the rest.
  virtual void ReadStateBlocks(const std::shared_ptr<VLuaTable>& block);
  // Applies a chosen state table to the owner.
  virtual void ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) = 0;

  const TString& GetCurrentState() const { return mCurrentState; }
  const TString& GetCurrentBlock() const { return mCurrentBlock; }
  // Selects the block (with its fall-backs), then the state.
  virtual void SetCurrentBlockState(const TString& block, const TString& state);
  // Applies the state of the current block (or its "default" state) unless
  // it is the current state already.
  virtual void SetCurrentState(const TString& state);

  // The block's table; empty when the block is absent.
  std::shared_ptr<VLuaTable> GetBlock(const TString& name) const;
  std::shared_ptr<VLuaTable> GetStateTable(const TString& block, const TString& state) const;
  // These answer by name hash, so a name sharing a present one's hash counts.
  bool HasBlock(const TString& name) const { return mBlocks.Contains(name); }
  bool HasStateInCurrentBlock(const TString& state) const;
  bool HasStateInBlock(const TString& block, const TString& state) const;
  const VNameMap<VStateBlock>& GetBlocks() const { return mBlocks; }

  // Appends every block table, in ascending hash order of the block names,
  // to a description being saved, marked to be written as a "StateBlock"
  // declaration. The current block and state are not saved.
  void WriteBlocks(VSceneDescription& out) const;

  // "HasState", "HasBlock", "GetCurrentState", "GetBlock", "GetStateTable"
  // (wrap_sprite_state_switcher.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods);

 protected:
  // Makes the block the current one when present, else "default" when
  // present, else none; a change of block empties the current state.
  void SelectBlock(const TString& block);
  // Installs a copy of another object's block under the name.
  void SetBlock(const TString& name, const VStateBlock& block) { mBlocks.Set(name, block); }

 private:
  VNameMap<VStateBlock> mBlocks;
  TString mCurrentBlock;
  TString mCurrentState;
  int mApplyDepth = 0;
};

// The state switcher of sprite objects: a block with "preload" = true loads
// the image or animation of each of its states as soon as it is read, and
// keeps them for the object's life, so entering a state never waits for a
// file.
class ISpriteStateSwitcher : public ILuaStateSwitcher {
 public:
  void ReadStateBlocks(const std::shared_ptr<VLuaTable>& block) override;

  size_t PreloadedCount() const { return mPreloaded.size(); }

 protected:
  // The asset manager that loads the preloaded images; null when there is
  // none (nothing is preloaded then).
  virtual VAssetManager* GetStateAssets() const = 0;

 private:
  std::set<std::shared_ptr<TAsset>> mPreloaded;
};
