/*
 * Runs the play of a hidden-object scene: objects are sorted into lists as they join, a click
 * moves one from the remaining to the found, and Lua listeners are told of each step. Clicks count
 * only once the game is started and no pause is open. The saved tables are kept in step with the
 * lists. Shutdown empties the play but leaves the package registered; the destructor unregisters
 * it too.
 */
#include "game/hidden_object/hog_game.h"

#include <algorithm>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/script.h"
#include "framework/core/binding/string_hash.h"
#include "framework/core/framework_platform.h"
#include "framework/core/values/value_manager.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/sprites/sprite.h"
#include "game/hidden_object/hog_object.h"
#include "game/hidden_object/lua_value_glue.h"
#include "lua/lib/lcrtrand.h"

namespace {

// The one live game; object nodes made by the scene controller reach it
// here.
VHOGGame* gCurrentGame = nullptr;

// Hidden and quest objects share mRemaining, so asking GetObjects for either state answers the
// whole of that list.
constexpr int32_t kRemainingMask =
    HOGStateBits(HOGObjectState::kHidden) | HOGStateBits(HOGObjectState::kQuest);

// For the script reference.
constexpr VLuaDoc kHOGObjectTypeDocs[] = {
    {"HOGObject", "(description: table) -> declaration: function",
     "Declares an object of a hidden-object scene (object_type: its OBJECT_STATE, group, rating), "
     "joining the hoggame package's play."},
};

}  // namespace

VHOGGame::VHOGGame(const VHOGGameServices& services)
    : ILuaPackage(VScript::StateOf(services.scenes.GetScript()), TString("hoggame")),
      IUpdateable(services.tasks),
      IStateMonitor(services.state),
      mController(services.controller),
      mValues(services.values) {
  // The script is held weakly: the game does not keep it alive, and the destructor unregisters
  // only if the script still exists.
  const std::shared_ptr<VScript> script = services.scenes.GetScript();
  mMainScript = script;
  if (script) Register(script->GetState(), TString());
  gCurrentGame = this;
  mController.RegisterNodeType("HOGObject", &VHOGObject::Create);
  DocumentGlobals(nullptr, "", kHOGObjectTypeDocs);
}

VHOGGame::~VHOGGame() {
  if (const std::shared_ptr<VScript> script = mMainScript.lock())
    Unregister(script->GetState(), TString());
  // A newer game may have taken this place already; destroying the older one must not clear it.
  if (gCurrentGame == this) gCurrentGame = nullptr;
  mGroups.clear();
  mCandidates.clear();
  mQuestCandidates.clear();
  mRemaining.clear();
  mFound.clear();
  mDistractors.clear();
  mSavedObjects.reset();
  mSaveTable.reset();
  mLevelData.reset();
  mContainer.reset();
}

VHOGGame* VHOGGame::Current() { return gCurrentGame; }

lua_State* VHOGGame::MainState() const {
  const std::shared_ptr<VScript> script = mMainScript.lock();
  return script ? script->GetState() : nullptr;
}

// Objects and clicks.

void VHOGGame::AddObject(const ObjectPtr& object) {
  if (!object) return;
  // Normal objects take no part in the play. A quest object joins its own list even if it names a
  // group; the group matters only for the other states.
  switch (object->GetObjectState()) {
    case HOGObjectState::kNormal: return;
    case HOGObjectState::kQuest: mQuestCandidates.push_back(object); return;
    default:
      if (!object->GetObjectGroup().IsEmpty()) {
        FindOrMakeGroup(object->GetObjectGroup()).objects.push_back(object);
      } else {
        mCandidates.push_back(object);
      }
  }
}

void VHOGGame::OnObjectClicked(const ObjectPtr& object) {
  // Clicks before the start or during a pause are ignored entirely and do not count as misclicks.
  if (!mStarted || mPauseCount > 0) return;
  if (!object || !object->IsFindable() || !object->IsActive()) {
    FireEvent(TString("OnMisclick"), "%m", static_cast<ILuaMappable*>(object.get()));
    return;
  }
  // Held here: the lists may let go of it while listeners run.
  const ObjectPtr found = object;
  if (auto it = std::find(mRemaining.begin(), mRemaining.end(), found); it != mRemaining.end())
    mRemaining.erase(it);
  mFound.push_back(found);
  // The saved data is updated before OnObjectFound fires, so a listener that reads it sees this
  // find already counted: a num_found of 4 is 5 by then, and a missing one becomes 1.
  if (mSavedObjects) {
    if (const TablePtr entry = mSavedObjects->GetTable(found->GetName().c_str(), false))
      entry->SetNumberAt(1, HOGStateBits(HOGObjectState::kFound));
  }
  if (mSaveTable)
    mSaveTable->SetNumber("num_found", LuaTableGetFloat(*mSaveTable, "num_found", 0.0f) + 1.0f);
  // Listeners still see the state the object was found in.
  FireEvent(TString("OnObjectFound"), "%m%b", static_cast<ILuaMappable*>(found.get()), 1);
  found->SetObjectState(HOGObjectState::kFound);
  // Tested after the listeners ran, so changes they make to the remaining objects count. The
  // complete flag is set first, so that OnAllObjectsFound listeners can read it.
  if (mRemaining.empty()) {
    if (mSaveTable) mSaveTable->SetBool("complete", true);
    FireEvent(TString("OnAllObjectsFound"), "");
  }
}

