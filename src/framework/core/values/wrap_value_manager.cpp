#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/values/kept_text.h"
#include "framework/core/values/value_manager.h"
#include "lua/lauxlib.h"

namespace {

constexpr TLuaColor kDefaultColor{0, 0, 0, 1};

TString Text(lua_State* L, int index) { return lua_binding::ReadText(L, index); }
bool Flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
float Number(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }

TLuaColor ColorArg(lua_State* L, int index) {
  lua_pushvalue(L, index);
  return LuaPopColor(L, kDefaultColor);
}

std::shared_ptr<VLuaTable> TableArg(lua_State* L, int index) {
  if (!lua_istable(L, index)) return nullptr;
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

void PushTable(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->Push(L)) lua_pushnil(L);
}

// A setter's call with the name of the value it sets (argument 1), when
// that name can be kept: one holding a zero byte would be cut there and
// set another value, so it is refused (said) and nothing is set. Answers
// whether `set` ran.
template <typename Set>
bool SetNamed(lua_State* L, const char* call, Set&& set) {
  const TString name = Text(L, 1);
  if (!AcceptKeptText(L, 1, call, [&] {
        return KeptTextRefusal{TString::Format("the name \"%.64s\"", name.CStr()),
                               TString("no value is set")};
      }))
    return false;
  set(name);
  return true;
}

// value.SetString: the text (argument 2) is kept whole or not at all; the
// value keeps the text it held when it is refused.
void SetKeptString(VValueManager& store, lua_State* L) {
  const TString text = Text(L, 2);
  SetNamed(L, "value.SetString", [&](const TString& name) {
    if (AcceptKeptText(L, 2, "value.SetString", [&] {
          return KeptTextRefusal{TString::Format("the text for \"%.64s\"", name.CStr()),
                                 TString::Format("\"%.64s\" keeps the text it held", name.CStr())};
        }))
      store.SetString(name, text, Flag(L, 3));
  });
}

// value.AddToValue: answers the new value, or nil when the name is refused.
void AddToNamedValue(VValueManager& store, lua_State* L) {
  if (!SetNamed(L, "value.AddToValue", [&](const TString& name) {
        lua_pushnumber(L, store.AddToValue(name, Number(L, 2), Flag(L, 3)));
      }))
    lua_pushnil(L);
}

// The methods that run inside the defaults wrapper: how many arguments they
// need, the defaults pushed for missing trailing ones, and the typed call
// (arguments from 1; one result).
// X(name, required arguments, defaults, call)
#define VALUE_DEFAULTED_METHODS(X)                                                             \
  X(GetInt, 1, (PushNumberDefault, PushTrueDefault),                                           \
    lua_pushnumber(L, store.GetInt(Text(L, 1), lua_binding::ReadInt(L, 2), Flag(L, 3))))       \
  X(GetUint, 1, (PushNumberDefault, PushTrueDefault),                                          \
    lua_pushnumber(L, store.GetUint(Text(L, 1),                                                \
                                    static_cast<uint32_t>(static_cast<uint64_t>(               \
                                        SaturatingInt64(lua_tonumber(L, 2)))),                 \
                                    Flag(L, 3))))                                              \
  X(GetReal, 1, (PushNumberDefault, PushTrueDefault),                                          \
    lua_pushnumber(L, store.GetReal(Text(L, 1), Number(L, 2), Flag(L, 3))))                    \
  X(GetString, 1, (PushTextDefault),                                                           \
    lua_binding::Push(L, store.GetString(Text(L, 1), Text(L, 2))))                             \
  X(GetBool, 1, (PushFalseDefault), lua_pushboolean(L, store.GetBool(Text(L, 1), Flag(L, 2)))) \
  X(GetColor, 1, (PushColorDefault),                                                           \
    LuaPushColor(L, store.GetColor(Text(L, 1), ColorArg(L, 2)), true))                         \
  X(GetTable, 1, (PushFalseDefault), PushTable(L, store.GetTable(Text(L, 1), Flag(L, 2))))     \
  X(SetNumber, 2, (PushFalseDefault),                                                          \
    (SetNamed(L, "value.SetNumber",                                                            \
              [&](const TString& name) { store.SetNumber(name, Number(L, 2), Flag(L, 3)); }),  \
     lua_pushnil(L)))                                                                          \
  X(SetString, 2, (PushFalseDefault), (SetKeptString(store, L), lua_pushnil(L)))               \
  X(SetBool, 2, (PushFalseDefault),                                                            \
    (SetNamed(L, "value.SetBool",                                                              \
              [&](const TString& name) { store.SetBool(name, Flag(L, 2), Flag(L, 3)); }),      \
     lua_pushnil(L)))                                                                          \
  X(SetColor, 2, (PushFalseDefault),                                                           \
    (SetNamed(L, "value.SetColor",                                                             \
              [&](const TString& name) { store.SetColor(name, ColorArg(L, 2), Flag(L, 3)); }), \
     lua_pushnil(L)))                                                                          \
  X(SetTable, 2, (PushFalseDefault),                                                           \
    (SetNamed(L, "value.SetTable",                                                             \
              [&](const TString& name) { store.SetTable(name, TableArg(L, 2), Flag(L, 3)); }), \
     lua_pushnil(L)))                                                                          \
  X(AddToValue, 2, (PushFalseDefault), AddToNamedValue(store, L))

using PushDefault = void (*)(lua_State*);
void PushNumberDefault(lua_State* L) { lua_pushnumber(L, 0); }
void PushTrueDefault(lua_State* L) { lua_pushboolean(L, 1); }
void PushFalseDefault(lua_State* L) { lua_pushboolean(L, 0); }
void PushTextDefault(lua_State* L) { lua_pushstring(L, ""); }
void PushColorDefault(lua_State* L) { LuaPushColor(L, kDefaultColor, false); }

struct DefaultedMethod {
  const char* name;
  int required;
  std::vector<PushDefault> defaults;  // for arguments required + 1, + 2, ...
  void (*call)(VValueManager& store, lua_State* L);
};

#define VALUE_UNPACK(...) __VA_ARGS__
#define VALUE_METHOD_ENTRY(name, required, defaults, body) \
  DefaultedMethod{#name, required, {VALUE_UNPACK defaults}, [](VValueManager& store, lua_State* L) { body; }},

const std::vector<DefaultedMethod>& DefaultedMethods() {
  static const std::vector<DefaultedMethod> methods{VALUE_DEFAULTED_METHODS(VALUE_METHOD_ENTRY)};
  return methods;
}

#undef VALUE_METHOD_ENTRY
#undef VALUE_UNPACK

// The typed call, run protected: upvalue 1 the store, 2 the method entry,
// 3 the words of a refusal of the engine's own. Such a refusal (a text
// longer than the engine's strings hold) is kept for the caller to raise
// at the calling script, where every call of the engine raises it; the
// protected call would otherwise take it for a script's error, log it and
// answer nil as if the call had done its work.
int CallTypedMethod(lua_State* L) {
  auto* store = static_cast<VValueManager*>(lua_touserdata(L, lua_upvalueindex(1)));
  const auto* method = static_cast<const DefaultedMethod*>(lua_touserdata(L, lua_upvalueindex(2)));
  auto* refusal = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(3)));
  try {
    method->call(*store, L);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    *refusal = e.what();
    lua_pushnil(L);
  }
  return 1;
}

