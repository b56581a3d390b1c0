// The level set-up of the hidden-object game: the level description, the
// level's scene under the container, and the choice of the objects to find,
// or their restoration from a save table.
#include <algorithm>
#include <climits>

#include "framework/core/binding/lua_table.h"
#include "framework/core/values/value_manager.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/sprites/sprite.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/hog_object.h"
#include "game/hidden_object/lua_value_glue.h"

namespace {

// Usage counts beyond this are read as this: no level has that many plays.
constexpr int32_t kMaxUsageCount = 1000000;

std::string NameOf(const VHOGObject& object) { return object.GetName(); }

// A handle's value as a string key, or empty.
bool StringKey(const std::shared_ptr<VLuaWrapper>& key, std::string& out) {
  if (!key || !key->IsString()) return false;
  const TString text = key->ToString();
  out.assign(text.CStr(), text.Length());
  return true;
}

int32_t UsageCount(const VLuaTable* usage, const std::string& name) {
  if (!usage) return 0;
  return std::clamp(LuaTableGetInt(*usage, name.c_str(), 0, 0), 0, kMaxUsageCount);
}

}  // namespace

void VHOGGame::InitLevel(const TablePtr& level) { mLevelData = level; }

VHOGGame::SceneResult VHOGGame::InitScene(const TablePtr& scene) {
  mRemaining.clear();
  mFound.clear();
  // Nothing of an earlier level may come back through its distractors or
  // its groups, also when the scripts did not shut the game down between.
  mDistractors.clear();
  mGroups.clear();
  if (!scene || !scene->IsValid() || !scene->IsTable()) return SceneResult::kNotATable;
  const std::shared_ptr<VSprite> container = mContainer.lock();
  if (!container) return SceneResult::kNoContainer;
  container->RemoveAllChildren();
  container->SetHitTestAlpha(0);
  container->SetHitTest(true, true);
  mController.RunTable(container, scene);
  return SceneResult::kBuilt;
}

VHOGGame::TablePtr VHOGGame::InitObjects(const TablePtr& save, const TablePtr& usage) {
  const TablePtr level = GetLevelData();
  if (!level) return {};
  mSaveTable = save && save->IsValid() && save->IsTable() ? save : VLuaTable::NewTable(MainState());
  const TablePtr usageTable = usage && usage->IsValid() && usage->IsTable() ? usage : TablePtr();
  const bool restoring = mSaveTable->HasField("objects");
  if (restoring) {
    RestoreLevel();
  } else {
    ChooseObjects(*level, usageTable);
  }
  FinishObjects();
  // (A restored level with nothing left to find was played to its end.)
  mDealtNothingToFind = !restoring && mRemaining.empty();
  return mSaveTable;
}

void VHOGGame::RestoreLevel() {
  // Groups take no part in a restore: their objects are candidates like any.
  for (auto& [key, group] : mGroups) {
    (void)key;
    mCandidates.insert(mCandidates.end(), group.objects.begin(), group.objects.end());
  }
  mSavedObjects = mSaveTable->GetTable("objects", false);
  if (!mSavedObjects) return;
  std::shared_ptr<VLuaWrapper> key;
  std::shared_ptr<VLuaWrapper> value;
  while (mSavedObjects->Next(&key, &value)) {
    std::string name;
    const auto entry = std::dynamic_pointer_cast<VLuaTable>(value);
    if (!StringKey(key, name) || !entry || !entry->IsTable()) continue;
    ObjectPtr object = TakeByName(mQuestCandidates, name);
    if (!object) object = TakeByName(mCandidates, name);
    if (!object) continue;
    object->SetObjectState(static_cast<HOGObjectState>(LuaTableGetIntAt(*entry, 1, 0)));
    object->SetListOrder(LuaTableGetIntAt(*entry, 2, 0));
    if (object->IsFindable()) {
      mRemaining.push_back(object);
    } else if (object->IsFound()) {
      mFound.push_back(object);
    } else {
      mDistractors.push_back(object);
    }
    object->SetVisible(!object->IsFound());
  }
}

void VHOGGame::WriteSavedEntry(const VHOGObject& object, HOGObjectState state) const {
  if (!mSavedObjects) return;
  const TablePtr entry = VLuaTable::NewTable(mSavedObjects->GetState());
  entry->SetNumberAt(1, HOGStateBits(state));
  entry->SetNumberAt(2, static_cast<double>(mRemaining.size()));
  mSavedObjects->SetTable(NameOf(object).c_str(), entry);
}

