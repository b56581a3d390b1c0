#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/platform_event.h"
#include "framework/scene/effects/scene_effect.h"

class VEffectWaits;
class VLuaTable;
class VScript;
class VSceneNode;

// The declaration hook of an effect type: called while `parent` is being
// declared, with the declaration's table at position 1 of L and the type
// name on top; answers its Lua result count.
using EffectDeclarationHook = std::function<int(const std::shared_ptr<VSceneNode>& parent, lua_State* L)>;

// Where effect types get their declaration functions (SceneFade { ... }
// inside a node declaration): the scene controller, which defines a Lua
// global for the name whose closure runs the hook.
class IEffectDeclarations {
 public:
  virtual ~IEffectDeclarations() = default;
  virtual void DefineEffectDeclaration(const TString& name, EffectDeclarationHook hook) = 0;
};

// The Lua package "effect": the registry of effect types by name, effects
// made from description tables, and Lua threads waiting for effects to end.
// It holds every effect made since the last frame tick, so that an effect
// not attached yet lives until then; on the tick it resumes the threads
// waiting for effects that ended. It sits in the core object's event chain
// and never consumes an event. Main thread only.
class VEffectManager : public ILuaPackage, public IMessageHook {
 public:
  // Publishes the global "effect" on the main script's state, registers the
  // three effect types and the loadable package "transform". Effect tasks
  // go to `tasks`; `declarations` may be null (no declaration functions).
  VEffectManager(std::shared_ptr<VScript> mainScript, TTaskList& tasks, IEffectDeclarations* declarations);
  ~VEffectManager() override;

  // Registers (or replaces) a type and defines its declaration function.
  void RegisterEffectType(const TString& name, VSceneEffect::Factory factory);
  // A new effect of the type, described by `table` (which may be empty);
  // empty for an unknown type.
  std::shared_ptr<VSceneEffect> MakeEffect(const TString& name, const std::shared_ptr<VLuaTable>& table);
  // The frame tick's work; answers false for every event.
  bool HandleMessage(const TPlatformEvent& event);
  bool OnMessage(const TPlatformEvent& event) override { return HandleMessage(event); }

  // What effects made elsewhere need to report their end to this manager.
  VEffectContext GetContext() const { return {mTasks, mWaits}; }
  const std::shared_ptr<VEffectWaits>& GetWaits() const { return mWaits; }
  size_t NewEffectCount() const { return mNewEffects.size(); }

  // The Lua side (wrap_effect_manager.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  int CreateEffect(lua_State* L);
  // The declaration hook: the declaration's table at position 1, the type
  // name on top; the effect is attached to `parent`.
  int DeclareEffect(const std::shared_ptr<VSceneNode>& parent, lua_State* L);
  // Suspends the calling thread until the effect (or effect id) at
  // position 1 ends; `waits` empty means the manager is gone.
  static int WaitForEffect(lua_State* L, const std::shared_ptr<VEffectWaits>& waits);
  static int CancelWaiting(lua_State* L, const std::shared_ptr<VEffectWaits>& waits);
  // A declaration that runs after the manager was destroyed: a Lua error.
  static int DeclareWithoutManager(lua_State* L);

 private:
  std::shared_ptr<VScript> mMainScript;
  TTaskList& mTasks;
  IEffectDeclarations* mDeclarations;
  std::map<TString, VSceneEffect::Factory> mTypes;
  std::list<std::shared_ptr<VSceneEffect>> mNewEffects;
  std::shared_ptr<VEffectWaits> mWaits;
  // Declaration hooks outlive the manager in the controller: they reach it
  // through this slot, which goes with the manager.
  std::shared_ptr<VEffectManager*> mAlive;
};