// Checks the count, supplies the missing defaults (the tests use the count
// taken before anything is pushed), calls protected and answers one result:
// nil after an error, which goes to the log. A refusal of the engine's own
// is the calling script's error, naming the method.
int CallWithDefaults(VValueManager& store, const DefaultedMethod& method, lua_State* L) {
  const int count = lua_gettop(L);
  if (count < method.required) luaL_error(L, "Not enough arguments to %s", method.name);
  for (size_t i = 0; i < method.defaults.size(); ++i) {
    if (count < method.required + 1 + static_cast<int>(i)) method.defaults[i](L);
  }
  std::string refusal;
  lua_pushlightuserdata(L, &store);
  lua_pushlightuserdata(L, const_cast<DefaultedMethod*>(&method));
  lua_pushlightuserdata(L, &refusal);
  lua_pushcclosure(L, CallTypedMethod, 3);
  lua_insert(L, 1);
  if (LuaPCall(L, lua_gettop(L) - 1, 1, true) != 0) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  if (!refusal.empty()) return luaL_error(L, "%s: %s", method.name, refusal.c_str());
  return 1;
}

int PushNames(lua_State* L, const std::vector<TString>& names) {
  const std::shared_ptr<VLuaTable> table = VLuaTable::NewTable(L);
  int index = 0;
  for (const TString& name : names) table->SetStringAt(++index, name);
  table->Push(L);
  return 1;
}

