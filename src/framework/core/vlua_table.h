#pragma once

#include <memory>

#include "framework/core/vlua_wrapper.h"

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
};
