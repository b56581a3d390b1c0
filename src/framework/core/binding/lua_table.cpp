/*
 * Implements a C++ handle on a Lua table, with typed reads and writes, iteration, text output and
 * field copying. A read pushes the field or element it finds and passes the state to a LuaPop
 * function, which takes the value off again; a null state stands for "not found" and yields the
 * default. Writes go through Store, which pushes table, key and value in that order and cleans up
 * after itself. Named reads can continue into Lua "parent" fields and then into parent handles,
 * while indexed reads stay with the one table. The code relies on each operation leaving the Lua
 * stack balanced.
 */
#include "framework/core/binding/lua_table.h"

#include "base/tree/depth_limit.h"
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_table_text.h"
#include "framework/core/binding/lua_utilities.h"

namespace {

// The state to take a table from: a value of another type on top is popped
// and the handle gets no state.
lua_State* TableOnTop(lua_State* L) {
  // An empty stack still passes the state on, since there is no value to discard.
  if (!L || lua_gettop(L) == 0 || lua_istable(L, -1)) return L;
  lua_pop(L, 1);
  return nullptr;
}

// The lambda keeps the pointer and not the text, so it must run while `key` is still valid. Store
// calls it before returning.
auto KeyPusher(const char* key) {
  return [key](lua_State* L) { lua_pushstring(L, key); };
}

auto IndexPusher(double index) {
  return [index](lua_State* L) { lua_pushnumber(L, index); };
}

}  // namespace

VLuaTable::VLuaTable(lua_State* L) : VLuaWrapper(TableOnTop(L)) {}

// --- creation ----------------------------------------------------------------

std::shared_ptr<VLuaTable> VLuaTable::FromStack(lua_State* L, std::shared_ptr<VLuaTable> parent) {
  auto table = std::make_shared<VLuaTable>(L);
  table->SetParent(std::move(parent));
  return table;
}

std::shared_ptr<VLuaTable> VLuaTable::NewTable(lua_State* L, std::shared_ptr<VLuaTable> parent) {
  if (L) lua_newtable(L);
  return FromStack(L, std::move(parent));
}

std::shared_ptr<VLuaTable> VLuaTable::CopyTo(lua_State* target) const {
  lua_State* to = target ? target : GetState();
  // Failure gives a handle without a state, never a null pointer, so callers can use the result
  // without a null check.
  if (!to || !IsTable() || !Push(to)) return FromStack(nullptr, mParent);
  return FromStack(to, mParent);
}

// --- lookup primitives -------------------------------------------------------

lua_State* VLuaTable::PushField(const char* key, int depth) const {
  return PushFieldAt(key, depth, 0);
}

// Answers the state whose stack holds the value. That may be the state of a parent handle, so the
// caller must pop from the returned state and not from its own.
lua_State* VLuaTable::PushFieldAt(const char* key, int depth, int hops) const {
  lua_State* L = GetState();
  if (L && IsTable() && Push(L)) {
    lua_pushstring(L, key);
    LuaProtectedGet(L, -2);
    // Only nil counts as missing. A stored false is found and stops the search.
    bool found = !lua_isnil(L, -1);
    if (!found) {
      lua_pop(L, 1);
      found = PushInheritedField(key);
    }
    if (found) {
      lua_remove(L, -2);
      return L;
    }
    lua_pop(L, 1);
  }
  // Then the parent handle, one level less; a negative depth never runs out
  // (a chain of handles that loops is cut at kMaxParentDepth).
  if (depth == kOwnDepth) depth = mInheritDepth;
  // Depth 0 confines the search to this handle, but the "parent" fields inside the Lua table have
  // been tried by then in any case.
  if (!mParent || depth == 0 || hops >= kMaxParentDepth) return nullptr;
  return mParent->PushFieldAt(key, NextDepth(depth), hops + 1);
}

