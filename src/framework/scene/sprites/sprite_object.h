#pragma once

#include <cstdint>
#include <memory>

#include "framework/scene/sprites/animated_sprite.h"
#include "framework/scene/sprites/sprite_state_switcher.h"

// The animated sprite with states, base of every game object and widget. Its blocks
// come from StateBlock{ ... } declarations among its children; entering a
// state re-reads the state's table (with the keys of its block) through the
// sprite's own description stages. Its description picks the start block
// and state ("block", "state"; by default the current ones, else
// "default") after its children are declared. State switches can be passed
// down to sprite-object children, and children can be made from a block.
class VSpriteObject : public VAnimatedSprite, public ISpriteStateSwitcher {
 public:
  // The sprite class whose description stages apply a state.
  using Base = VAnimatedSprite;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteObject, VAnimatedSprite, Create)
  static std::shared_ptr<VSpriteObject> CastFrom(const NodePtr& node);
  static std::shared_ptr<VSpriteObject> CreateShared();

  void ReadDescription(const VLuaTable& table) override;
  // The sprite's second stage, then the start block and state.
  void OnAddedToScene(const VLuaTable& table) override;
  // The blocks (as StateBlock declarations), then the sprite's keys; the
  // current block and state are not saved.
  void WriteDescription(VSceneDescription& out) const override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

  // Selects the block (falling back to "default", else none), then applies
  // the state as ApplyState does for this object alone. Without a state
  // name nothing is applied.
  virtual void ApplyBlock(const TString& block, const TString& state, const TString& fallback);
  // Applies the state, or `fallback` when the current block lacks it (then
  // the block's "default" state), and passes the switch `depth` levels down
  // the sprite-object children (negative: all of them; a child of another
  // kind ends the descent there).
  virtual void ApplyState(const TString& state, const TString& fallback, int32_t depth);
  // Adds a new sprite object under this one, with a copy of this object's
  // block (the same tables) in which it enters `state`. Without the block
  // the child has no blocks and no state. Its description stages never run.
  virtual std::shared_ptr<VSpriteObject> AddChildFromBlock(const TString& block, const TString& state,
                                                           const TString& name, float layer, bool leaf);

  // Re-reads the state table with the sprite's own readers, so "block" and
  // "state" inside a state table are ignored.
  void ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) override;

 protected:
  VAssetManager* GetStateAssets() const override;
};
