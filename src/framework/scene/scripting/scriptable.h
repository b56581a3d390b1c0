#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/platform/log/content_error.h"
#include "core/platform/text/string.h"
#include "lua/lua.h"

class ILuaMappable;
class VLuaMethodTable;
class VLuaTable;
class VLuaWrapper;
class VSceneNode;
class VScript;

// A scene node's own Lua script: a root script with a Lua state of its own,
// apart from the main state, in which named coroutine threads run global
// functions of that script. The thread named "__playthread" carries the
// node's animation or behaviour and tells the node when it ends. The node's
// description can run a script asset in it ("include") and start the play
// thread ("play"); scripts start, stop, find and kill threads through the
// node's Lua methods (wrap_scriptable.cpp).
//
// The script lives as long as the node. Its functions that reach the node
// are bound to the node's Lua identity, so a thread that outlives the node
// (or a value kept from it) can never reach a dead node; destroying the node
// kills its threads. An error inside one of the node's threads is named
// once at its file and line, as every script error is.
class IScriptable {
 public:
  static constexpr const char* kPlayThread = "__playthread";
  static constexpr const char* kPlayFunction = "__playfunc";

  // `owner` is the node that carries the script: its scene context supplies
  // the task list and assets, its clock times the threads.
  explicit IScriptable(VSceneNode& owner) : mOwner(owner) {}
  virtual ~IScriptable();
  IScriptable(const IScriptable&) = delete;
  IScriptable& operator=(const IScriptable&) = delete;

  // "include" and "play" of a description.
  virtual void ReadScriptDescription(const VLuaTable& description);
  // The script, made with NewScript when missing; empty when the node has
  // no task list to run a script on.
  virtual std::shared_ptr<VScript> GetScript();
  // Replaces the script by a fresh one (all threads of the old one die).
  virtual void NewScript();
  // Starts `function` as a coroutine under `threadName` (an empty name
  // records nothing), with the top `argumentCount` values of the script's
  // state as its arguments. Empty when the start failed.
  virtual std::shared_ptr<VScript> StartThread(const TString& function, int32_t argumentCount,
                                               const TString& threadName);
  // Argument pushers for callers outside Lua: false (nothing pushed)
  // without a script.
  virtual bool PushMappable(ILuaMappable* object);
  virtual bool PushWrapper(const std::shared_ptr<VLuaWrapper>& value);
  virtual bool PushBool(bool value);
  virtual bool PushNumber(double value);
  virtual bool PushString(const TString& value);
  virtual void KillThread(const TString& name);
  virtual void KillAllThreads();
  virtual std::shared_ptr<VScript> GetThread(const TString& name);
  virtual void OnThreadComplete(const TString& function, const TString& threadName);
  virtual void StartPlayThread(const TString& function, int32_t argumentCount);
  virtual void StopPlayThread() { KillThread(kPlayThread); }
  // The play thread's function returned; derived classes react.
  virtual void OnPlayComplete(const TString& function) { (void)function; }
  virtual bool IsPlaying();

  bool HasScript() const { return mScript != nullptr; }
  // The script when it exists (never made here).
  const std::shared_ptr<VScript>& GetExistingScript() const { return mScript; }
  // Whether a thread is recorded under the name.
  bool HasThread(const TString& name) const;
  const TString& GetInclude() const { return mInclude; }
  // The clock of the node's threads; the owner calls it when its own changes.
  void SetScriptClock(class TClock* clock);

  // Adds "DoThread", "Play", "Stop", "IsPlaying", "GetThread", "KillThread"
  // and "KillAllThreads" to the owner's method table.
  void RegisterScriptLuaMethods(VLuaMethodTable& methods);

 protected:
  VSceneNode& ScriptOwner() const { return mOwner; }
  // Whether the node makes its script only when something asks for one
  // (a tile back, which the board alone sets the frame of): "Play" then
  // makes it, as "DoThread" always does. Otherwise "Play" without a script
  // does nothing.
  virtual bool MakesScriptWhenAsked() const { return false; }
  // Sets the script's global "GetSelf", bound to the node, which answers
  // the node's Lua object.
  void DefineGetSelf();
  // A script the node runs did not compile (or its include could not be
  // read), and was named where it was compiled (read): a function the
  // node's script lacks from then on (the script would have defined it) is
  // not named again in other words. Until the script is made anew.
  void NoteScriptDidNotCompile() { mScriptDidNotCompile = true; }
  // The file a function of the node's script is looked for in, which names
  // a function the script lacks: the node's include.
  virtual TString ScriptFileName() const { return mInclude; }
  // The text of the script function "Self": the node's Lua object, fetched
  // once through "GetSelf" and kept in the global "_self".
  static TString SelfFunctionChunk();

 private:
  // Lua "DoThread", "Play" and "Stop" on the caller's state.
  int LuaDoThread(lua_State* L);
  int LuaPlay(lua_State* L);
  int LuaStop(lua_State* L);
  // "__thread_complete" inside the finishing coroutine L.
  void ThreadComplete(lua_State* L, const TString& function, const TString& threadName, bool ok);
  // Pushes "__do_thread", the function and the thread name onto a new
  // coroutine recorded under the name, replacing a thread of that name.
  std::shared_ptr<VScript> PrepareThread(const TString& function, const TString& threadName);
  // Runs a prepared coroutine to its first yield; on failure logs it,
  // destroys it and forgets its name. A function the script does not
  // define is named at `caller` (the place of the script that asked for the
  // thread, when known) or else at the node's include.
  bool LaunchThread(const std::shared_ptr<VScript>& thread, int32_t argumentCount, const TString& function,
                    const TString& threadName, const ContentError& caller = {});
  // Whether the script state C has a global function of that name (read as
  // Lua code reads it).
  static bool ScriptDefines(lua_State* C, const TString& function);
  // Loads the script asset and runs it in the script; false when it did not load.
  bool RunInclude(const TString& name);
  bool IsPlayThreadState(lua_State* L) const;
  void ForgetThread(const TString& name, lua_State* state);

  VSceneNode& mOwner;
  std::shared_ptr<VScript> mScript;
  // Set while the node is without a script because memory ran out as the
  // last one was made: a thread asked of it then fails for want of memory,
  // not for a script never made.
  bool mScriptLackedMemory = false;
  bool mScriptDidNotCompile = false;
  std::map<std::string, lua_State*> mThreads;
  TString mInclude;
};
