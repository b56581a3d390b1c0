#include "game/hidden_object/hog_object.h"

#include "core/platform/log/content_error.h"
#include "core/platform/script/script_code.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/script.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/description/scene_description.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/lua_value_glue.h"

VHOGObject::VHOGObject() {
  SetHitTest(true, true);
  SetHitTestAlpha(kAnyPixelHitAlpha);
}

VSceneNode* VHOGObject::Create() { return new VHOGObject(); }

std::shared_ptr<VHOGObject> VHOGObject::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VHOGObject>(node);
}

std::shared_ptr<VHOGObject> VHOGObject::CreateShared() {
  return std::static_pointer_cast<VHOGObject>(CreateFromFactory(&VHOGObject::Create));
}

uint8_t VHOGObject::HitAlphaFor(HOGObjectState state) {
  return state == HOGObjectState::kNormal || state == HOGObjectState::kDistractor
             ? kOpaqueHitAlpha
             : kAnyPixelHitAlpha;
}

void VHOGObject::SetObjectState(HOGObjectState state) {
  mState = state;
  SetHitTestAlpha(HitAlphaFor(state));
}

void VHOGObject::ReadDescription(const VLuaTable& table) {
  SetObjectState(
      static_cast<HOGObjectState>(LuaTableGetInt(table, "object_type", HOGStateBits(mState))));
  mGroup = table.GetString("group", TString());
  mDifficulty = LuaTableGetInt(table, "rating", mDifficulty);
  Base::ReadDescription(table);
}

void VHOGObject::OnAddedToScene(const VLuaTable& table) {
  Base::OnAddedToScene(table);
  // The state read in the first stage decides; a script may change it later
  // without loading the effects.
  const bool findable = IsFindable();
  if (VHOGGame* game = VHOGGame::Current()) {
    if (ObjectPtr self = SharedFromNode(*this)) game->AddObject(self);
  }
  if (findable) LoadEffectScript();
}

void VHOGObject::LoadEffectScript() {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->assets) return;
  const std::shared_ptr<TScriptCode> code =
      TScriptCode::FromAsset(context->assets->LoadScript(TString(kEffectScript), TString()));
  if (!code) return;
  // A run that fails (an error at the file's top level) is named once for
  // its place, however many objects run the file.
  TString error;
  if (const std::shared_ptr<VScript> script = GetScript())
    if (!script->RunBuffer(code->GetChunk(), code->GetSize(), &error))
      ReportLuaError(error, TString(kEffectScript));
}

void VHOGObject::WriteDescription(VSceneDescription& out) const {
  Base::WriteDescription(out);
  if (mState != HOGObjectState::kNormal) out.SetNumber("object_type", HOGStateBits(mState));
  if (mDifficulty != 0) out.SetNumber("rating", mDifficulty);
  if (!mGroup.IsEmpty()) out.SetString("group", mGroup.CStr());
}

void VHOGObject::OnMouseClick(uint32_t buttons) {
  (void)buttons;
  VHOGGame* game = VHOGGame::Current();
  if (!game) return;
  // The game may drop the last other owner (a list) while it handles the
  // click: the node is held for the call.
  if (ObjectPtr self = SharedFromNode(*this)) game->OnObjectClicked(self);
}

std::shared_ptr<VHOGObject> VHOGObject::CreateCopy(const NodePtr& parent) const {
  if (!parent) return {};
  const std::shared_ptr<VHOGObject> copy = CreateShared();
  copy->mActive = mActive;
  copy->mGroup = mGroup;
  copy->mDifficulty = mDifficulty;
  // The state alone: the copy keeps the hit-test alpha it was made with.
  copy->mState = mState;
  copy->SetTexture(GetTexture());
  copy->SetFrame(GetCurrentFrame());
  copy->DrawSpec().Assign(DrawSpec());
  parent->AddChild(copy);
  if (copy->GetParent() != parent) return {};
  return copy;
}
