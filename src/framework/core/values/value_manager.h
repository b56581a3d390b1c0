#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/command_handler.h"
#include "framework/core/values/value_group.h"

class RState;
class IStringTable;

// The value store, the Lua package "value": the tree of named game values
// under one root group. Scripts declare values in value files (the globals
// "MakeValues", "ValueGroup" and one declarator per kind, such as
// "NumberValue"); code and scripts read and write them by dotted path, the
// setters creating a missing value of their kind. Values marked saved load
// from the current user's state blocks when declared; saving is always
// explicit. As a console handler it takes "setnumber", "setboolean",
// "setstring" and "setcolor". Every access walks the path from the root.
// Main thread only.
class VValueManager final : public ICommandHandler, public ILuaPackage {
 public:
  // Groups nested deeper than this while declarations run are refused (a
  // group table that contains itself would otherwise never end).
  static constexpr size_t kMaxOpenGroups = 32;

  // Publishes "value", "MakeValues", "ValueGroup" and the declarators on
  // `mainState` (which may be null); registers with `console` when given.
  VValueManager(lua_State* mainState, IStringTable* strings, VConsoleManager* console);
  ~VValueManager() override;

  // The application state that values keep their blocks in (null: none).
  void SetState(const std::shared_ptr<RState>& state);
  lua_State* GetLuaState() const { return mMainState; }
  const std::shared_ptr<VValueGroup>& GetRoot() const { return mRoot; }

  // The value at the path; with a creation function a missing one is made
  // (not read from a declaration, not loaded) with the saved flag given.
  std::shared_ptr<VValue> FindValue(const TString& path, VValue::Creator create = nullptr, bool saved = false);

  float GetReal(const TString& name, float defaultValue, bool clamp);
  int32_t GetInt(const TString& name, int32_t defaultValue, bool clamp);
  uint32_t GetUint(const TString& name, uint32_t defaultValue, bool clamp);
  TString GetString(const TString& name, const TString& defaultValue);
  bool GetBool(const TString& name, bool defaultValue);
  TLuaColor GetColor(const TString& name, const TLuaColor& defaultValue);
  // Empty for a missing value.
  std::shared_ptr<VLuaTable> GetTable(const TString& name, bool newHandle);
  void SetNumber(const TString& name, float value, bool save);
  void SetString(const TString& name, const TString& value, bool save);
  void SetBool(const TString& name, bool value, bool save);
  void SetColor(const TString& name, const TLuaColor& color, bool save);
  void SetTable(const TString& name, const std::shared_ptr<VLuaTable>& table, bool save);
  float AddToValue(const TString& name, float delta, bool save);

  void SaveValue(const TString& name);
  void LoadValue(const TString& name);
  void SaveGroup(const TString& path, bool recursive);
  void LoadGroup(const TString& path, bool recursive);
  void SaveAllValues() { SaveGroup(TString(), true); }
  void LoadAllValues() { LoadGroup(TString(), true); }
  void ClearValues() { mRoot->Clear(); }

  // Path names of the group's values (depth 0: its own; n: n levels more;
  // negative: all) and names of its child groups. A trailing "." is ignored.
  std::vector<TString> GetValuesInGroup(const TString& path, int32_t depth);
  std::vector<TString> GetGroupsInGroup(const TString& path);

  // Runs a value file. One that cannot be opened or fails as it runs is
  // named once with why (on standard error and in the log), and from then
  // on, until it runs whole again, a value a setter makes afresh where the
  // current user has one stored is never saved (VValue::KeepStoredValue):
  // its declaration may be what failed, and its default would take the
  // place of the player's progress. A value made so stays unsaved.
  void LoadValueFile(const TString& path);
  // Runs a script file in the main state as LoadValueFile does (the Lua
  // "RunScript"); a failure is named as the script's own, and leaves the
  // values' saving as it was.
  void RunScript(const TString& path);
  // Records the creation function under the name and defines the Lua
  // declarator of that name. Names that are not plain Lua names are refused.
  void DefineDeclarator(const TString& name, VValue::Creator create);
  void Lua_CreateValue(const TString& declarator, const std::shared_ptr<VLuaTable>& declaration);
  void Lua_MakeValueGroup(const std::shared_ptr<VLuaTable>& group);

  bool HandleCommand(const TString& word, const std::vector<TString>& arguments, TString& reply) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  // The group that declarations go to: the innermost open one, or the root.
  std::shared_ptr<VValueGroup> CurrentGroup() const;
  // Finds or creates a value of the setter's kind.
  std::shared_ptr<VValue> ValueForSetter(const TString& name, VValue::Creator create, bool save);
  std::shared_ptr<VValueGroup> GroupForListing(const TString& path);
  // Whether the current user has a value stored under the value's block.
  bool HoldsStoredValue(const VValue& value) const;

  lua_State* mMainState;
  std::map<TString, VValue::Creator> mDeclarators;
  TString mGroupPrefix;
  std::shared_ptr<VValueGroup> mRoot;
  std::list<std::shared_ptr<VValueGroup>> mOpenGroups;
  std::shared_ptr<VValueContext> mContext;
  // The value files that failed and have not run whole since.
  std::set<TString> mFailedValueFiles;
};