bool VLuaTable::PushInheritedField(const char* key) const {
  lua_State* L = GetState();
  // Expects the table on top of the stack. On success the value lies above that table; on failure
  // the stack is as it was.
  if (!L || !lua_istable(L, -1)) return false;
  lua_pushvalue(L, -1);
  // A chain of "parent" fields that loops ends after kMaxParentDepth links.
  for (int link = 0; link < kMaxParentDepth; ++link) {
    lua_pushstring(L, "parent");
    LuaProtectedGet(L, -2);
    // Dropping the previous link keeps the stack flat however long the chain is: table, link
    // becomes table, link, next and then table, next.
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) break;
    lua_pushstring(L, key);
    LuaProtectedGet(L, -2);
    if (!lua_isnil(L, -1)) {
      lua_remove(L, -2);
      return true;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return false;
}

lua_State* VLuaTable::PushElement(double index) const {
  lua_State* L = GetState();
  // The index is a double, so fractional keys work too. A nil element leaves nothing on the stack.
  if (!L || !IsTable() || !Push(L)) return nullptr;
  lua_pushnumber(L, index);
  LuaProtectedGet(L, -2);
  lua_remove(L, -2);
  if (!lua_isnil(L, -1)) return L;
  lua_pop(L, 1);
  return nullptr;
}

bool VLuaTable::HasField(const char* key, int depth) const {
  lua_State* found = PushField(key, depth);
  if (!found) return false;
  lua_pop(found, 1);
  return true;
}

int VLuaTable::GetCount() const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return 0;
  // The table's own entries: counted through "__index", a table whose
  // metamethod answers every key would never end.
  int count = 0;
  for (;; ++count) {
    // Counting stops at the first gap: entries at 1, 2, 3 and 5 give 3.
    lua_rawgeti(L, -1, count + 1);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) break;
  }
  lua_pop(L, 1);
  return count;
}

// --- typed reads -------------------------------------------------------------

TString VLuaTable::GetString(const char* key, const TString& defaultValue, int depth) const {
  // The pop function accepts the null that PushField answers for a missing field, so this line
  // covers both cases. The other typed reads work the same way.
  return LuaPopString(PushField(key, depth), defaultValue);
}

bool VLuaTable::GetBool(const char* key, bool defaultValue, int depth) const {
  return LuaPopBool(PushField(key, depth), defaultValue);
}

int VLuaTable::GetInt(const char* key, int defaultValue, int depth) const {
  return LuaPopInt(PushField(key, depth), defaultValue);
}

float VLuaTable::GetFloat(const char* key, float defaultValue, int depth) const {
  return LuaPopFloat(PushField(key, depth), defaultValue);
}

TLuaColor VLuaTable::GetColor(const char* key, const TLuaColor& defaultValue, int depth) const {
  return LuaPopColor(PushField(key, depth), defaultValue);
}

TVec2 VLuaTable::GetVector2(const char* key, const TVec2& defaultValue, int depth) const {
  return LuaPopVector2(PushField(key, depth), defaultValue);
}

TVec3 VLuaTable::GetVector3(const char* key, const TVec3& defaultValue, int depth) const {
  // The default fills the array first and stays if no table is found. A table {5} gives 5, 0, 0
  // whatever the default was.
  float v[3] = {defaultValue.x, defaultValue.y, defaultValue.z};
  LuaReadFloatArray(PushField(key, depth), 3, v);
  return {v[0], v[1], v[2]};
}

TRect VLuaTable::GetRect(const char* key, const TRect& defaultValue, int depth) const {
  return LuaPopRect(PushField(key, depth), defaultValue);
}

std::shared_ptr<VLuaFunction> VLuaTable::GetFunction(const char* key, int depth) const {
  return LuaPopFunction(PushField(key, depth));
}

std::shared_ptr<VLuaTable> VLuaTable::GetTable(const char* key, bool create, int depth) const {
  // A field that exists but is no table gives null even with `create` set. An inherited table is
  // returned as it is, so writing to it changes the parent's data.
  if (lua_State* found = PushField(key, depth)) return LuaPopTable(found);
  // The new table goes into this table, not into a parent that was searched.
  return create ? CreateTable(KeyPusher(key)) : nullptr;
}

TString VLuaTable::GetStringAt(double index, const TString& defaultValue) const {
  return LuaPopString(PushElement(index), defaultValue);
}

