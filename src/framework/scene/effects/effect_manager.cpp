/*
 * Keeps the effect types by name, makes effects from them and, when given somewhere to declare
 * them, offers each type as a declaration to scripts. A new effect is held in mNewEffects until
 * the next tick, so whatever is to keep it must take its own reference by then. That tick releases
 * the list and then resumes the ended waits. Declaration hooks hold the manager only weakly,
 * because they can outlast it.
 */
#include "framework/scene/effects/effect_manager.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/script.h"
#include "framework/scene/effects/effect_waits.h"
#include "framework/scene/effects/scene_fade.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/effects/scene_transform.h"

namespace {

// For the script reference: the declaration functions of the effect types.
constexpr VLuaDoc kEffectTypeDocs[] = {
    {"SceneFade", "(description: table) -> declaration: function",
     "Among a node's declarations: fades it and its subtree from init (0 unless given) by range "
     "(levels 0 to 1) over time ms after delay, with the easing interp (\"linear\"); the level "
     "reached becomes the node's alpha. The node's own alpha gives way to 1 as the fade begins, "
     "so SceneFade{ time = 500 } alone holds it unseen: out is init = 1, range = -1; in is init "
     "= 0, range = 1."},
    {"SceneGlow", "(description: table) -> declaration: function",
     "Among a node's declarations: draws it (and its subtree unless recursive = false) again over "
     "itself as its glow rises to intensity (0 unless given: nothing shows), a full rise taking "
     "time ms (500): steady (on, true unless given), pulsecount rises and falls (-1: for ever), "
     "or while the pointer is over it (hover; hoverpulse pulses then)."},
    {"SceneTransform", "(description: table) -> declaration: function",
     "Among a node's declarations: changes how the node and its subtree are drawn over time ms "
     "after delay ms, by tracks; the node itself does not move (GetPosition answers its own place) "
     "until the effect ends, when permanent (true unless given) makes the end its own; loop runs it "
     "for ever. The keys x, y, scalex, scaley (added to a scale of 1), rot (radians), tint and alpha "
     "(added) are held from the first frame for the whole run, no moves: { x = 400, time = 2000 } "
     "draws the node 400 further right at once. A move is a track in the array part, { kind, "
     "start, end, values..., interp = { INTERP_TYPE.kLinear } }, going from nothing at start to "
     "its whole amount at end (fractions of the run); without interp it holds its amount from "
     "start on. package.load(\"transform\") defines TRANSFORM_TYPE and INTERP_TYPE (see "
     "declaring-nodes.md, Effects)."},
};

}  // namespace

VEffectManager::VEffectManager(std::shared_ptr<VScript> mainScript, TTaskList& tasks,
                               IEffectDeclarations* declarations)
    : ILuaPackage(VScript::StateOf(mainScript), TString("effect")),
      mMainScript(std::move(mainScript)),
      mTasks(tasks),
      mDeclarations(declarations),
      mWaits(std::make_shared<VEffectWaits>()),
      mAlive(std::make_shared<VEffectManager*>(this)) {
  // The parameter was moved into mMainScript, so only the member may be read from here on.
  if (mMainScript && mMainScript->IsValid()) Register(mMainScript->GetState(), TString());
  // These calls need mAlive, which is already set when the constructor body runs: each hook takes
  // a weak reference to it.
  RegisterEffectType(TString("SceneFade"), &VSceneFade::Create);
  RegisterEffectType(TString("SceneGlow"), &VSceneGlow::Create);
  RegisterEffectType(TString("SceneTransform"), &VSceneTransform::Create);
  DocumentGlobals(VScript::StateOf(mMainScript), "", kEffectTypeDocs);
  ILuaPackage::RegisterFactory(VScript::StateOf(mMainScript), TString("transform"),
                               &VSceneTransform::RegisterConstants);
}

VEffectManager::~VEffectManager() {
  if (mMainScript && mMainScript->IsValid()) Unregister(mMainScript->GetState(), TString());
  // Effects released now may still report their end; nobody waits any more.
  mNewEffects.clear();
  // Cleared after the effects are released, so that ends reported during the release are dropped
  // too.
  mWaits->Clear();
  mTypes.clear();
}

void VEffectManager::RegisterEffectType(const TString& name, VSceneEffect::Factory factory) {
  // A name registered again takes the new factory. The table is filled even without mDeclarations,
  // since MakeEffect looks types up in it.
  mTypes[name] = factory;
  if (!mDeclarations) return;
  // Once the manager is gone the lock in the hook fails and DeclareWithoutManager answers instead.
  // A successful lock holds only the cell with the pointer, not the manager itself.
  const std::weak_ptr<VEffectManager*> alive = mAlive;
  mDeclarations->DefineEffectDeclaration(name, [alive](const std::shared_ptr<VSceneNode>& parent, lua_State* L) {
    const std::shared_ptr<VEffectManager*> manager = alive.lock();
    if (!manager) return DeclareWithoutManager(L);
    return (*manager)->DeclareEffect(parent, L);
  });
}

std::shared_ptr<VSceneEffect> VEffectManager::MakeEffect(const TString& name,
                                                         const std::shared_ptr<VLuaTable>& table) {
  const auto type = mTypes.find(name);
  if (type == mTypes.end() || type->second == nullptr) return {};
  std::shared_ptr<VSceneEffect> effect = VSceneEffect::MakeShared(type->second, GetContext());
  if (!effect) return {};
  // Listed before the description is read, so the manager already holds a reference during the
  // read. Without a table the effect keeps the values it was made with.
  mNewEffects.push_back(effect);
  if (table) effect->ReadDescription(*table);
  return effect;
}

bool VEffectManager::HandleMessage(const TPlatformEvent& event) {
  if (event.type != PlatformEventType::kTick) return false;
  // Effects that nothing attached end here; their destructors report it.
  std::list<std::shared_ptr<VSceneEffect>> released;
  // Swapped out first, so that an effect made while these are destroyed goes into the emptied
  // member list and lives until the next tick.
  released.swap(mNewEffects);
  released.clear();
  // A resumed thread may end the manager itself: the record stays alive.
  const std::shared_ptr<VEffectWaits> waits = mWaits;
  // Must stay last: the manager may be gone afterwards, so no member may be touched. Running after
  // the release, it comes late enough for ends reported by those destructors in the same tick.
  waits->ResumeEnded();
  return false;
}