VHOGGame::ObjectList VHOGGame::GetObjects(int32_t stateMask, HOGSortOption sort) const {
  ObjectList result;
  if (stateMask & kRemainingMask) result.insert(result.end(), mRemaining.begin(), mRemaining.end());
  if (stateMask & HOGStateBits(HOGObjectState::kFound))
    result.insert(result.end(), mFound.begin(), mFound.end());
  if (stateMask & HOGStateBits(HOGObjectState::kDistractor))
    result.insert(result.end(), mDistractors.begin(), mDistractors.end());
  if (sort == HOGSortOption::kSorted) {
    // Orders by shared ownership, which stays the same while the objects live but says nothing of
    // their names or places.
    std::sort(result.begin(), result.end(),
              [](const ObjectPtr& a, const ObjectPtr& b) { return a.owner_before(b); });
  } else if (sort == HOGSortOption::kShuffle && !result.empty()) {
    ShuffleObjects(result);
  }
  return result;
}

void VHOGGame::ShuffleObjects(ObjectList& objects) {
  if (objects.empty()) return;
  for (size_t i = 1; i < objects.size(); ++i) {
    uint64_t r = static_cast<uint64_t>(lua::lib::CrtRand());
    // Widened 15 bits at a time until the draw covers i + 1 positions.
    for (uint64_t range = lua::lib::kCrtRandMax; i + 1 > range;) {
      r = r * 32768 + static_cast<uint64_t>(lua::lib::CrtRand());
      range = range * 32768 + lua::lib::kCrtRandMax;
    }
    // The remainder picks a position from 0 to i, so an object may also stay where it is. At i = 3
    // a draw of 10 gives 10 % 4 = 2, and positions 3 and 2 change places.
    std::swap(objects[i], objects[static_cast<size_t>(r % (i + 1))]);
  }
}

// Pause, start and stop.

void VHOGGame::SetPaused(bool paused) {
  // Pauses nest: after two pauses it takes two resumes before clicks count again. A resume too
  // many takes the count from 0 to -1 and is set back to 0, so the next pause still works.
  if (paused) {
    ++mPauseCount;
  } else if (--mPauseCount <= 0) {
    mPauseCount = 0;
  }
}

void VHOGGame::Shutdown() {
  ClearCallbackTables();
  mContainer.reset();
  mLevelData.reset();
  mSaveTable.reset();
  mSavedObjects.reset();
  mCandidates.clear();
  mQuestCandidates.clear();
  mRemaining.clear();
  mFound.clear();
  mDistractors.clear();
  mGroups.clear();
  mStarted = false;
  mPauseCount = 0;
}

void VHOGGame::Save() { FireEvent(TString("OnSaveHOG"), ""); }

bool VHOGGame::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)now, (void)sinceLast, (void)sinceStart;
  // Updates under other names do nothing.
  if (name == TString("allfound")) FireEvent(TString("OnAllObjectsFound"), "");
  return false;
}

void VHOGGame::OnCurrentUserChanged(TString newName, TString previousName) {
  (void)newName, (void)previousName;
  if (!mValues) return;
  // Cleared before loading, so that no value of the previous user is carried over to the new one.
  mValues->ClearValues();
  mValues->LoadValueFile(TString(kValueDefinitions));
}

// Container and level data.

void VHOGGame::SetObjectContainer(const std::shared_ptr<VSceneNode>& node) {
  mContainer = VSprite::CastFrom(node);
}

VHOGGame::TablePtr VHOGGame::GetLevelData() const {
  // The script may have replaced or released the table, so callers get either a usable table or an
  // empty pointer.
  if (!mLevelData || !mLevelData->IsValid() || !mLevelData->IsTable()) return {};
  return mLevelData;
}

// Groups.

VHOGGame::GroupKey VHOGGame::KeyOf(const TString& name) {
  // The text goes beside the hash so that two names with the same hash can still be told apart.
  return {StringHash(name), std::string(name.CStr(), name.Length())};
}

VHOGGame::Group& VHOGGame::FindOrMakeGroup(const TString& name) {
  // An existing group comes back with its objects untouched; only a new one is given its name.
  const auto [it, made] = mGroups.try_emplace(KeyOf(name));
  if (made) it->second.name = name;
  return it->second;
}

VHOGGame::Group* VHOGGame::FindGroup(const TString& name) {
  // Unlike FindOrMakeGroup, a lookup adds nothing: an unknown name answers null.
  const auto it = mGroups.find(KeyOf(name));
  return it == mGroups.end() ? nullptr : &it->second;
}