bool VLuaTable::GetBoolAt(double index, bool defaultValue) const {
  return LuaPopBool(PushElement(index), defaultValue);
}

TLuaColor VLuaTable::GetColorAt(double index, const TLuaColor& defaultValue) const {
  return LuaPopColor(PushElement(index), defaultValue);
}

std::shared_ptr<VLuaTable> VLuaTable::GetTableAt(double index, bool create) const {
  // As with GetTable, an element of another type is not replaced.
  if (lua_State* found = PushElement(index)) return LuaPopTable(found);
  return create ? CreateTable(IndexPusher(index)) : nullptr;
}

template <typename PushKey>
std::shared_ptr<VLuaTable> VLuaTable::CreateTable(PushKey pushKey) const {
  lua_State* L = GetState();
  if (!L || !IsTable()) return nullptr;
  // The handle takes the new table off the stack, and Store has it pushed again as the value,
  // above the table and key. If storing fails, the handle is dropped and the caller gets null.
  lua_newtable(L);
  std::shared_ptr<VLuaTable> made = FromStack(L);
  const bool stored = Store(pushKey, [&made](lua_State* S) { return made->Push(S); });
  return stored ? made : nullptr;
}

// --- writes ------------------------------------------------------------------

template <typename PushKey, typename PushValue>
bool VLuaTable::Store(PushKey pushKey, PushValue pushValue) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return false;
  // An absolute index is needed because the key and value pushed next would shift a negative one.
  const int table = lua_gettop(L);
  pushKey(L);
  if (!pushValue(L)) {
    // Cuts the stack back to below the table, which also removes the key and anything a failed
    // push left behind.
    lua_settop(L, table - 1);
    return false;
  }
  const bool stored = LuaProtectedSet(L, table);
  // The set has used up key and value, so only the table remains to be popped.
  lua_pop(L, 1);
  return stored;
}

void VLuaTable::SetNumber(const char* key, double value) const {
  Store(KeyPusher(key), [value](lua_State* L) {
    lua_pushnumber(L, value);
    return true;
  });
}

void VLuaTable::SetNumberAt(double index, double value) const {
  Store(IndexPusher(index), [value](lua_State* L) {
    lua_pushnumber(L, value);
    return true;
  });
}

void VLuaTable::SetString(const char* key, const TString& value) const {
  Store(KeyPusher(key), [&value](lua_State* L) {
    // Passing the length keeps text with embedded zero bytes whole.
    lua_pushlstring(L, value.CStr(), value.Length());
    return true;
  });
}

void VLuaTable::SetStringAt(double index, const TString& value) const {
  Store(IndexPusher(index), [&value](lua_State* L) {
    lua_pushlstring(L, value.CStr(), value.Length());
    return true;
  });
}

void VLuaTable::SetStringAt(double index, const char* value) const {
  // A null pointer leaves the element unchanged; it does not clear it.
  if (!value) return;
  Store(IndexPusher(index), [value](lua_State* L) {
    lua_pushstring(L, value);
    return true;
  });
}

void VLuaTable::SetBool(const char* key, bool value) const {
  Store(KeyPusher(key), [value](lua_State* L) {
    lua_pushboolean(L, value);
    return true;
  });
}

void VLuaTable::SetColor(const char* key, const TLuaColor& value, bool named) const {
  // Capturing by reference is fine here because Store runs the lambda before this call returns.
  Store(KeyPusher(key), [&](lua_State* L) { return LuaPushColor(L, value, named); });
}

void VLuaTable::SetVector2(const char* key, const TVec2& value, bool named) const {
  Store(KeyPusher(key), [&](lua_State* L) { return LuaPushVector2(L, value, named); });
}

void VLuaTable::SetRect(const char* key, const TRect& value, bool named) const {
  Store(KeyPusher(key), [&](lua_State* L) { return LuaPushRect(L, value, named); });
}

void VLuaTable::SetPointAt(double index, const TLuaPoint& value, bool named) const {
  Store(IndexPusher(index), [&](lua_State* L) { return LuaPushPoint(L, value, named); });
}

