/*
 * Wraps C++ callables as Lua closures and converts values between the two languages.
 * PushBoundClosure builds a record in a full userdata and makes it the upvalue of CallBinding,
 * which checks the owner at each call before running the callable; the collector ends the record
 * through CollectBinding. VLuaMethodTable fills a Lua table with such closures, plain functions
 * and numbers. While a catalogue is installed in the shared global pointer, names and
 * documentation are reported to it as well.
 */
#include "framework/core/binding/lua_binding.h"

#include <cstring>
#include <new>

#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_utilities.h"
#include "lua/lauxlib.h"

namespace lua_binding {

int32_t ReadInt(lua_State* L, int index) { return LuaToInt(L, index); }

int32_t ReadIntOr(lua_State* L, int index, int32_t fallback) {
  return lua_isnumber(L, index) ? ReadInt(L, index) : fallback;
}

TString ReadText(lua_State* L, int index) { return LuaToText(L, index); }

VPoint ReadPoint(lua_State* L, int index) {
  VPoint point;
  if (!lua_istable(L, index)) return point;
  // Raw access runs no metamethods. Each entry is popped before the next is fetched, so a negative
  // index still points at the table the second time.
  lua_rawgeti(L, index, 1);
  point.x = ReadInt(L, -1);
  lua_pop(L, 1);
  lua_rawgeti(L, index, 2);
  point.y = ReadInt(L, -1);
  lua_pop(L, 1);
  return point;
}

void PushPoint(lua_State* L, const VPoint& point) {
  lua_newtable(L);
  lua_pushstring(L, "x");
  lua_pushnumber(L, point.x);
  lua_rawset(L, -3);
  lua_pushstring(L, "y");
  lua_pushnumber(L, point.y);
  lua_rawset(L, -3);
}

}  // namespace lua_binding

namespace {

int CollectBinding(lua_State* L) {
  auto* record = static_cast<VLuaMethodBinding*>(lua_touserdata(L, 1));
  // Lua frees the userdata's memory but knows nothing of C++ members, so the destructor is called
  // by hand, matching the placement new in PushBoundClosure.
  if (record) record->~VLuaMethodBinding();
  return 0;
}

int CallBinding(lua_State* L) {
  auto* record = static_cast<VLuaMethodBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
  // The owner is looked up by its id, so a dead object is noticed without touching its memory. Id
  // 0 skips the check.
  if (record->ownerId != 0 && ILuaMappable::FindById(record->ownerId) == nullptr)
    ILuaMappable::RaiseDeadObjectError(L, record->name.CStr(), record->ownerId);
  return record->call(L);
}

}  // namespace

namespace lua_binding {

const char* RunningBindingName(lua_State* L) {
  lua_Debug frame;
  if (!lua_getstack(L, 0, &frame) || !lua_getinfo(L, "f", &frame)) return nullptr;
  const char* name = nullptr;
  // Comparing the C function first ensures that upvalue 1 really is a binding record.
  // lua_getupvalue pushes only when it succeeds, so its pop belongs inside this branch, while the
  // last pop removes the function pushed by the "f" query.
  if (lua_tocfunction(L, -1) == CallBinding && lua_getupvalue(L, -1, 1)) {
    if (const auto* record = static_cast<const VLuaMethodBinding*>(lua_touserdata(L, -1)))
      name = record->name.CStr();
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  // The record outlives the call: its closure is on the stack being called.
  return name;
}

// luaL_error does not return; the int result only lets callers write return ArgError(...).
int ArgError(lua_State* L, int narg, const char* message) {
  const char* name = RunningBindingName(L);
  lua_Debug frame;
  if (name == nullptr && lua_getstack(L, 0, &frame) && lua_getinfo(L, "n", &frame)) name = frame.name;
  return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, name ? name : "?", message);
}

}  // namespace lua_binding

