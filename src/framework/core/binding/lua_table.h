#pragma once

#include <memory>

#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_wrapper.h"

// A handle on a Lua table with the reads the framework core needs: fields
// looked up through the table's "parent" chain, typed reads with defaults,
// and the bookkeeping sub-table "__vlua_metrics" in which the framework keeps
// its own marks on script tables. Reads never fail: a missing field, a field
// of another type or an invalid handle gives the default.
class VLuaTable : public VLuaWrapper {
 public:
  // Parent chains longer than this are treated as ending (they may loop).
  static constexpr int kMaxParentDepth = 32;

  explicit VLuaTable(lua_State* L) : VLuaWrapper(L) {}
  static std::shared_ptr<VLuaTable> FromStack(lua_State* L);
  // A handle on a new, empty table of L.
  static std::shared_ptr<VLuaTable> NewTable(lua_State* L);

  // Pushes the field onto the table's state, following "parent" up to
  // `depth` times when the table itself has no value; false (nil pushed)
  // when there is none. Nothing is pushed for an invalid handle.
  bool PushField(const char* key, int depth = kMaxParentDepth) const;
  // The field as a function handle (empty when it is not a function).
  std::shared_ptr<VLuaFunction> GetFunction(const char* key, int depth = kMaxParentDepth) const;
  int GetInt(const char* key, int defaultValue, int depth = kMaxParentDepth) const;
  // Writes a number field of the table itself.
  void SetNumber(const char* key, double value) const;
  // Pushes "__vlua_metrics", creating it when missing; false for an
  // invalid or non-table handle (nothing pushed).
  bool PushMetrics() const;
  // The number of array entries.
  int GetCount() const;

  // A parent handle: fields missing from this table (and its "parent"
  // chain) are looked up there, up to `inheritDepth` handle levels (1 when
  // created; 0 none; negative the whole chain, bounded by kMaxParentDepth).
  void SetParent(std::shared_ptr<VLuaTable> parent) { mParent = std::move(parent); }
  const std::shared_ptr<VLuaTable>& GetParent() const { return mParent; }
  void SetInheritDepth(int depth) { mInheritDepth = depth; }

  bool HasField(const char* key) const;
  TString GetString(const char* key, const TString& defaultValue) const;
  bool GetBool(const char* key, bool defaultValue) const;
  // A number, or text that reads as one; otherwise the default.
  float GetFloat(const char* key, float defaultValue) const;
  TLuaColor GetColor(const char* key, const TLuaColor& defaultValue) const;
  TVec2 GetVector2(const char* key, const TVec2& defaultValue) const;
  TRect GetRect(const char* key, const TRect& defaultValue) const;
  // The field as a table handle; with `create`, a missing field becomes a new
  // empty table of this table. Empty when there is no table to give.
  std::shared_ptr<VLuaTable> GetTable(const char* key, bool create) const;
  TString GetStringAt(int index, const TString& defaultValue) const;
  std::shared_ptr<VLuaTable> GetTableAt(int index, bool create) const;

  void SetString(const char* key, const TString& value) const;
  void SetBool(const char* key, bool value) const;
  void SetNumberAt(int index, double value) const;
  void SetStringAt(int index, const TString& value) const;
  void SetColor(const char* key, const TLuaColor& value, bool named) const;
  void SetRect(const char* key, const TRect& value, bool named) const;
  // Stores another handle's table (pushed across states as needed).
  void SetTable(const char* key, const std::shared_ptr<VLuaTable>& table) const;

  // One iteration step: start with an empty key handle, call until false.
  // A table value comes back as a table handle whose parent is this table.
  bool Next(std::shared_ptr<VLuaWrapper>* key, std::shared_ptr<VLuaWrapper>* value) const;

  void SetMetricString(const char* name, const TString& value) const;
  void SetMetricBool(const char* name, bool value) const;
  // Marks the table to be written as the argument of `function` (as a call
  // in parentheses with `callForm`).
  void SetFunctionInfo(const TString& function, bool callForm) const;
  // The table as Lua text (see lua_table_text.h); empty for an invalid handle.
  TString Dump(const TString& name, bool pretty, bool noFilter, int precision = 2) const;
  // Copies every pair of the other table into this one; false, with nothing
  // changed, when either is not a table.
  bool CopyFieldsFrom(const std::shared_ptr<VLuaWrapper>& other) const;

 private:
  // Pushes the found field (true) or nothing (false).
  bool PushFound(const char* key) const;
  // Pushes the table, stores key = the value pushed by `pushValue`, pops.
  template <typename PushValue>
  void Store(const char* key, PushValue pushValue) const;
  template <typename PushValue>
  void StoreAt(int index, PushValue pushValue) const;

  std::shared_ptr<VLuaTable> mParent;
  int mInheritDepth = 1;
};