void VLuaTable::SetTable(const char* key, const std::shared_ptr<VLuaTable>& table) const {
  SetWrapper(key, table);
}

void VLuaTable::SetTableAt(double index, const std::shared_ptr<VLuaTable>& table) const {
  SetWrapperAt(index, table);
}

void VLuaTable::SetWrapper(const char* key, const std::shared_ptr<VLuaWrapper>& value) const {
  // An empty or invalid handle is ignored, so this cannot be used to remove a field.
  if (!value || !value->IsValid()) return;
  Store(KeyPusher(key), [&value](lua_State* L) { return value->Push(L); });
}

void VLuaTable::SetWrapperAt(double index, const std::shared_ptr<VLuaWrapper>& value) const {
  if (!value || !value->IsValid()) return;
  Store(IndexPusher(index), [&value](lua_State* L) { return value->Push(L); });
}

// --- iteration ---------------------------------------------------------------

bool VLuaTable::Next(std::shared_ptr<VLuaWrapper>* key, std::shared_ptr<VLuaWrapper>* value) const {
  // Start with an empty `*key` and pass the same pointers back until the answer is false; at the
  // end both keep their last values. By Lua's rules, a new field must not be added to the table
  // during such a loop.
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return false;
  // A nil key makes lua_next start from the beginning. A key that is invalid or belongs to another
  // root state therefore restarts the walk.
  if (!*key || !(*key)->IsValid() || (*key)->GetRootState() != GetRootState() || !(*key)->Push(L)) {
    lua_pushnil(L);
  }
  // At the end lua_next has removed the key and pushed nothing, which leaves only the table to
  // pop.
  if (!lua_next(L, -2)) {
    lua_pop(L, 1);
    return false;
  }
  // The stack is table, key, value, so the value must be wrapped before the key. A nested table
  // gets this handle as its parent and can inherit fields from it; if no shared_ptr owns this
  // handle, the parent is null.
  if (lua_istable(L, -1)) {
    *value = FromStack(L, std::static_pointer_cast<VLuaTable>(
                              std::const_pointer_cast<VLuaWrapper>(weak_from_this().lock())));
  } else if (lua_isfunction(L, -1)) {
    *value = VLuaFunction::FromStack(L);
  } else {
    *value = VLuaWrapper::FromStack(L);
  }
  *key = VLuaWrapper::FromStack(L);
  lua_pop(L, 1);
  return true;
}

// --- bookkeeping -------------------------------------------------------------

bool VLuaTable::PushMetricsTable() const {
  // On success exactly one value, the marks table, is left on top and the caller must pop it. On
  // failure nothing is pushed.
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return false;
  // Raw both ways: the marks belong to this very table (see the header).
  lua_pushstring(L, "__vlua_metrics");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "__vlua_metrics");
    lua_pushvalue(L, -2);
    // The stack is table, marks, key, marks, so -4 is the table that receives the marks.
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
  return true;
}

