// The Lua methods of a node's own script: "DoThread", "Play", "Stop",
// "IsPlaying", "GetThread", "KillThread" and "KillAllThreads".
#include <new>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/script.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/scripting/scriptable.h"
#include "lua/lauxlib.h"

namespace {

// For the script reference. The node's own script is a Lua state of its
// own (its description's "include" loads into it), apart from the game's.
constexpr VLuaDoc kScriptableDocs[] = {
    {"DoThread", "(thread: string, function: string, ...: value) -> boolean",
     "Starts the named global function of the node's script as a thread of that name (ending one "
     "of "
     "the same name) with the other arguments; false when its first run failed. An error before "
     "the "
     "node has a script."},
    {"Play", "(function: string, ...: value) -> nothing",
     "Starts the named function of the node's script as its play thread (the one \"play\" starts), "
     "ending the one before."},
    {"Stop", "() -> nothing", "Ends the play thread."},
    {"IsPlaying", "() -> boolean", "Whether the play thread is running."},
    {"GetThread", "(thread: string) -> thread or nil",
     "The node's thread of that name while it runs or waits; nil once its function returned. One "
     "that failed or called Die is answered, ended (CoroutineActive false), until KillThread or "
     "another thread takes the name."},
    {"KillThread", "(thread: string) -> nothing", "Ends the node's thread of that name."},
    {"KillAllThreads", "() -> nothing", "Ends every thread of the node's script."},
};

}  // namespace

void IScriptable::RegisterScriptLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kScriptableDocs);
  methods.AddRaw("DoThread", [this](lua_State* L) { return LuaDoThread(L); });
  methods.AddRaw("Play", [this](lua_State* L) { return LuaPlay(L); });
  methods.AddRaw("Stop", [this](lua_State* L) { return LuaStop(L); });
  methods.AddRaw("IsPlaying", [this](lua_State* L) {
    lua_pushboolean(L, IsPlaying());
    return 1;
  });
  methods.AddRaw("GetThread", [this](lua_State* L) {
    const std::shared_ptr<VScript> thread = GetThread(lua_binding::ReadText(L, 1));
    if (!thread) {
      lua_pushnil(L);
      return 1;
    }
    return thread->PushSelf(L);
  });
  methods.AddRaw("KillThread", [this](lua_State* L) {
    KillThread(lua_binding::ReadText(L, 1));
    return 0;
  });
  methods.AddRaw("KillAllThreads", [this](lua_State*) {
    KillAllThreads();
    return 0;
  });
}

int IScriptable::LuaDoThread(lua_State* L) {
  // The language's memory error, as the making of the script met it.
  if (!mScript && mScriptLackedMemory) throw std::bad_alloc();
  if (!mScript) return luaL_error(L, "DoThread called when no script was yet created. 'NewScript' must be called first.");
  if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TSTRING)
    return lua_binding::ArgError(L, 1, "bad argument to DoThread. Expected 'string, string, ...'");
  const TString threadName = lua_binding::ReadText(L, 1);
  const TString function = lua_binding::ReadText(L, 2);
  const std::shared_ptr<VScript> thread = PrepareThread(function, threadName);
  if (!thread) {
    lua_pushboolean(L, false);
    return 1;
  }
  lua_State* C = thread->GetState();
  int count = lua_gettop(L) - 2;
  if (LuaSameOwner(L, mScript->GetState())) {
    lua_xmove(L, C, count);
  } else {
    // Values that cannot cross between the worlds are left out, so the
    // function receives those that did, in order.
    const LuaCopyPurpose purpose(
        TString::Format("DoThread(\"%s\", \"%s\") to the script of node \"%s\"", threadName.CStr(),
                        function.CStr(), ScriptOwner().GetName().c_str()));
    count = LuaCopyArgs(L, C, 3);
  }
  // The caller's place, where a function the script lacks is named.
  ContentError caller;
  lua_Debug where;
  if (lua_getstack(L, 1, &where) != 0 && lua_getinfo(L, "Sl", &where) != 0 && where.currentline > 0)
    caller = ContentError{ScriptFileOfChunk(where.short_src), where.currentline, 0, TString()};
  lua_pushboolean(L, LaunchThread(thread, count, function, threadName, caller));
  return 1;
}

int IScriptable::LuaPlay(lua_State* L) {
  // A node that makes its script only when asked for one makes it here.
  if (!mScript && MakesScriptWhenAsked()) GetScript();
  if (!mScript) return 0;
  if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
    return lua_binding::ArgError(L, 1, "expected string");
  const bool fromPlayThread = IsPlayThreadState(L);
  lua_State* S = mScript->GetState();
  const TString function = lua_binding::ReadText(L, 1);
  const LuaCopyPurpose purpose(TString::Format("Play(\"%s\") of node \"%s\"", function.CStr(),
                                               ScriptOwner().GetName().c_str()));
  const int count = L == S ? lua_gettop(L) - 1 : LuaCopyArgs(L, S, 2);
  StartPlayThread(function, count);
  // The old play thread is gone; its caller must not run on.
  if (fromPlayThread) return lua_yield(L, 0);
  return 0;
}

int IScriptable::LuaStop(lua_State* L) {
  if (!mScript) return 0;
  const bool fromPlayThread = IsPlayThreadState(L);
  StopPlayThread();
  if (fromPlayThread) return lua_yield(L, 0);
  return 0;
}