void VHOGGame::ChooseObjects(const VLuaTable& level, const TablePtr& usage) {
  mSavedObjects = mSaveTable->GetTable("objects", true);

  // Quest objects, in the order the level names them.
  if (const TablePtr quest = level.GetTable("quest", false)) {
    std::shared_ptr<VLuaWrapper> key;
    std::shared_ptr<VLuaWrapper> value;
    while (quest->Next(&key, &value)) {
      if (!value || !(value->IsString() || value->IsNumber())) continue;
      const TString text = value->ToString();
      const ObjectPtr object =
          TakeByName(mQuestCandidates, std::string(text.CStr(), text.Length()));
      if (!object) continue;
      object->SetObjectState(HOGObjectState::kQuest);
      mRemaining.push_back(object);
      WriteSavedEntry(*object, HOGObjectState::kQuest);
    }
  }

  // Groups: the counted number of each named group is hidden, the rest of
  // it leaves the play.
  if (const TablePtr groups = level.GetTable("groups", false)) {
    std::shared_ptr<VLuaWrapper> key;
    std::shared_ptr<VLuaWrapper> value;
    while (groups->Next(&key, &value)) {
      if (!key || !key->IsString() || !value || !value->IsNumber()) continue;
      Group* group = FindGroup(key->ToString());
      if (!group) continue;
      const double wanted = value->ToNumber();
      const int64_t count = wanted >= static_cast<double>(INT_MAX) ? INT_MAX
                            : wanted <= 0.0 || wanted != wanted    ? 0
                                                                   : static_cast<int64_t>(wanted);
      ShuffleObjects(group->objects);
      for (size_t i = 0; i < group->objects.size(); ++i) {
        const ObjectPtr& object = group->objects[i];
        if (static_cast<int64_t>(i) < count) {
          mRemaining.push_back(object);
          object->SetObjectState(HOGObjectState::kHidden);
          WriteSavedEntry(*object, HOGObjectState::kHidden);
        } else {
          object->SetObjectState(HOGObjectState::kNormal);
          object->SetVisible(false);
        }
      }
      group->used = true;
    }
  }
  for (auto& [groupKey, group] : mGroups) {
    (void)groupKey;
    if (!group.used)
      mCandidates.insert(mCandidates.end(), group.objects.begin(), group.objects.end());
  }

  ShuffleObjects(mCandidates);
  const int32_t hide = LuaTableGetInt(level, "num_hidden", 0);
  const int32_t distractors = LuaTableGetInt(level, "num_distractors", 0);
  if (static_cast<int64_t>(hide) + distractors > 0) PickFromPool(hide, distractors, usage);
  mSaveTable->SetNumber("num_hidden", static_cast<double>(mRemaining.size()));
}

void VHOGGame::PickFromPool(int32_t hide, int32_t distractors, const TablePtr& usage) {
  // The cursor walks the shuffled pool again and again; in pass p an object
  // hidden in more than p earlier plays is passed over.
  size_t cursor = 0;
  int32_t pass = 0;
  // The smallest usage count passed over in the current pass: when a whole
  // pass hides nothing, the passes that could not hide anything either are
  // skipped, so large counts cost no time.
  int32_t nextPass = INT_MAX;
  bool chosenThisPass = false;
  while ((hide > 0 || distractors > 0) && !mCandidates.empty()) {
    if (cursor >= mCandidates.size()) {
      cursor = 0;
      pass = !chosenThisPass && nextPass != INT_MAX ? std::max(pass + 1, nextPass) : pass + 1;
      nextPass = INT_MAX;
      chosenThisPass = false;
    }
    const ObjectPtr object = mCandidates[cursor];
    const bool hideCandidate = hide > 0 && object->GetObjectGroup().IsEmpty();
    HOGObjectState state = HOGObjectState::kDistractor;
    if (hideCandidate) {
      const int32_t count = UsageCount(usage.get(), NameOf(*object));
      if (count > pass) {
        nextPass = std::min(nextPass, count);
        ++cursor;
        continue;
      }
      state = HOGObjectState::kHidden;
      object->SetObjectState(state);
      mRemaining.push_back(object);
      --hide;
      if (usage) usage->SetNumber(NameOf(*object).c_str(), count + 1);
    } else {
      object->SetObjectState(state);
      mDistractors.push_back(object);
    }
    WriteSavedEntry(*object, state);
    mCandidates.erase(mCandidates.begin() + static_cast<std::ptrdiff_t>(cursor));
    chosenThisPass = true;
  }
}

void VHOGGame::FinishObjects() {
  if (AllHiddenCheat()) {
    mRemaining.insert(mRemaining.end(), mCandidates.begin(), mCandidates.end());
    for (const ObjectPtr& object : mDistractors) {
      object->SetObjectState(HOGObjectState::kHidden);
      mRemaining.push_back(object);
    }
    mDistractors.clear();
  } else {
    for (const ObjectPtr& object : mCandidates) {
      object->SetObjectState(HOGObjectState::kNormal);
      object->SetVisible(false);
    }
  }
  for (const ObjectPtr& object : mQuestCandidates) {
    object->SetObjectState(HOGObjectState::kNormal);
    object->SetVisible(false);
  }
  mCandidates.clear();
  mQuestCandidates.clear();
}

bool VHOGGame::AllHiddenCheat() const {
  return mValues != nullptr && mValues->GetBool(TString(kAllHiddenCheat), false);
}

VHOGGame::ObjectPtr VHOGGame::TakeByName(ObjectList& list, const std::string& name) {
  const auto it = std::find_if(list.begin(), list.end(), [&name](const ObjectPtr& object) {
    return object->GetName() == name;
  });
  if (it == list.end()) return {};
  ObjectPtr object = *it;
  list.erase(it);
  return object;
}