void VLuaTable::SetMetricString(const char* name, const TString& value) const {
  if (!PushMetricsTable()) return;
  lua_State* L = GetState();
  lua_pushstring(L, name);
  lua_pushlstring(L, value.CStr(), value.Length());
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void VLuaTable::SetMetricBool(const char* name, bool value) const {
  if (!PushMetricsTable()) return;
  lua_State* L = GetState();
  lua_pushstring(L, name);
  lua_pushboolean(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void VLuaTable::SetFunctionInfo(const TString& function, bool callForm) const {
  SetMetricString("__vlua_func", function);
  // The mark is only ever set to true; passing false leaves an earlier mark in place.
  if (callForm) SetMetricBool("__vlua_stdcall", true);
}

// --- whole tables ------------------------------------------------------------

void VLuaTable::SetAsGlobal(lua_State* L, const TString& name) const {
  // A null state means the handle's own.
  lua_State* target = L ? L : GetState();
  if (!target || !IsTable()) return;
  if (Push(target)) LuaSetGlobal(target, {name.CStr(), name.Length()});
}

TString VLuaTable::Dump(const TString& name, bool pretty, bool noFilter, int precision) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !Push(L)) return TString();
  TString text = LuaValueToText(L, name, pretty, noFilter, 0, precision);
  lua_pop(L, 1);
  return text;
}

bool VLuaTable::DumpWithin(const TString& name, bool pretty, bool noFilter, int precision,
                           size_t maxBytes, TString* text) const {
  *text = TString();
  lua_State* L = GetState();
  // True means that nothing was cut off, so a handle without a table answers true with empty text.
  if (!L || !IsTable() || !Push(L)) return true;
  const bool whole = LuaValueToBoundedText(L, name, pretty, noFilter, 0, precision, maxBytes, text);
  lua_pop(L, 1);
  return whole;
}

bool VLuaTable::StoredText(size_t maxBytes, TString* text, StoredTextLeftOut* leftOut) const {
  *text = TString();
  if (leftOut) *leftOut = StoredTextLeftOut();
  lua_State* L = GetState();
  // Here too, no table means empty text that counts as whole.
  if (!L || !IsTable() || !Push(L)) return true;
  const bool whole = LuaValueToStoredText(L, maxBytes, text, leftOut);
  lua_pop(L, 1);
  return whole;
}

void VLuaTable::RunDeclarations(bool includeParents) const {
  // `held` keeps the handle being run alive should a declaration drop the
  // last other reference to it.
  std::shared_ptr<VLuaTable> held;
  const VLuaTable* table = this;
  // This table runs first and its parents follow outwards. The limit allows this table plus
  // kMaxParentDepth parents, so a loop of handles still ends.
  for (int hops = 0; table && hops <= kMaxParentDepth; ++hops) {
    lua_State* L = table->GetState();
    if (L && table->IsTable() && table->Push(L)) {
      LuaRunTableFunctions(L);
      lua_pop(L, 1);
    }
    if (!includeParents) break;
    // The next parent is copied into `held` before the previous one is released, so reading
    // mParent through `table` stays valid.
    held = table->mParent;
    table = held.get();
  }
}

bool VLuaTable::CopyFieldsFrom(const std::shared_ptr<VLuaWrapper>& other) const {
  lua_State* L = GetState();
  if (!L || !IsTable() || !other || !other->IsValid()) return false;
  // Remembering the height lets a failed push be undone without knowing how many values it left.
  const int top = lua_gettop(L);
  if (!Push(L)) return false;
  if (!other->Push(L) || !lua_istable(L, -1)) {
    lua_settop(L, top);
    return false;
  }
  // The destination lies below the source, as LuaCopyFields expects, and that call pops both.
  // Fields with equal keys are overwritten and other fields of the destination stay.
  LuaCopyFields(L);
  return true;
}

// --- stack functions ---------------------------------------------------------

std::shared_ptr<VLuaFunction> LuaPopFunction(lua_State* L) {
  // The value leaves the stack whatever its type, so callers need no clean-up of their own.
  // LuaPopTable follows the same rule.
  if (!L || lua_gettop(L) == 0) return nullptr;
  if (lua_isfunction(L, -1)) return VLuaFunction::FromStack(L);
  lua_pop(L, 1);
  return nullptr;
}

std::shared_ptr<VLuaTable> LuaPopTable(lua_State* L) {
  if (!L || lua_gettop(L) == 0) return nullptr;
  // The handle is made without a parent, so named reads on it do not go on to the table it was
  // found in.
  if (lua_istable(L, -1)) return VLuaTable::FromStack(L);
  lua_pop(L, 1);
  return nullptr;
}

void LuaCopyFields(lua_State* L) {
  if (!L || lua_gettop(L) < 2) return;
  if (lua_istable(L, -1) && lua_istable(L, -2)) {
    // Taken as an absolute index, since the loop keeps changing the height of the stack.
    const int destination = lua_gettop(L) - 1;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // lua_next needs the key again for its next step, while the set consumes one. The copy turns
      // key, value into key, key, value, and after the set a single key is left.
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      LuaProtectedSet(L, destination);
    }
  }
  // Both values are popped even if one was no table and nothing was copied.
  lua_pop(L, 2);
}
