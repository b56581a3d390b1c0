/*
 * Keeps named game values in a tree of groups and gives Lua value files, C++ callers and console
 * words one way in, by dotted path. A value file fills the tree: its declarators yield functions,
 * and running them reaches Lua_CreateValue, which files each value under the group open at that
 * moment. Typed getters and setters both go through FindValue, and only the setters pass it a
 * creation function. The open group list and the name prefix change together while declarations
 * run. All values made here are handed the same context object, which carries the Lua state,
 * string table and application state.
 */
#include "framework/core/values/value_manager.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/prefs/prefs.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/core_scripts.h"
#include "framework/core/values/app_state.h"
#include "framework/core/values/kept_text.h"
#include "framework/core/values/value_kinds.h"

namespace {

// The declarators every store defines, in order.
#define VALUE_DECLARATORS(X) \
  X(NumberValue, VNumberValue) \
  X(BoolValue, VBoolValue)     \
  X(StringValue, VStringValue) \
  X(ColorValue, VColorValue)   \
  X(TableValue, VTableValue)

// For the script reference: the globals of value files.
constexpr VLuaDoc kValueDeclarationDocs[] = {
    {"MakeValues", "(declarations: table) -> nothing",
     "Runs the value declarations the table holds (what scripts/game/values.lua hands it)."},
    {"ValueGroup", "(declarations: table) -> declaration: function",
     "Declares a group named by the table's name (values within are \"group.name\") holding the "
     "declarations of the table."},
    {"NumberValue", "(declaration: table) -> declaration: function",
     "Declares a number value: name, value (or a function computing it), min, max, saved (kept "
     "per player), currency, negcolor, label."},
    {"BoolValue", "(declaration: table) -> declaration: function",
     "Declares a boolean value: name, value, saved."},
    {"StringValue", "(declaration: table) -> declaration: function",
     "Declares a text value: name, value, saved."},
    {"ColorValue", "(declaration: table) -> declaration: function",
     "Declares a colour value: name, value, saved."},
    {"TableValue", "(declaration: table) -> declaration: function",
     "Declares a table value: name, value (the table), saved, include or exclude (the keys kept)."},
};

// Whether the "name" of a declaration can be kept: one holding a zero byte
// would be cut there and declare another value or group, in place of the
// one of that name (said; nothing is declared).
bool DeclaredNameKept(const std::shared_ptr<VLuaTable>& declaration, const char* declarator) {
  // A null state means no field was pushed, so there is nothing to check or pop and the
  // declaration passes on to its caller. Otherwise the name stays on the stack until the check is
  // done, because the refusal text reads it there.
  lua_State* L = declaration && declaration->IsTable() ? declaration->PushField("name") : nullptr;
  if (L == nullptr) return true;
  const bool kept = AcceptKeptText(L, -1, declarator, [&] {
    return KeptTextRefusal{TString::Format("the name \"%.64s\"", lua_tostring(L, -1)),
                           TString("nothing is declared")};
  });
  lua_pop(L, 1);
  return kept;
}

// DefineDeclarator pastes the name into Lua source as a function name, so only letters, digits and
// underscores pass, with no digit first: "Value_2" is accepted, "2Value" and "my.value" are not.
// The casts to unsigned char matter because the character tests are undefined for negative values.
bool IsPlainLuaName(const TString& name) {
  if (name.IsEmpty() || std::isdigit(static_cast<unsigned char>(name.CharAt(0)))) return false;
  for (unsigned i = 0; i < name.Length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name.CharAt(i));
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

// A console word read as a boolean: a non-zero integer or "true".
bool CommandBool(const TString& word) { return std::atoi(word.CStr()) != 0 || word == "true"; }
// A console word read as a number, with "." as the decimal point whatever
// locale a script set.
float CommandFloat(const TString& word) { return word.ToFloat(); }

}  // namespace

// The context is filled before the early return, so a store without a Lua state still works from
// C++: setters use the kinds' creation functions directly and do not need the declarators.
VValueManager::VValueManager(lua_State* mainState, IStringTable* strings, VConsoleManager* console)
    : ICommandHandler(console),
      ILuaPackage(mainState, "value"),
      mMainState(mainState),
      mRoot(VValueGroup::Create(TString(), '.', TString())),
      mContext(std::make_shared<VValueContext>()) {
  mContext->mainState = mainState;
  mContext->strings = strings;
  if (!mMainState) return;
  Register(mMainState, TString());
  LuaSetGlobalFunction(mMainState, "MakeValues", LuaRunTableFunctions);
  LuaRunEngineText(mMainState, FrameworkCoreScript("scripts/value_group.lua"));
// Each entry turns the script name into a string and pairs it with its kind, so "NumberValue" is
// bound to VNumberValue::Create.
#define VALUE_DEFINE_DECLARATOR(name, kind) DefineDeclarator(#name, &kind::Create);
  VALUE_DECLARATORS(VALUE_DEFINE_DECLARATOR)
#undef VALUE_DEFINE_DECLARATOR
  DocumentGlobals(mMainState, "", kValueDeclarationDocs);
}

VValueManager::~VValueManager() {
  // Values go first, since table values hold handles to Lua tables. The declarator functions are
  // not removed here; they test the global "value" before they call it.
  mRoot->Clear();
  if (mMainState) {
    Unregister(mMainState, TString());
    UnregisterGlobal(mMainState, "ValueGroup");
    UnregisterGlobal(mMainState, "MakeValues");
  }
  mOpenGroups.clear();
}

// Values share this context, so one assignment changes the state for all of them. Nothing is
// reloaded here; that takes a call such as LoadAllValues. The context holds the state weakly, so
// the caller must keep it alive.
void VValueManager::SetState(const std::shared_ptr<RState>& state) { mContext->state = state; }

// The saved flag counts only for a value made here; an existing one keeps its own. The order of
// the steps matters: the name must be set before HoldsStoredValue asks for the block name, and the
// check must come before any setter can save.
std::shared_ptr<VValue> VValueManager::FindValue(const TString& path, VValue::Creator create, bool saved) {
  std::shared_ptr<VValue> value = mRoot->GetItem(path);
  // An existing value is returned whatever its kind. A setter for another kind then runs the base
  // class version: VStringValue, for example, does not override SetNumber.
  if (value || !create) return value;
  value = create();
  if (!value) return value;
  value->SetContext(mContext);
  value->SetSaved(saved);
  value->SetName(path);
  // Its declaration may be what a value file that failed held: the
  // player's stored value under the name stays as it is.
  if (!mFailedValueFiles.empty() && HoldsStoredValue(*value)) value->KeepStoredValue();
  mRoot->AddItem(path, value);
  return value;
}

// Answers false when there is no state, no preferences or no current user (a negative index), as
// nothing stored can then be looked up.
bool VValueManager::HoldsStoredValue(const VValue& value) const {
  const std::shared_ptr<RState> state = mContext->state.lock();
  TPrefs* prefs = state ? state->GetPrefs() : nullptr;
  const int32_t user = state ? state->GetCurrentUser() : -1;
  return prefs != nullptr && user >= 0 && prefs->HasPref(value.BlockName(), user);
}

// The default comes back exactly as given; clamping applies only to a value that exists.
float VValueManager::GetReal(const TString& name, float defaultValue, bool clamp) {
  const auto value = FindValue(name);
  return value ? value->GetNumber(clamp) : defaultValue;
}

int32_t VValueManager::GetInt(const TString& name, int32_t defaultValue, bool clamp) {
  const auto value = FindValue(name);
  // Rounds down rather than towards zero, so 2.7 gives 2 and -1.5 gives -2.
  return value ? SaturatingInt32(std::floor(value->GetNumber(clamp))) : defaultValue;
}

uint32_t VValueManager::GetUint(const TString& name, uint32_t defaultValue, bool clamp) {
  const auto value = FindValue(name);
  if (!value) return defaultValue;
  // Goes through a signed 64-bit integer because converting a negative float straight to unsigned
  // is undefined. The last cast keeps the low 32 bits, so -1 reads as 4294967295 and 5000000000 as
  // 705032704.
  return static_cast<uint32_t>(static_cast<uint64_t>(SaturatingInt64(std::floor(value->GetNumber(clamp)))));
}

TString VValueManager::GetString(const TString& name, const TString& defaultValue) {
  const auto value = FindValue(name);
  return value ? value->GetString() : defaultValue;
}

bool VValueManager::GetBool(const TString& name, bool defaultValue) {
  const auto value = FindValue(name);
  return value ? value->GetBool() : defaultValue;
}

TLuaColor VValueManager::GetColor(const TString& name, const TLuaColor& defaultValue) {
  const auto value = FindValue(name);
  return value ? value->GetColor() : defaultValue;
}

std::shared_ptr<VLuaTable> VValueManager::GetTable(const TString& name, bool newHandle) {
  const auto value = FindValue(name);
  return value ? value->GetTable(newHandle) : nullptr;
}

// The save argument does double duty: it marks a newly made value as saved, and the calling setter
// passes it on again to say whether this write is stored.
std::shared_ptr<VValue> VValueManager::ValueForSetter(const TString& name, VValue::Creator create, bool save) {
  return FindValue(name, create, save);
}

void VValueManager::SetNumber(const TString& name, float value, bool save) {
  if (auto found = ValueForSetter(name, &VNumberValue::Create, save)) found->SetNumber(value, save);
}

void VValueManager::SetString(const TString& name, const TString& value, bool save) {
  if (auto found = ValueForSetter(name, &VStringValue::Create, save)) found->SetString(value, save);
}

void VValueManager::SetBool(const TString& name, bool value, bool save) {
  if (auto found = ValueForSetter(name, &VBoolValue::Create, save)) found->SetBool(value, save);
}

void VValueManager::SetColor(const TString& name, const TLuaColor& color, bool save) {
  if (auto found = ValueForSetter(name, &VColorValue::Create, save)) found->SetColor(color, save);
}

void VValueManager::SetTable(const TString& name, const std::shared_ptr<VLuaTable>& table, bool save) {
  if (auto found = ValueForSetter(name, &VTableValue::Create, save)) found->SetTable(table, save);
}

float VValueManager::AddToValue(const TString& name, float delta, bool save) {
  const auto found = ValueForSetter(name, &VNumberValue::Create, save);
  // With no value to add to, the result is the delta itself, as if the sum had started from zero.
  return found ? found->AddNumber(delta, save) : delta;
}

void VValueManager::SaveValue(const TString& name) {
  // A missing name is passed over; neither saving nor loading creates a value.
  if (const auto value = FindValue(name)) value->Save();
}

void VValueManager::LoadValue(const TString& name) {
  if (const auto value = FindValue(name)) value->Load();
}

void VValueManager::SaveGroup(const TString& path, bool recursive) { mRoot->SaveRecursive(path, recursive); }

void VValueManager::LoadGroup(const TString& path, bool recursive) { mRoot->LoadRecursive(path, recursive); }

// Drops one trailing dot at most, so "ui." lists the group "ui". The length test keeps an empty
// path from being indexed at -1.
std::shared_ptr<VValueGroup> VValueManager::GroupForListing(const TString& path) {
  TString trimmed = path;
  if (trimmed.Length() > 0 && trimmed.CharAt(trimmed.Length() - 1) == '.') trimmed = trimmed.Substr(0, trimmed.Length() - 1);
  return mRoot->GetGroup(trimmed);
}

std::vector<TString> VValueManager::GetValuesInGroup(const TString& path, int32_t depth) {
  std::vector<TString> names;
  const auto group = GroupForListing(path);
  if (!group) return names;
  std::vector<std::shared_ptr<VValue>> values;
  group->CollectItems(values, depth);
  for (const auto& value : values) {
    if (value) names.push_back(value->GetName());
  }
  return names;
}

std::vector<TString> VValueManager::GetGroupsInGroup(const TString& path) {
  std::vector<TString> names;
  const auto group = GroupForListing(path);
  if (!group) return names;
  // Lists direct children only, with no depth as in GetValuesInGroup. The children are keyed by
  // hash, so callers should not expect the names in alphabetical order.
  for (const auto& [hash, entry] : group->Children()) {
    if (entry.value) names.push_back(entry.value->GetName());
  }
  return names;
}

// Nothing is rolled back on failure: values declared before the error stay in the tree. The set of
// failed files is keyed by the normalised name, so a later good run under another spelling of the
// path still clears the entry.
void VValueManager::LoadValueFile(const TString& path) {
  if (!mMainState) return;
  TString error;
  int openError = 0;
  if (LuaRunScriptFile(mMainState, path, &error, &openError)) {
    // Run whole again (the reload at a change of player): its values are
    // all declared, and values made from now on are saved as ever.
    mFailedValueFiles.erase(NormaliseAssetName(path));
    return;
  }
  // Values it declares may be missing until it runs whole; a setter that
  // makes one afresh meanwhile must not save its default over the
  // player's (FindValue). The player hears which file and why, once.
  mFailedValueFiles.insert(NormaliseAssetName(path));
  constexpr const char* kKept = "the saved values are kept as they are";
  if (openError != 0) {
    ReportContentError(path, 0, 0,
                       TString::Format("the value file cannot be opened (%s); %s",
                                       std::strerror(openError), kKept));
    return;
  }
  ContentError fault = ParseLuaError(error, path);
  fault.reason += TString("; ") + kKept;
  ReportContentError(fault);
}

void VValueManager::RunScript(const TString& path) {
  if (!mMainState) return;
  TString error;
  int openError = 0;
  if (LuaRunScriptFile(mMainState, path, &error, &openError)) return;
  // A plain script: named as any script that fails, with nothing said of
  // saved values, which it does not declare.
  if (openError != 0) {
    ReportContentError(path, 0, 0,
                       TString::Format("the script cannot be opened (%s)", std::strerror(openError)));
    return;
  }
  ReportContentError(ParseLuaError(error, path));
}

// The Lua function defined here only wraps its table in a second function. That delay is needed
// because Lua evaluates inner tables before the outer call: in ValueGroup{name="a",
// NumberValue{name="b"}} the number is described before the group is open, and it is created as
// "a.b" only when the group runs its contents. The creation function is recorded even when there
// is no Lua state.
void VValueManager::DefineDeclarator(const TString& name, VValue::Creator create) {
  if (!IsPlainLuaName(name)) return;
  mDeclarators[name] = create;
  if (!mMainState) return;
  LuaRunEngineText(mMainState, TString::Format("function %s(t) return function() if( value )then "
                                               "value.Lua_CreateValue(%s, t); end end end ",
                                               name.CStr(), LuaQuoteString(name).CStr()));
}

// Groups are pushed and popped at the front, so the front is the innermost. It can be null if the
// parent gave no group, which is why callers test the result.
std::shared_ptr<VValueGroup> VValueManager::CurrentGroup() const {
  return mOpenGroups.empty() ? mRoot : mOpenGroups.front();
}

// Runs when a declaration is executed, not when it is written. InitFromLua must come before the
// naming, since it supplies the local name, and loading comes last, once the context and full name
// are in place.
void VValueManager::Lua_CreateValue(const TString& declarator, const std::shared_ptr<VLuaTable>& declaration) {
  if (declarator.IsEmpty()) return;
  const auto found = mDeclarators.find(declarator);
  if (found == mDeclarators.end() || !found->second) return;
  if (!DeclaredNameKept(declaration, declarator.CStr())) return;
  const std::shared_ptr<VValue> value = found->second();
  if (!value) return;
  value->SetContext(mContext);
  value->InitFromLua(declaration);
  const TString& local = value->GetLocalName();
  value->SetName(mGroupPrefix.IsEmpty() ? local : mGroupPrefix + "." + local);
  // The group is already the right branch, so the value is added under its local name: "b" goes
  // into group "a" while the value itself is called "a.b". FindValue instead adds by full path
  // from the root.
  if (const auto group = CurrentGroup()) group->AddItem(local, value);
  if (value->IsSaved()) value->Load();
}

void VValueManager::Lua_MakeValueGroup(const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->IsValid() || !table->IsTable()) return;
  if (!DeclaredNameKept(table, "ValueGroup")) return;
  const TString name = table->GetString("name", TString());
  // With 32 groups open, the next one is refused. This happens before the prefix or the list
  // changes, so returning here leaves nothing to undo.
  if (name.IsEmpty() || mOpenGroups.size() >= kMaxOpenGroups) return;
  const auto parent = CurrentGroup();
  const std::shared_ptr<VValueGroup> group = parent ? parent->GetGroup(name) : nullptr;
  // Reopening a group normally adds to what it holds; "clear" empties it first, before the new
  // declarations run.
  if (group && table->GetBool("clear", false)) group->Clear();
  mGroupPrefix = mGroupPrefix.IsEmpty() ? name : mGroupPrefix + "." + name;
  // Pushed even when null, so that the pop below always matches.
  mOpenGroups.push_front(group);
  lua_State* L = table->GetState();
  const int top = lua_gettop(L);
  if (table->Push(L)) LuaRunTableFunctions(L);
  // Puts the stack back to its earlier height whether or not the push worked and whatever the run
  // left behind.
  lua_settop(L, top);
  mOpenGroups.pop_front();
  // Cuts the last part off the prefix to return to the parent: "a.b" becomes "a", and "a", having
  // no dot, becomes empty.
  const int dot = mGroupPrefix.FindChar('.', TString::kBackward);
  mGroupPrefix = dot < 0 ? TString() : mGroupPrefix.Substr(0, static_cast<unsigned>(dot));
}

