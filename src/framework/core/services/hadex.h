#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "core/platform/tasks/anim_task.h"
#include "framework/core/binding/hashed_name_table.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/framework_platform.h"

class VLuaFunction;
class VValueManager;
class RState;
class RPauseManager;
class RPureFunc;
class VAssetManager;
class VConsoleManager;
class IAssetLoaders;

class Hadex;

// Makers of the framework singletons whose code lives above the core, in
// their creation order (the sound manager, the zone controller, the scene
// editor): the core calls each after its own singletons and destroys what it
// made in reverse order, right after the application state. A maker answers
// the singleton's owner; an empty maker leaves its singleton absent.
struct HadexSingletonMakers {
  std::function<std::unique_ptr<ILuaPackage>(Hadex&)> sound;
  std::function<std::shared_ptr<void>(Hadex&)> zones;
  std::function<std::shared_ptr<void>(Hadex&)> editor;
};

// The members of the core object's fixed chain, in the order they are
// offered events.
#define HADEX_CHAIN_MEMBERS(X) \
  X(PauseManager)              \
  X(ConsoleManager)            \
  X(EffectManager)             \
  X(SceneController)           \
  X(State)                     \
  X(PureFunc)                  \
  X(AssetManager)              \
  X(SceneEditor)

enum class HadexChainMember {
#define HADEX_CHAIN_ENUM(name) k##name,
  HADEX_CHAIN_MEMBERS(HADEX_CHAIN_ENUM)
#undef HADEX_CHAIN_ENUM
      kCount
};

// The framework's core object, published to Lua as the package "hadex". It
// takes the main Lua state from the scene manager and publishes on it the
// utility globals, "eventhook", "package", itself, "platform" and the
// factories of the lazily loaded packages; it offers every platform event to
// input handlers of priority 1000 and above, the fixed chain, handlers of
// priority 999 to 0, the scene manager and handlers of negative priority,
// and fires mouse and key events to the Lua callback tables registered on it.
// It owns the Lua timers. Main thread only.
class Hadex : public ILuaPackage, public ILuaEventDispatcher {
 public:
  class HadexTimer;

  // `strings` may be null until the string table exists: the window title
  // and the "localizer" package then stay absent.
  Hadex(IFrameworkPlatform& platform, IMainSceneManager& sceneManager, IStringTable* strings,
        HadexSingletonMakers makers = {});
  ~Hadex() override;

  // Dispatches one event of the main loop.
  void HandleMessage(const TPlatformEvent& event);

  // Places a member of the fixed chain (null: the slot is skipped).
  void SetChainMember(HadexChainMember member, IMessageHook* hook);
  // Input handlers by priority; within a priority in the order added.
  void AddInputHandler(int32_t priority, IMessageHook* handler);
  void RemoveInputHandler(IMessageHook* handler);

  // The framework settings table (text values, "" when absent).
  static void SetConfig(TString key, TString value);
  static TString GetConfig(TString key);
  static bool IsEnabled(TString key);

  void SetCursor(TString name, VPoint hotSpot, bool remember);
  void RestoreCursor();
  void SetPauseScript(TString name);
  VPoint GetMousePosition() { return mMouse; }
  void FakeMouseMove() { mFakeMovePending = true; }
  void ToggleHadexHUD() {}

  // Timers.
  int StartTimer(lua_State* L);
  int EndTimer(lua_State* L);
  int GetTimer(lua_State* L);
  void KillAllTimers();
  HadexTimer* FindTimer(uint32_t id) const;
  size_t GetTimerCount() const { return mTimers.size(); }

  lua_State* GetMainState() const { return mMainState; }
  // The framework singletons (null when absent).
  VValueManager* GetValueManager() const { return mValueManager.get(); }
  const std::shared_ptr<RState>& GetState() const { return mState; }
  RPauseManager* GetPauseManager() const { return mPauseManager.get(); }
  VConsoleManager* GetConsoleManager() const { return mConsoleManager.get(); }
  VAssetManager* GetAssetManager() const { return mAssetManager.get(); }
  // Installs the engine loaders the asset manager goes through (null: the
  // core's own, which load compiled scripts only). They must outlive the core.
  void SetAssetLoaders(IAssetLoaders* loaders);
  RPureFunc* GetPureFunc() const { return mPureFunc.get(); }
  // The framework sound manager (the "sound" package), or null.
  ILuaPackage* GetSoundManager() const { return mSoundManager.get(); }
  // Destroys the sound manager and makes a new one with its maker.
  void CreateSoundManager();
  // Makes the singletons above the core with their makers, in order.
  void CreateUpperSingletons();
  IFrameworkPlatform& GetPlatform() const { return mPlatform; }

  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  void DispatchInputToLua(const TPlatformEvent& event);
  // Offers the event to the input handlers whose priority lies in
  // [low, high]; true when one consumed it.
  bool OfferToInputHandlers(const TPlatformEvent& event, int64_t low, int64_t high);
  // Ends a timer taken out of the map: deleted now, or, while the task list
  // runs (the timer may be the one calling), by the task list on its next
  // wake, which is made due at once.
  void DisposeTimer(HadexTimer* timer);

  IFrameworkPlatform& mPlatform;
  IMainSceneManager& mSceneManager;
  IStringTable* mStrings;
  lua_State* mMainState = nullptr;
  std::shared_ptr<VScript> mMainScript;
  std::array<IMessageHook*, static_cast<size_t>(HadexChainMember::kCount)> mChain{};
  std::map<int32_t, std::list<IMessageHook*>, std::greater<>> mInputHandlers;
  bool mHasCursor = false;
  TString mCursorName;
  VPoint mCursorHotSpot;
  VPoint mMouse;
  bool mFakeMovePending = false;
  std::map<uint32_t, HadexTimer*> mTimers;
  std::unique_ptr<IAssetLoaders> mOwnAssetLoaders;
  // Made before the value store, its command handler, and gone after it.
  std::unique_ptr<VConsoleManager> mConsoleManager;
  std::unique_ptr<VValueManager> mValueManager;
  std::unique_ptr<VAssetManager> mAssetManager;
  std::unique_ptr<RPauseManager> mPauseManager;
  std::unique_ptr<RPureFunc> mPureFunc;
  std::shared_ptr<RState> mState;
  HadexSingletonMakers mMakers;
  std::unique_ptr<ILuaPackage> mSoundManager;
  // The zone controller and the scene editor, made above the core.
  std::shared_ptr<void> mZoneController;
  std::shared_ptr<void> mSceneEditor;
};

// A Lua timer: a timed task on the platform time that calls its function
// with (id, ms since the previous call, ms since the start, call count) and
// keeps running while the function answers true.
class Hadex::HadexTimer : public TAnimTask, public ILuaMappable {
 public:
  HadexTimer(Hadex& owner, std::shared_ptr<VLuaFunction> function);
  ~HadexTimer() override;

  bool Animate() override;
  uint32_t GetId() const { return mId; }
  // Ends the timer without deleting it: its next wake, due at once, ends it.
  void End();
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  bool Fire();

  Hadex& mOwner;
  uint32_t mId;
  uint32_t mStartTime;
  uint32_t mLastFireTime;
  std::shared_ptr<VLuaFunction> mFunction;
  uint32_t mFireCount = 0;
  bool mEnded = false;
};
