#pragma once

#include <cstdint>
#include <memory>

#include "framework/scene/sprites/sprite_object.h"
#include "game/hidden_object/hog_object_state.h"

// The scene node of every object of a hidden-object level (node type
// "HOGObject"): a sprite object with its state in the game, its group, its
// place in the find list, a difficulty for the scripts and an active flag.
// When it joins a scene it hands itself to the running game, which sorts it
// into its candidates; a hidden or quest object also runs the object effect
// script in its own script. A click on it (any button) goes to the game,
// which decides between a find and a misclick.
//
// The hit-test alpha follows the state: ordinary objects and distractors
// react only where they are nearly opaque (250), every other state wherever
// they are not fully transparent (1).
class VHOGObject : public VSpriteObject {
 public:
  using Base = VSpriteObject;
  using ObjectPtr = std::shared_ptr<VHOGObject>;

  // The script every hidden or quest object runs in its own script.
  static constexpr const char* kEffectScript = "scripts/game/effects/object_effects.lua";
  static constexpr uint8_t kOpaqueHitAlpha = 250;
  static constexpr uint8_t kAnyPixelHitAlpha = 1;

  VHOGObject();

  static VSceneNode* Create();
  static Factory GetFactory() { return &VHOGObject::Create; }
  static std::shared_ptr<VHOGObject> CastFrom(const NodePtr& node);
  static std::shared_ptr<VHOGObject> CreateShared();

  Factory GetClassFactory() const override { return GetFactory(); }
  const char* GetClassType() const override { return "VHOGObject"; }
  bool IsKindOf(Factory token) const override {
    return token == GetFactory() || Base::IsKindOf(token);
  }
  // "object_type", "group" and "rating", then the sprite object's keys.
  void ReadDescription(const VLuaTable& table) override;
  // The sprite object's second stage, then joins the game and loads the
  // effect script when the described state is hidden or quest.
  void OnAddedToScene(const VLuaTable& table) override;
  // The sprite object's keys, then the three game keys that differ from
  // their defaults.
  void WriteDescription(VSceneDescription& out) const override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // Passes the click to the running game, whatever the button.
  void OnMouseClick(uint32_t buttons) override;

  HOGObjectState GetObjectState() const { return mState; }
  // Sets the state and the hit-test alpha that goes with it; the game's
  // lists are not touched.
  void SetObjectState(HOGObjectState state);
  const TString& GetObjectGroup() const { return mGroup; }
  void SetObjectGroup(const TString& group) { mGroup = group; }
  int32_t GetDifficulty() const { return mDifficulty; }
  void SetDifficulty(int32_t difficulty) { mDifficulty = difficulty; }
  int32_t GetListOrder() const { return mListOrder; }
  void SetListOrder(int32_t order) { mListOrder = order; }
  bool IsActive() const { return mActive; }
  void SetObjectActive(bool active) { mActive = active; }
  // Hidden or quest: a click on it is a find.
  bool IsFindable() const {
    return mState == HOGObjectState::kHidden || mState == HOGObjectState::kQuest;
  }
  bool IsFound() const { return mState == HOGObjectState::kFound; }

  // A new object under `parent` that looks like this one and has its game
  // fields (not its list order; its hit-test alpha stays the new node's).
  // It is not handed to the game and runs no effect script. Empty when
  // `parent` is empty or refuses the child.
  std::shared_ptr<VHOGObject> CreateCopy(const NodePtr& parent) const;

 private:
  // The hit-test alpha of a state.
  static uint8_t HitAlphaFor(HOGObjectState state);
  void LoadEffectScript();

  HOGObjectState mState = HOGObjectState::kNormal;
  TString mGroup;
  int32_t mListOrder = 0;
  int32_t mDifficulty = 0;
  bool mActive = true;
};