// The argument after the required ones is optional and asks for saving, so "setnumber score 5 1"
// sets and saves while "setnumber score 5" only sets. A set word with too few arguments matches no
// branch and is answered with false.
bool VValueManager::HandleCommand(const TString& word, const std::vector<TString>& arguments, TString& reply) {
  (void)reply;
  const size_t count = arguments.size();
  if (word == "setnumber" && count >= 2) {
    SetNumber(arguments[0], CommandFloat(arguments[1]), count > 2 && CommandBool(arguments[2]));
    return true;
  }
  if (word == "setboolean" && count >= 2) {
    SetBool(arguments[0], CommandBool(arguments[1]), count > 2 && CommandBool(arguments[2]));
    return true;
  }
  if (word == "setstring" && count >= 2) {
    SetString(arguments[0], arguments[1], count > 2 && CommandBool(arguments[2]));
    return true;
  }
  // Needs the name and all four components, so the save word is the sixth argument, as in
  // "setcolor tint 1 0 0 1 true".
  if (word == "setcolor" && count >= 5) {
    const TLuaColor color{CommandFloat(arguments[1]), CommandFloat(arguments[2]), CommandFloat(arguments[3]),
                          CommandFloat(arguments[4])};
    SetColor(arguments[0], color, count > 5 && CommandBool(arguments[5]));
    return true;
  }
  if (word == "clear") ClearValues();
  return false;
}
