/*
 * Looks a key up through a description and then its style, and converts the first value of a
 * fitting kind. The readers all go through PushFirst, which leaves exactly one accepted value on
 * the Lua stack, or nothing when it returns null. Each reader must then take that value off again,
 * by popping it or by handing it to a helper, or the stack would grow with every look-up.
 */
#include "framework/widgets/description_keys.h"

#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"

namespace {

// The tables looked in: the description and the handle it inherits from
// (its style), each with its chain of "parent" fields, as far as VLuaTable
// itself follows them.
constexpr int kHandleLevels = 2;

bool IsNumberValue(lua_State* L) { return lua_isnumber(L, -1) != 0; }

}  // namespace

// Keeps one table of the chain on the stack and tests the key's value above it. Raw gets are used,
// so metatables play no part and the chain is followed only through "parent" fields.
template <typename Accept>
lua_State* VDescriptionKeys::PushFirst(const char* key, Accept accept) const {
  lua_State* const L = mTable.GetState();
  if (!L) return nullptr;
  const VLuaTable* handle = &mTable;
  for (int level = 0; handle && level < kHandleLevels;
       ++level, handle = handle->GetParent().get()) {
    // A style of another Lua state cannot hand its values over here.
    if (handle->GetState() != L || !handle->IsTable() || !handle->Push(L)) continue;
    // The limit also ends the walk when "parent" fields form a loop.
    for (int link = 0; link < VLuaTable::kMaxParentDepth; ++link) {
      lua_pushstring(L, key);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1) && accept(L)) {
        // Takes away the table beneath the value, so the caller finds the value alone.
        lua_remove(L, -2);
        return L;
      }
      lua_pop(L, 1);
      lua_pushstring(L, "parent");
      lua_rawget(L, -2);
      // Drops the child table so that its parent takes the same slot, and the stack stays one
      // entry high on each round.
      lua_remove(L, -2);
      if (!lua_istable(L, -1)) break;
    }
    // One entry is left either way: a "parent" that is not a table, or the table reached when the
    // depth ran out.
    lua_pop(L, 1);
  }
  return nullptr;
}

// Only nil is passed over, so a key set to false still counts as present.
bool VDescriptionKeys::Has(const char* key) const {
  lua_State* L = PushFirst(key, [](lua_State*) { return true; });
  if (L) lua_pop(L, 1);
  return L != nullptr;
}

int32_t VDescriptionKeys::Int(const char* key, int32_t defaultValue) const {
  lua_State* L = PushFirst(key, IsNumberValue);
  return L ? LuaPopInt(L, defaultValue) : defaultValue;
}

float VDescriptionKeys::Float(const char* key, float defaultValue) const {
  lua_State* L = PushFirst(key, IsNumberValue);
  if (!L) return defaultValue;
  const float value = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

// Only true booleans are accepted: a 1 or the text "true" is skipped and the search goes on.
bool VDescriptionKeys::Bool(const char* key, bool defaultValue) const {
  lua_State* L = PushFirst(key, [](lua_State* S) { return lua_type(S, -1) == LUA_TBOOLEAN; });
  if (!L) return defaultValue;
  const bool value = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return value;
}

// Lua counts numbers as strings here, so a value of 12 is accepted as text.
TString VDescriptionKeys::String(const char* key, const TString& defaultValue) const {
  lua_State* L = PushFirst(key, [](lua_State* S) { return lua_isstring(S, -1) != 0; });
  return L ? LuaPopString(L, defaultValue) : defaultValue;
}

// The test asks only for a table, so an empty one in the description already ends the search and
// hides the style's colour.
TColorF VDescriptionKeys::Colour(const char* key, const TColorF& defaultValue) const {
  lua_State* L = PushFirst(key, [](lua_State* S) { return lua_istable(S, -1); });
  if (!L) return defaultValue;
  const TLuaColor c =
      LuaPopColor(L, {defaultValue.r, defaultValue.g, defaultValue.b, defaultValue.a});
  return {c.r, c.g, c.b, c.a};
}

TVec2 VDescriptionKeys::Vector(const char* key, const TVec2& defaultValue) const {
  lua_State* L = PushFirst(key, [](lua_State* S) { return lua_istable(S, -1); });
  return L ? LuaPopVector2(L, defaultValue) : defaultValue;
}

std::shared_ptr<VLuaTable> VDescriptionKeys::Table(const char* key) const {
  lua_State* L = PushFirst(key, [](lua_State* S) { return lua_istable(S, -1); });
  return L ? VLuaTable::FromStack(L) : nullptr;
}

std::shared_ptr<VLuaFunction> VDescriptionKeys::Function(const char* key) const {
  lua_State* L = PushFirst(key, [](lua_State* S) { return lua_isfunction(S, -1); });
  return L ? VLuaFunction::FromStack(L) : nullptr;
}
