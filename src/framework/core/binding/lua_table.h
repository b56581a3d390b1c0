#pragma once

#include <climits>
#include <memory>

#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_wrapper.h"

struct StoredTextLeftOut;

// A handle on a Lua table with the reads and writes framework code needs on
// description tables: typed reads with defaults by key and by array index,
// typed writes, two kinds of inheritance, the bookkeeping sub-table
// "__vlua_metrics" in which the framework keeps its own marks on script
// tables, and iteration.
//
// Inheritance: a field missing from the table is looked up along its Lua
// "parent" fields (t.parent, t.parent.parent, ...), then in the parent
// handle set on this side (a style, the block of a sprite state), which in
// turn looks in its own table, its "parent" fields and its parent handle.
// The depth argument of the keyed reads counts parent-handle levels: 0 reads
// the table and its "parent" fields only, kOwnDepth takes the handle's
// inheritDepth (1 when created), a negative depth climbs the whole chain.
//
// Field reads and writes go through the table's metatable ("__index",
// "__newindex") as Lua code would; a metamethod that fails is logged and the
// read gives the default (the write is dropped). The bookkeeping sub-table is
// the framework's own and not part of the table's data: it is read and
// stored raw, so a table that inherits through "__index" never shares the
// marks (callback id, text form) of the table it inherits from.
//
// Nothing here raises a Lua error or throws. Every operation that does not
// answer a state leaves the stacks as it found them; PushField and
// PushElement leave exactly one value on the state they answer.
class VLuaTable : public VLuaWrapper {
 public:
  // The depth argument that stands for the handle's own inheritDepth.
  static constexpr int kOwnDepth = INT_MIN;
  // Chains of "parent" fields, and of parent handles, longer than this are
  // treated as ending: they loop.
  static constexpr int kMaxParentDepth = 32;

  // Takes the table on top of L (consumed); a value of another type is
  // popped and the handle is invalid, as it is for a null state.
  explicit VLuaTable(lua_State* L);

  // --- creation ---------------------------------------------------------
  // A handle on the table on top of L (consumed; see the constructor) with
  // the given parent handle, set in every case.
  static std::shared_ptr<VLuaTable> FromStack(lua_State* L,
                                              std::shared_ptr<VLuaTable> parent = nullptr);
  // A new empty table of L (invalid handle for a null state).
  static std::shared_ptr<VLuaTable> NewTable(lua_State* L,
                                             std::shared_ptr<VLuaTable> parent = nullptr);
  // A new handle on this table pushed onto `target` (null: its own state):
  // the same table within one world, a deep copy in another; same parent.
  // Invalid when the table cannot be pushed there.
  std::shared_ptr<VLuaTable> CopyTo(lua_State* target) const;
  void SetParent(std::shared_ptr<VLuaTable> parent) { mParent = std::move(parent); }
  const std::shared_ptr<VLuaTable>& GetParent() const { return mParent; }
  void SetInheritDepth(int depth) { mInheritDepth = depth; }
  int GetInheritDepth() const { return mInheritDepth; }

  // --- lookup primitives -------------------------------------------------
  // Pushes the field found along the inheritance described above and answers
  // the state that holds it on top (a parent handle's own state when it was
  // found there); null, with nothing pushed, when nothing was found.
  lua_State* PushField(const char* key, int depth = kOwnDepth) const;
  // With this table on top of its state: looks the key up along its "parent"
  // fields. Found: the value is pushed above the table (true); otherwise the
  // stack is left as it was (false).
  bool PushInheritedField(const char* key) const;
  // Pushes t[index] when it is not nil and answers the state; null, nothing
  // pushed, otherwise. Index reads never inherit.
  lua_State* PushElement(double index) const;
  bool HasField(const char* key, int depth = kOwnDepth) const;
  // The number of consecutive non-nil entries t[1], t[2], ... of the table
  // itself: not through "__index", which may answer every index.
  int GetCount() const;

  // --- typed reads by key: the default when absent or of another type ----
  TString GetString(const char* key, const TString& defaultValue, int depth = kOwnDepth) const;
  bool GetBool(const char* key, bool defaultValue, int depth = kOwnDepth) const;
  // A number, or text that reads as one, truncated toward zero.
  int GetInt(const char* key, int defaultValue, int depth = kOwnDepth) const;
  // A number, or text that reads as one.
  float GetFloat(const char* key, float defaultValue, int depth = kOwnDepth) const;
  // Composite values: a table found gives its array entries as they are (a
  // short table gives zeros for the missing ones); anything else the default.
  TLuaColor GetColor(const char* key, const TLuaColor& defaultValue, int depth = kOwnDepth) const;
  TVec2 GetVector2(const char* key, const TVec2& defaultValue, int depth = kOwnDepth) const;
  TVec3 GetVector3(const char* key, const TVec3& defaultValue, int depth = kOwnDepth) const;
  TRect GetRect(const char* key, const TRect& defaultValue, int depth = kOwnDepth) const;
  // The field as a function handle; empty when it is not a function.
  std::shared_ptr<VLuaFunction> GetFunction(const char* key, int depth = kOwnDepth) const;
  // The field as a handle on the table found (an inherited table itself, not
  // a copy), without a parent handle. When nothing was found and `create` is
  // set, a new empty table is stored under the key in this table itself.
  // Empty when there is no table to give.
  std::shared_ptr<VLuaTable> GetTable(const char* key, bool create, int depth = kOwnDepth) const;