// For the script reference. Values are named by their dotted path
// ("r3.piece_speed"); `save` also writes the value to the player's
// preferences at once.
constexpr VLuaDoc kValueDocs[] = {
    {"GetInt", "(name: string, [default: integer], [clamp: boolean]) -> integer",
     "The number value cut to an integer (within its declared range unless clamp is false); the "
     "default (0) when there is no such value. Needs the name."},
    {"GetUint", "(name: string, [default: integer], [clamp: boolean]) -> integer",
     "As GetInt, read as an unsigned 32-bit integer."},
    {"GetReal", "(name: string, [default: number], [clamp: boolean]) -> number",
     "The number value (within its declared range unless clamp is false); the default (0) when "
     "none."},
    {"GetString", "(name: string, [default: string]) -> string",
     "The value's text as it shows (a number cut to a whole number and written with the string "
     "table's localizer_number_... format for its size, \"#####\" without that row); the "
     "default (\"\") when none."},
    {"GetBool", "(name: string, [default: boolean]) -> boolean",
     "The boolean value; the default (false) when none."},
    {"GetColor", "(name: string, [default: colour]) -> colour",
     "The colour value as {r, g, b, a}; the default (opaque black) when none."},
    {"GetTable", "(name: string, [newHandle: boolean]) -> table or nil",
     "The table value; nil when there is none or it holds no table."},
    {"SetNumber", "(name: string, number: number, [save: boolean]) -> nil",
     "Sets the number value, made when missing; needs both."},
    {"SetString", "(name: string, text: string, [save: boolean]) -> nil",
     "Sets the text value, made when missing; a text holding a zero byte is refused, said at the "
     "caller's line, and the value keeps its text. A wide string (L\"...\") sets \"\", without "
     "a word."},
    {"SetBool", "(name: string, flag: boolean, [save: boolean]) -> nil",
     "Sets the boolean value, made when missing."},
    {"SetColor", "(name: string, colour: colour, [save: boolean]) -> nil",
     "Sets the colour value, made when missing."},
    {"SetTable", "(name: string, table: table, [save: boolean]) -> nil",
     "Sets the table value, made when missing."},
    {"AddToValue", "(name: string, delta: number, [save: boolean]) -> number",
     "Adds to the number value (made when missing) and answers the new value."},
    {"LoadValueFile", "(file: string) -> nothing",
     "Runs a value file (MakeValues{...}) in the main script, declaring its values."},
    {"SaveValue", "(name: string) -> nothing",
     "Writes the value to the current player's preferences."},
    {"LoadValue", "(name: string) -> nothing",
     "Reads the value back from the current player's preferences."},
    {"SaveGroup", "(group: string, recursive: boolean) -> nothing",
     "Writes the group's values (and its subgroups' with recursive) to the preferences."},
    {"LoadGroup", "(group: string, recursive: boolean) -> nothing",
     "Reads the group's values (and its subgroups' with recursive) from the preferences."},
    {"SaveAllValues", "() -> nothing", "Writes every value to the current player's preferences."},
    {"LoadAllValues", "() -> nothing",
     "Reads every value back from the current player's preferences."},
    {"GetValuesInGroup", "(group: string, depth: integer) -> table",
     "The paths of the group's values: depth 0 its own, n that many levels of subgroups too, "
     "negative all."},
    {"GetGroupsInGroup", "(group: string) -> table", "The names of the group's subgroups."},
    {"RunScript", "(file: string) -> nothing", "The same as LoadValueFile."},
    {"Lua_CreateValue", "(declarator: string, declaration: table) -> nothing",
     "Makes one value as a declarator (NumberValue, ...) does; what the declarators call."},
    {"Lua_MakeValueGroup", "(declaration: table) -> nothing",
     "Opens a value group, runs the declarations it holds and closes it; what ValueGroup calls."},
};

}  // namespace

void VValueManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kValueDocs);
  for (const DefaultedMethod& method : DefaultedMethods()) {
    methods.AddRaw(method.name, [this, &method](lua_State* L) { return CallWithDefaults(*this, method, L); });
  }
  methods.Bind("LoadValueFile", this, &VValueManager::LoadValueFile);
  methods.Bind("SaveValue", this, &VValueManager::SaveValue);
  methods.Bind("LoadValue", this, &VValueManager::LoadValue);
  methods.Bind("SaveGroup", this, &VValueManager::SaveGroup);
  methods.Bind("LoadGroup", this, &VValueManager::LoadGroup);
  methods.Bind("SaveAllValues", this, &VValueManager::SaveAllValues);
  methods.Bind("LoadAllValues", this, &VValueManager::LoadAllValues);
  methods.AddRaw("GetValuesInGroup",
                 [this](lua_State* L) { return PushNames(L, GetValuesInGroup(Text(L, 1), lua_binding::ReadInt(L, 2))); });
  methods.AddRaw("GetGroupsInGroup", [this](lua_State* L) { return PushNames(L, GetGroupsInGroup(Text(L, 1))); });
  methods.Bind("RunScript", this, &VValueManager::RunScript);
  methods.AddRaw("Lua_CreateValue", [this](lua_State* L) {
    // The declaration's table lives on the main state; what it refuses is
    // named at the line of the script's thread that declares.
    const KeptTextCaller caller(L);
    Lua_CreateValue(Text(L, 1), TableArg(L, 2));
    return 0;
  });
  methods.AddRaw("Lua_MakeValueGroup", [this](lua_State* L) {
    const KeptTextCaller caller(L);
    Lua_MakeValueGroup(TableArg(L, 1));
    return 0;
  });
}
