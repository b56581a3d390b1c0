#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "core/platform/text/string.h"
#include "framework/core/binding/lua_table.h"

class VLuaMethodTable;
struct VLuaDoc;

// Pushes arguments described by a short format: each "%" and a letter pushes
// one value ("b" boolean from an int, "c" one-character string, "d"/"i" int,
// "f"/"n" double, "l" VLuaWrapper*, "m" ILuaMappable*, "s" C string, "%%"
// nothing, any other letter nil without consuming). Answers how many values
// were pushed; nothing for a null state.
int LuaPushArgs(lua_State* L, const char* format, ...);
int LuaPushArgsV(lua_State* L, const char* format, va_list args);

// A mix-in that keeps Lua callback tables registered by scripts and calls
// the function of an event's name in each of them, in the order of the ids
// the tables received on their first registration with any dispatcher.
// A callback answering false is dropped; tables whose script has closed are
// dropped by the next event. Callbacks may register and unregister tables
// (also the one being called) or clear them all while an event is fired.
class ILuaEventDispatcher {
 public:
  virtual ~ILuaEventDispatcher() = default;

  void RegisterCallbackTable(const std::shared_ptr<VLuaTable>& table);
  void UnregisterCallbackTable(const std::shared_ptr<VLuaTable>& table);
  void ClearCallbackTables() { mTables.clear(); }
  bool HasCallbackTables() const { return !mTables.empty(); }
  size_t GetCallbackTableCount() const { return mTables.size(); }

  // Calls `name` in every table with the formatted arguments.
  void FireEvent(const TString& name, const char* format, ...);
  // The Lua method "DoEvent": the event name, then any values copied to
  // each callback's state.
  int DoEvent(lua_State* L);
  // The first table (by id) whose field `name` is a function; for an empty
  // name the first table.
  std::shared_ptr<VLuaTable> FindCallbackTable(const TString& name) const;

  // Adds "RegisterCallbackTable", "UnregisterCallbackTable",
  // "ClearCallbackTables" and "DoEvent".
  // `registerDoc`, when given, documents RegisterCallbackTable in place of
  // the common entry: the owner's own events and their arguments.
  void RegisterLuaMethods(VLuaMethodTable& methods, const VLuaDoc* registerDoc = nullptr);

 private:
  // Walks the tables; `pushArguments` pushes the arguments for a callback
  // onto its state and answers their count.
  void Dispatch(const char* name, const std::function<int(lua_State*)>& pushArguments);
  static uint32_t ReadCallbackId(const VLuaTable& table, bool assign);

  std::map<uint32_t, std::shared_ptr<VLuaTable>> mTables;
};
