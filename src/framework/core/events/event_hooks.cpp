/*
 * Connects scripts through two lookups held in one process-wide registry: event names lead to
 * handler names, group names lead to tables. An event dispatch resolves each handler's name in the
 * state that owns it at the moment of the call, while a group dispatch calls a field of each
 * member table. Handlers may change the registry during a walk: event removals wait in queues
 * until the dispatch depth is back at zero, whereas the group walk searches for its place again
 * after each member. A collectable sentinel in the owner state clears that state's hooks.
 */
#include "framework/core/events/event_hooks.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/string_hash.h"
#include "lua/lauxlib.h"

namespace {

using HandlerNames = std::map<uint32_t, TString>;
using HookStates = std::map<lua_State*, HandlerNames>;

// Hooks nest event hash, owner state and handler-name hash, so registering the same handler twice
// keeps one entry, and the handlers of a state run in order of their hashes, not of registration.
// The two pending containers fill only while dispatchDepth is above zero.
struct HookRegistry {
  std::map<uint32_t, HookStates> hooks;
  std::set<lua_State*> pendingStateRemovals;
  std::map<lua_State*, std::set<uint32_t>> pendingHookRemovals;
  int dispatchDepth = 0;
  std::map<uint32_t, std::map<int32_t, std::shared_ptr<VLuaTable>>> groups;
  int32_t lastTableId = 0;
};

HookRegistry& Registry() {
  static HookRegistry registry;
  return registry;
}

// The key under which a state's registrations are kept: its world's main
// state (or the state itself when it has no recorded world).
lua_State* OwnerOf(lua_State* L) {
  lua_State* root = LuaRootState(L);
  return root ? root : L;
}

bool IsNameArgument(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER;
}

// Erasing may drop the whole event entry and with it the position DoEventHook holds, so callers
// reach this only at dispatch depth zero.
void EraseStateFromEvent(uint32_t event, lua_State* state) {
  HookRegistry& registry = Registry();
  const auto it = registry.hooks.find(event);
  if (it == registry.hooks.end()) return;
  it->second.erase(state);
  if (it->second.empty()) registry.hooks.erase(it);
}

void ApplyPendingHookRemovals() {
  HookRegistry& registry = Registry();
  for (lua_State* state : registry.pendingStateRemovals) {
    for (auto& [event, states] : registry.hooks) states.erase(state);
    registry.pendingHookRemovals.erase(state);
  }
  registry.pendingStateRemovals.clear();
  for (const auto& [state, events] : registry.pendingHookRemovals)
    for (uint32_t event : events) EraseStateFromEvent(event, state);
  registry.pendingHookRemovals.clear();
}

// Makes a queued removal count at once for states the walk has yet to reach, though their entries
// stay in the map. It is asked once per state, so a handler that unregisters its event does not
// stop the later handlers of its own state in that dispatch.
bool IsHookActive(lua_State* state, uint32_t event) {
  const HookRegistry& registry = Registry();
  if (registry.pendingStateRemovals.count(state)) return false;
  const auto it = registry.pendingHookRemovals.find(state);
  return it == registry.pendingHookRemovals.end() || it->second.count(event) == 0;
}

// Runs as the sentinel's __gc. It erases under L as it stands, without OwnerOf, which is why the
// sentinel is placed in the owner state.
int EventHookCollect(lua_State* L) {
  HookRegistry& registry = Registry();
  if (registry.dispatchDepth > 0) {
    registry.pendingStateRemovals.insert(L);
  } else {
    for (auto& [event, states] : registry.hooks) states.erase(L);
  }
  return 0;
}

void EnsureEventHookSentinel(lua_State* L) {
  LuaGetGlobal(L, "__veventhook_gc");
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (present) return;
  lua_newuserdata(L, 1);
  lua_newtable(L);
  lua_pushstring(L, "__gc");
  lua_pushcfunction(L, EventHookCollect);
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
  // The global is what keeps the userdata alive; without it a collection could run __gc and drop
  // the hooks of a running state.
  LuaSetGlobal(L, "__veventhook_gc");
}

int RegisterEventHook(lua_State* L) {
  if (!IsNameArgument(L, 1) || !IsNameArgument(L, 2)) {
    lua_pushboolean(L, false);
    return 1;
  }
  const TString handler = LuaToText(L, 2);
  lua_State* owner = OwnerOf(L);
  // Adding to a std::map leaves existing positions valid, so this needs no queue during a
  // dispatch. The handler need not exist yet: only its name is kept.
  Registry().hooks[StringHash(LuaToText(L, 1))][owner][StringHash(handler)] = handler;
  EnsureEventHookSentinel(owner);
  lua_pushboolean(L, true);
  return 1;
}

// Works on the owner's key, so a call from a coroutine also removes handlers of the event that
// other coroutines of the same world registered.
int UnregisterEventHook(lua_State* L) {
  if (!IsNameArgument(L, 1)) return 0;
  const uint32_t event = StringHash(LuaToText(L, 1));
  HookRegistry& registry = Registry();
  if (registry.dispatchDepth > 0) {
    registry.pendingHookRemovals[OwnerOf(L)].insert(event);
  } else {
    EraseStateFromEvent(event, OwnerOf(L));
  }
  return 0;
}

int DoEventHook(lua_State* L) {
  const TString event = IsNameArgument(L, 1) ? LuaToText(L, 1) : TString("");
  const uint32_t hash = StringHash(event);
  HookRegistry& registry = Registry();
  // Counts the running dispatches, also when an error unwinds through one.
  struct DispatchScope {
    HookRegistry& registry;
    explicit DispatchScope(HookRegistry& r) : registry(r) { ++registry.dispatchDepth; }
    ~DispatchScope() {
      // A handler that fires another event takes the depth from 1 to 2; the inner end brings it to
      // 1 and the queues stay, and the outer end brings it to 0 and applies them.
      if (--registry.dispatchDepth == 0) ApplyPendingHookRemovals();
    }
  } scope(registry);
  // Nothing is erased from the registry while a dispatch runs, so the walk
  // may hold on to positions; registrations made meanwhile join at once.
  const auto entry = registry.hooks.find(hash);
  if (entry != registry.hooks.end()) {
    for (auto state = entry->second.begin(); state != entry->second.end(); ++state) {
      if (!IsHookActive(state->first, hash)) continue;
      // A handler added to this state during the walk is reached now only if its name's hash sorts
      // after the current one; otherwise it waits for the next dispatch.
      for (auto handler = state->second.begin(); handler != state->second.end(); ++handler) {
        // Copied because registering the same handler again assigns to the stored string, which
        // may happen while the call runs.
        const TString name = handler->second;
        LuaCallByName(state->first, name, L);
      }
    }
  }
  return 0;
}

// The table argument at index 2 as a handle (invalid when not a table).
std::shared_ptr<VLuaTable> HookTableArgument(lua_State* L) {
  lua_pushvalue(L, 2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return std::make_shared<VLuaTable>(nullptr);
  }
  return VLuaTable::FromStack(L);
}

int RegisterGroupTable(lua_State* L) {
  const TString group = LuaToText(L, 1);
  const std::shared_ptr<VLuaTable> table = HookTableArgument(L);
  HookRegistry& registry = Registry();
  int32_t id = table->GetInt("__cid", 0);
  // The id is written into the table, so joining a second group reuses it: two new tables get 1
  // and 2, and the first still has 1 when it joins another group.
  if (id == 0 && table->IsValid()) {
    id = ++registry.lastTableId;
    table->SetNumber("__cid", static_cast<uint32_t>(id));
  }
  auto& members = registry.groups[StringHash(group)];
  if (!members.count(id)) members[id] = table;
  lua_pushnumber(L, static_cast<uint32_t>(id));
  return 1;
}

int UnregisterGroupTable(lua_State* L) {
  HookRegistry& registry = Registry();
  const auto group = registry.groups.find(StringHash(LuaToText(L, 1)));
  if (group == registry.groups.end()) return 0;
  group->second.erase(HookTableArgument(L)->GetInt("__cid", 0));
  return 0;
}

int UnregisterGroup(lua_State* L) {
  Registry().groups.erase(StringHash(LuaToText(L, 1)));
  return 0;
}

// Leaves dispatchDepth alone: event hooks that a member unregisters here go at once unless a
// DoEventHook is also running.
int DoGroupEvent(lua_State* L) {
  if (!IsNameArgument(L, 1) || !IsNameArgument(L, 2))
    return luaL_error(L, "Invalid arguments to 'DoGroupEvent'. Expected ( string, string, ... )");
  const uint32_t groupHash = StringHash(LuaToText(L, 1));
  const TString event = LuaToText(L, 2);
  HookRegistry& registry = Registry();
  if (!registry.groups.count(groupHash)) return 0;
  std::vector<int32_t> dead;
  // Walks by id and looks each member up again: handlers may leave the
  // group, drop it, or add members while the walk runs.
  for (int32_t cursor = INT32_MIN;;) {
    const auto group = registry.groups.find(groupHash);
    if (group == registry.groups.end()) break;
    // With members 1, 2 and 5, if the function of 1 takes 2 out, the search above 1 finds 5 next.
    const auto member = group->second.upper_bound(cursor);
    if (member == group->second.end()) break;
    cursor = member->first;
    const std::shared_ptr<VLuaTable> table = member->second;
    if (!table->IsValid()) {
      dead.push_back(cursor);
      continue;
    }
    const std::shared_ptr<VLuaFunction> function = table->GetFunction(event.CStr());
    if (!function || !function->IsValid()) continue;
    const int count = LuaCopyArgs(L, function->GetState(), 3);
    function->Call(count, 0);
  }
  const auto group = registry.groups.find(groupHash);
  if (group != registry.groups.end())
    for (int32_t id : dead) group->second.erase(id);
  return 0;
}

}  // namespace

