#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/core/events/updateable.h"
#include "framework/core/values/app_state.h"
#include "game/hidden_object/hog_object_state.h"

class IMainSceneManager;
class VHOGObject;
class VLuaTable;
class VSceneController;
class VSceneNode;
class VSprite;
class VScript;
class VValueManager;

// How GetObjects orders what it collects.
enum class HOGSortOption : int32_t {
  kNone = 0,     // as collected
  kSorted = 1,   // by object identity: the same order for the same objects
  kShuffle = 2,  // shuffled with the game's generator
};

// What the hidden-object game needs of the framework.
struct VHOGGameServices {
  // The main script's state receives the package; the scene controller
  // builds levels and knows the node type.
  IMainSceneManager& scenes;
  VSceneController& controller;
  TTaskList& tasks;
  // The application state tells the game when the player changes; may be
  // empty.
  std::shared_ptr<RState> state;
  // The value store: the cheat value, and the definitions run again for a
  // new player; may be null.
  VValueManager* values = nullptr;
};

// The controller of the hidden-object game, published to Lua as the package
// "hoggame". Scripts give it a container node and a level description, have
// it build the level's scene and choose what is to be found, then start it;
// it decides whether a click on an object is a find or a misclick, keeps the
// level's save table current and fires "OnObjectFound", "OnMisclick",
// "OnAllObjectsFound" and "OnSaveHOG" to the callback tables scripts register
// on it. Everything visible or audible about a find, and all saving to disk,
// is the scripts' business. While it lives it is the game that "HOGObject"
// nodes report to (Current). Main thread only.
class VHOGGame : public ILuaPackage,
                 public IUpdateable,
                 public ILuaEventDispatcher,
                 public IStateMonitor {
 public:
  using ObjectPtr = std::shared_ptr<VHOGObject>;
  using ObjectList = std::vector<ObjectPtr>;
  using TablePtr = std::shared_ptr<VLuaTable>;

  // The value definitions run again when the player changes.
  static constexpr const char* kValueDefinitions = "scripts/game/values.lua";
  // The value that makes every candidate of a level something to find.
  static constexpr const char* kAllHiddenCheat = "qev.cheats.all_hidden";

  // Publishes "hoggame" on the main state and registers the node type
  // "HOGObject" with the controller; becomes the current game.
  explicit VHOGGame(const VHOGGameServices& services);
  ~VHOGGame() override;
  VHOGGame(const VHOGGame&) = delete;
  VHOGGame& operator=(const VHOGGame&) = delete;

  // The live game that object nodes report to; null when there is none.
  static VHOGGame* Current();

  // An object joined a scene: sorted by its state and group into the quest
  // candidates, a group's objects or the candidate pool (ordinary objects
  // take no part).
  void AddObject(const ObjectPtr& object);
  // A click on an object (empty: a click on nothing): a find or a misclick,
  // and nothing at all while stopped or paused.
  void OnObjectClicked(const ObjectPtr& object);

  // Level set-up (hog_level_setup.cpp), in the order scripts call them.
  // Stores the level description.
  void InitLevel(const TablePtr& level);
  enum class SceneResult { kBuilt, kNotATable, kNoContainer };
  // Empties the remaining and found lists, then builds the table's
  // declarations under the container, emptied first.
  SceneResult InitScene(const TablePtr& scene);
  // Chooses the level's objects, or restores them from a save table that
  // holds "objects". `save` may be empty (a new table is made); `usage`
  // may be empty. Answers the save table; empty (nothing done) without
  // valid level data.
  TablePtr InitObjects(const TablePtr& save, const TablePtr& usage);
  // Whether the last InitObjects dealt a new level with nothing in it to
  // find (the level table names no quest object, counts no group of the
  // scene and hides none of the pool): the player could never finish it.
  bool DealtNothingToFind() const { return mDealtNothingToFind; }

  // The container the level is built under (a sprite node), while alive.
  void SetObjectContainer(const std::shared_ptr<VSceneNode>& node);
  std::shared_ptr<VSprite> GetObjectContainer() const { return mContainer.lock(); }
  // The level description while it is a valid table; else empty.
  TablePtr GetLevelData() const;
  const TablePtr& GetSaveTable() const { return mSaveTable; }

  // The remaining list (for either of hidden and quest), the found list and
  // the distractor list, in that order, as the mask selects, then sorted
  // or shuffled.
  ObjectList GetObjects(int32_t stateMask, HOGSortOption sort) const;
  const ObjectList& GetRemaining() const { return mRemaining; }
  const ObjectList& GetFound() const { return mFound; }
  const ObjectList& GetDistractors() const { return mDistractors; }

  bool IsPaused() const { return mPauseCount > 0; }
  bool IsReady() const { return mStarted; }
  // Pauses nest: each true needs a false.
  void SetPaused(bool paused);
  void Start() { mStarted = true; }
  // Forgets the level: callback tables, container, tables, every list and
  // group; stops. The nodes themselves are left alone.
  void Shutdown();
  // Asks the scripts to save ("OnSaveHOG").
  void Save();

  // Shuffles the objects with the game's generator.
  static void ShuffleObjects(ObjectList& objects);

  // "allfound" fires "OnAllObjectsFound"; other names do nothing.
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;
  // A new player: the value store is cleared and defined again.
  void OnCurrentUserChanged(TString newName, TString previousName) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  struct Group {
    TString name;
    bool used = false;
    ObjectList objects;
  };
  // Groups in the order of their name's hash; two names of one hash stay
  // two groups.
  using GroupKey = std::pair<uint32_t, std::string>;

  static GroupKey KeyOf(const TString& name);
  Group& FindOrMakeGroup(const TString& name);
  Group* FindGroup(const TString& name);
  // Writes {state, remaining count} under the object's name in the saved
  // objects table.
  void WriteSavedEntry(const VHOGObject& object, HOGObjectState state) const;
  void RestoreLevel();
  void ChooseObjects(const VLuaTable& level, const TablePtr& usage);
  void PickFromPool(int32_t hide, int32_t distractors, const TablePtr& usage);
  void FinishObjects();
  bool AllHiddenCheat() const;
  // Takes the first object of the node name out of the list.
  static ObjectPtr TakeByName(ObjectList& list, const std::string& name);
  lua_State* MainState() const;

  std::weak_ptr<VScript> mMainScript;
  VSceneController& mController;
  VValueManager* mValues;
  std::weak_ptr<VSprite> mContainer;
  TablePtr mLevelData;
  TablePtr mSaveTable;
  TablePtr mSavedObjects;
  ObjectList mCandidates;
  ObjectList mQuestCandidates;
  ObjectList mRemaining;
  ObjectList mFound;
  ObjectList mDistractors;
  std::map<GroupKey, Group> mGroups;
  bool mStarted = false;
  int32_t mPauseCount = 0;
  bool mDealtNothingToFind = false;
};