  // --- typed reads by index (no inheritance) -----------------------------
  TString GetStringAt(double index, const TString& defaultValue) const;
  bool GetBoolAt(double index, bool defaultValue) const;
  TLuaColor GetColorAt(double index, const TLuaColor& defaultValue) const;
  std::shared_ptr<VLuaTable> GetTableAt(double index, bool create) const;

  // --- writes: nothing happens on an invalid handle ----------------------
  void SetNumber(const char* key, double value) const;
  void SetNumberAt(double index, double value) const;
  void SetString(const char* key, const TString& value) const;
  void SetStringAt(double index, const TString& value) const;
  void SetStringAt(double index, const char* value) const;
  void SetBool(const char* key, bool value) const;
  void SetColor(const char* key, const TLuaColor& value, bool named) const;
  void SetVector2(const char* key, const TVec2& value, bool named) const;
  void SetRect(const char* key, const TRect& value, bool named) const;
  void SetPointAt(double index, const TLuaPoint& value, bool named) const;
  // Another handle's table, or any other handle's value, pushed across
  // states as needed; nothing for an empty or invalid handle, or a value
  // that cannot cross.
  void SetTable(const char* key, const std::shared_ptr<VLuaTable>& table) const;
  void SetTableAt(double index, const std::shared_ptr<VLuaTable>& table) const;
  void SetWrapper(const char* key, const std::shared_ptr<VLuaWrapper>& value) const;
  void SetWrapperAt(double index, const std::shared_ptr<VLuaWrapper>& value) const;

  // One iteration step: start with an empty key handle, call until false.
  // A table value comes back as a table handle whose parent is this table,
  // a function as a function handle.
  bool Next(std::shared_ptr<VLuaWrapper>* key, std::shared_ptr<VLuaWrapper>* value) const;

  // --- bookkeeping -------------------------------------------------------
  // Pushes "__vlua_metrics" onto the table's state, creating it when
  // missing; false (nothing pushed) for an invalid handle.
  bool PushMetricsTable() const;
  void SetMetricString(const char* name, const TString& value) const;
  void SetMetricBool(const char* name, bool value) const;
  // Marks the table to be written as the argument of `function` (as a call
  // in parentheses with `callForm`).
  void SetFunctionInfo(const TString& function, bool callForm) const;

  // --- whole tables ------------------------------------------------------
  // Stores the table (moved or copied onto L; null: its own state) as the
  // global `name` of L.
  void SetAsGlobal(lua_State* L, const TString& name) const;
  // The table as Lua text (see lua_table_text.h); empty for an invalid handle.
  TString Dump(const TString& name, bool pretty, bool noFilter, int precision = 2) const;
  // The same with the writer's bound given (LuaValueToBoundedText): false,
  // with `text` empty, when the text would be longer than `maxBytes`.
  bool DumpWithin(const TString& name, bool pretty, bool noFilter, int precision, size_t maxBytes,
                  TString* text) const;
  // The table's stored form (LuaValueToStoredText): every key and number as
  // it is, for a saved value. False, with `text` empty, when the text would
  // be longer than `maxBytes`; true with `text` empty for an invalid handle.
  // `leftOut` (when given) receives the pairs no text keeps, left out.
  bool StoredText(size_t maxBytes, TString* text, StoredTextLeftOut* leftOut = nullptr) const;
  // Runs the declarations of the table (LuaRunTableFunctions) and, with
  // `includeParents`, those of every parent handle up the chain, whatever
  // the inheritDepth.
  void RunDeclarations(bool includeParents) const;
  // Copies every pair of the other table into this one; false, with nothing
  // changed, when either is not a table.
  bool CopyFieldsFrom(const std::shared_ptr<VLuaWrapper>& other) const;

 private:
  lua_State* PushFieldAt(const char* key, int depth, int hops) const;
  // Pushes the table, stores t[key] = value (the key and value pushed by
  // the two functions; `pushValue` may answer false for nothing), pops.
  template <typename PushKey, typename PushValue>
  bool Store(PushKey pushKey, PushValue pushValue) const;
  // A new empty table stored under the key pushed by `pushKey`.
  template <typename PushKey>
  std::shared_ptr<VLuaTable> CreateTable(PushKey pushKey) const;

  std::shared_ptr<VLuaTable> mParent;
  int mInheritDepth = 1;
};

// The top value of L, popped, as a function handle (a function) or a table
// handle without parent (a table); empty for any other value and for a null
// state (nothing popped then).
std::shared_ptr<VLuaFunction> LuaPopFunction(lua_State* L);
std::shared_ptr<VLuaTable> LuaPopTable(lua_State* L);
// With the source table on top and the destination below it: stores every
// pair of the source into the destination (through its "__newindex") and
// pops both.
void LuaCopyFields(lua_State* L);