// Holds one value on the stack at a time, each field replacing its table: for "a.b.c" the global
// a, then a.b, then a.b.c. Each failing path pops that value.
bool LuaPushDottedFunction(lua_State* L, const TString& name, int depth) {
  const std::vector<TString> parts = SplitStringAtChar(name, '.');
  // The first name is a global the game gives; the others are fields.
  LuaLookUpGlobal(L, {parts.front().CStr(), parts.front().Length()});
  for (size_t part = 1; part < parts.size(); ++part) {
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return false;
    }
    lua_pushlstring(L, parts[part].CStr(), parts[part].Length());
    LuaProtectedGet(L, -2);
    lua_remove(L, -2);
  }
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

void LuaCallByName(lua_State* target, const TString& name, lua_State* source) {
  if (!target || !LuaPushDottedFunction(target, name)) return;
  const int count = source ? LuaCopyArgs(source, target, 2) : 0;
  // No results are asked for, so only a failure leaves something, the error value, which must go
  // to keep the target's stack level.
  if (LuaPCall(target, count, 0, true) != 0) lua_pop(target, 1);
}

namespace {

// For the script reference.
constexpr VLuaDoc kEventHookDocs[] = {
    {"RegisterEventHook", "(event: string, handler: string) -> boolean",
     "Registers the global function named handler (a dotted name too) for the event; found by its "
     "name at each DoEventHook, so redefining it takes effect. False when an argument is no text."},
    {"UnregisterEventHook", "(event: string) -> nothing",
     "Removes every handler of the event that this script registered."},
    {"DoEventHook", "(event: string, ...: value) -> nothing",
     "Calls every handler of the event with the arguments after it."},
    {"RegisterGroupTable", "(group: string, table: table) -> id: integer",
     "Adds the table to the named group (once; the table keeps its id in \"__cid\")."},
    {"UnregisterGroupTable", "(group: string, table: table) -> nothing",
     "Takes the table out of the group."},
    {"UnregisterGroup", "(group: string) -> nothing", "Drops the group and every table in it."},
    {"DoGroupEvent", "(group: string, event: string, ...: value) -> nothing",
     "Calls the function named event of every table of the group with the arguments after it; "
     "refuses a group or event that is no text."},
};

}  // namespace

void OpenEventHookTable(lua_State* L) {
  if (!L) return;
  const struct {
    const char* name;
    lua_CFunction function;
  } functions[] = {
      {"RegisterEventHook", RegisterEventHook},   {"UnregisterEventHook", UnregisterEventHook},
      {"DoEventHook", DoEventHook},               {"RegisterGroupTable", RegisterGroupTable},
      {"UnregisterGroupTable", UnregisterGroupTable}, {"UnregisterGroup", UnregisterGroup},
      {"DoGroupEvent", DoGroupEvent},
  };
  lua_newtable(L);
  for (const auto& entry : functions) {
    lua_pushstring(L, entry.name);
    lua_pushcfunction(L, entry.function);
    lua_rawset(L, -3);
  }
  LuaSetGlobal(L, "eventhook");
  DocumentGlobals(L, "eventhook", kEventHookDocs);
}