namespace {

// Leaves exactly one value, the metatable, on the stack on both paths. It is made at the first use
// in a Lua state and kept in the registry for later closures.
void PushBindingMetatable(lua_State* L) {
  lua_pushstring(L, "__vlua_binding_meta");
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, "__gc");
  lua_pushcfunction(L, CollectBinding);
  lua_rawset(L, -3);
  lua_pushstring(L, "__vlua_binding_meta");
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void PushBoundClosure(lua_State* L, const char* name, uint32_t ownerId,
                      std::function<int(lua_State*)> call, std::shared_ptr<const void> reachToken) {
  // The record has its finalizer from its making on: an error of what may
  // come between (a failed allocation, a collection whose finalizer fails
  // or finds the stack short) leaves it to be released with its userdata.
  PushBindingMetatable(L);
  void* block = lua_newuserdata(L, sizeof(VLuaMethodBinding));
  // The record must be complete before the metatable is set, or the finalizer could run a
  // destructor on raw memory.
  new (block) VLuaMethodBinding{std::move(call), ownerId, TString(name), std::move(reachToken)};
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  // Removes the metatable from under the userdata, so that the userdata is on top as the closure's
  // upvalue.
  lua_remove(L, -2);
  lua_pushcclosure(L, CallBinding, 1);
}

namespace {
// Not owned: a catalogue must stay alive until another one, or null, is installed in its place.
VLuaMethodCatalog* gMethodCatalog = nullptr;
}  // namespace

VLuaMethodCatalog* VLuaMethodCatalog::Installed() {
  return gMethodCatalog;
}

VLuaMethodCatalog* VLuaMethodCatalog::Install(VLuaMethodCatalog* catalog) {
  return std::exchange(gMethodCatalog, catalog);
}

void VLuaMethodTable::AddRaw(const char* name, std::function<int(lua_State*)> call) {
  if (gMethodCatalog != nullptr)
    gMethodCatalog->OnMethod(mOwner, name, std::string(), FindDoc(name));
  AddUnnoted(name, std::move(call));
}

// The table index must be absolute: at the final store the key and the closure lie above the
// table, so an index of -1 would mean the closure.
void VLuaMethodTable::AddUnnoted(const char* name, std::function<int(lua_State*)> call) {
  lua_pushstring(mState, name);
  PushBoundClosure(mState, name, mOwner, std::move(call), mReachToken);
  lua_rawset(mState, mTable);
}

void VLuaMethodTable::AddNumber(const char* name, double value) {
  if (gMethodCatalog != nullptr)
    gMethodCatalog->OnMethod(mOwner, name, std::string(), FindDoc(name));
  lua_pushstring(mState, name);
  lua_pushnumber(mState, value);
  lua_rawset(mState, mTable);
}

void VLuaMethodTable::NoteField(const char* name) {
  if (gMethodCatalog != nullptr)
    gMethodCatalog->OnMethod(mOwner, name, std::string(), FindDoc(name));
}

void VLuaMethodTable::AddFunction(const char* name, lua_CFunction function) {
  if (gMethodCatalog != nullptr)
    gMethodCatalog->OnMethod(mOwner, name, std::string(), FindDoc(name));
  lua_pushstring(mState, name);
  lua_pushcfunction(mState, function);
  lua_rawset(mState, mTable);
}

// The new documentation replaces the previous one and is not merged with it, so an outer entry is
// not found while an inner scope lives. Scopes must end in reverse order for the right one to
// return.
VLuaMethodTable::DocScope::DocScope(VLuaMethodTable& methods, VLuaDocs docs)
    : mMethods(methods), mBefore(std::exchange(methods.mDocs, docs)) {
  if (gMethodCatalog != nullptr) gMethodCatalog->OnDocs(methods.mState, nullptr, docs);
}

VLuaMethodTable::DocScope::~DocScope() { mMethods.mDocs = mBefore; }

// The first match wins. The result points into the caller's array, since the span holds no copy.
const VLuaDoc* VLuaMethodTable::FindDoc(const char* name) const {
  for (const VLuaDoc& doc : mDocs)
    if (std::strcmp(doc.name, name) == 0) return &doc;
  return nullptr;
}

void DocumentGlobals(lua_State* L, const char* table, VLuaDocs docs) {
  if (gMethodCatalog != nullptr) gMethodCatalog->OnDocs(L, table, docs);
}
