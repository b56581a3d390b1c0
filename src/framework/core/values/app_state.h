#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/platform/prefs/prefs.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/framework_platform.h"
#include "framework/core/values/state_block.h"

class RState;

// An observer of the players: told when users are created, deleted, renamed
// or switched. It registers with the state it is given for its lifetime.
class IStateMonitor {
 public:
  explicit IStateMonitor(const std::shared_ptr<RState>& state);
  virtual ~IStateMonitor();
  IStateMonitor(const IStateMonitor&) = delete;
  IStateMonitor& operator=(const IStateMonitor&) = delete;

  virtual void OnCurrentUserChanged(TString newName, TString previousName) { (void)newName, (void)previousName; }
  virtual void OnUserCreated(TString name) { (void)name; }
  virtual void OnUserDeleted(TString name) { (void)name; }
  virtual void OnUserRenamed(TString newName, TString previousName) { (void)newName, (void)previousName; }

 private:
  std::weak_ptr<RState> mState;
};

// The application state, the Lua package "state": owns the preferences store
// ("user:prefs.dat") and keeps in it, as typed blocks, the current user, the
// game mode and language (global) and each user's name, full-screen flag,
// sound levels and mute flag, besides the blocks of saved game values. It
// applies the stored display mode, volumes and language, and tells monitors
// about the users. A user is a slot of the store; users are numbered from 0.
// Main thread only.
class RState final : public ILuaPackage, public IMessageHook, public std::enable_shared_from_this<RState> {
 public:
  static constexpr int32_t kScreenWidth = 800;
  static constexpr int32_t kScreenHeight = 600;

  // Opens the store (its file is read), publishes "state" on `mainState`
  // and restores the blocks. The display, sound and language set-up runs
  // only while `setUpDone` is false, which it then becomes: the owner keeps
  // the flag for the whole process. `platform` and `scenes` may be null.
  static std::shared_ptr<RState> Create(IFrameworkPlatform* platform, IMainSceneManager* scenes,
                                        lua_State* mainState, bool& setUpDone);
  ~RState() override;

  TPrefs* GetPrefs() const { return mPrefs.get(); }

  // Blocks.
  void AddBlock(const std::shared_ptr<RBlock>& block);
  void RemoveBlock(const std::shared_ptr<RBlock>& block);
  std::shared_ptr<RBlock> FindBlock(const TString& name) const;
  std::shared_ptr<RIntBlock> GetIntBlock(const TString& name) const;
  std::shared_ptr<RBoolBlock> GetBoolBlock(const TString& name) const;
  std::shared_ptr<RStringBlock> GetStringBlock(const TString& name) const;
  int32_t GetInt(const TString& name, int32_t defaultValue) const;
  bool GetBool(const TString& name, bool defaultValue) const;
  TString GetString(const TString& name, const TString& defaultValue) const;
  bool SetInt(const TString& name, int32_t value, bool save);
  bool SetBool(const TString& name, bool value, bool save);
  bool SetString(const TString& name, const TString& value, bool save);
  void ResetAll(bool save);
  void SaveAll();
  void LoadAll();
  size_t GetBlockCount() const { return mBlocks.size(); }

  // Users.
  int32_t GetNumUsers() const;
  TString GetUserName(int32_t index) const;
  void SetUserName(const TString& name, int32_t index);
  bool IsNameInUse(const TString& name) const;
  int32_t GetCurrentUser() const;
  TString GetCurrentUserName() const;
  void SetCurrentUser(int32_t index);
  void SetCurrentUserName(const TString& name);
  void CreateNewUser(const TString& name);
  void DeleteUser(int32_t index);

  // Display, sound and language.
  void ApplyDisplayMode();
  bool IsFullScreen() const;
  void UpdateFullScreen();
  bool ToggleFullScreen();
  void InitializeSound();
  void InitializeLanguage();
  TString GetLanguage() const;
  void SetLanguage(const TString& code, bool resetLabels);
  // The two-letter folders under "strings" that hold a "strings.xml".
  static std::vector<TString> GetAvailableLanguages();

  void AddMonitor(IStateMonitor* monitor) { mMonitors.insert(monitor); }
  void RemoveMonitor(IStateMonitor* monitor) { mMonitors.erase(monitor); }

  // Records the platform's mode after the display came back; never consumes.
  bool OnMessage(const TPlatformEvent& event) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  struct PrivateTag {};

 public:
  RState(PrivateTag, IFrameworkPlatform* platform, IMainSceneManager* scenes, lua_State* mainState);

 private:
  // Makes the application blocks afresh and loads them; the first time in
  // the process also applies display, sound and language.
  void Restore(bool& setUpDone);
  void MakeAndLoadBlocks();
  // Makes the first player current, or none when there is none, where the
  // loaded current player is not among the players (a damaged file that
  // lost the last ones): a save would otherwise write a player without a
  // name past the list. Said once.
  void KeepCurrentUserAmongTheUsers();
  // Leaves out the player the damage to a loaded file cut short before its
  // name (a save would write a player without a name), said once; the
  // current player then gives way as above.
  void LeaveOutAPlayerWhoseNameTheDamageTook();
  template <typename Notify>
  void TellMonitors(Notify notify);

  IFrameworkPlatform* mPlatform;
  IMainSceneManager* mScenes;
  lua_State* mMainState;
  std::vector<std::shared_ptr<RBlock>> mBlocks;
  std::unique_ptr<TPrefs> mPrefs;
  std::set<IStateMonitor*> mMonitors;
  bool mSetUpDone = true;  // user switches never run the set-up
  bool mSaidNoSuchUser = false;    // a name for a player past the list was refused and said
  bool mSaidTooManyUsers = false;  // a player past the most the preferences keep was refused
};
