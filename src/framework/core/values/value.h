#pragma once

#include <cstdint>
#include <memory>

#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_composite_values.h"

class RState;
class IStringTable;
class TXmlNode;
class VLuaFunction;
class VLuaTable;
struct lua_State;

// What values reach beyond themselves: the application state (for their
// state blocks), the main Lua state (tables set from other states are copied
// into it) and the string table (number display). The value store owns one
// and hands it to every value it makes; a value without one has no state.
struct VValueContext {
  std::weak_ptr<RState> state;
  lua_State* mainState = nullptr;
  IStringTable* strings = nullptr;
};

// A typed, named piece of game state: declared by scripts, read and changed
// through the value store, optionally computed by a Lua function ("value" in
// its declaration) and kept per user in a state block "VALUE_<path>". The
// base answers the neutral result of every operation; each kind overrides
// the operations of its own type and ignores the others.
class VValue : public std::enable_shared_from_this<VValue> {
  DECLARE_ROOT_KIND_MADE_BY(VValue, Create)

  // A value of the class, with an empty name and the kind's defaults.
  static std::shared_ptr<VValue> Create();
  using Creator = std::shared_ptr<VValue> (*)();

  // An empty name is replaced by "value_<n>" from the process-wide counter.
  VValue(const TString& name, bool saved);
  virtual ~VValue();
  VValue(const VValue&) = delete;
  VValue& operator=(const VValue&) = delete;

  virtual void InitFromSettings(const TXmlNode& node);
  virtual void InitFromLua(const std::shared_ptr<VLuaTable>& table);
  virtual void Load() {}
  // Copies the value into its state block of the current user, which
  // writes the preferences file; nothing for a value that keeps the
  // player's stored one (KeepStoredValue).
  void Save() {
    if (!mKeepsStoredValue) SaveToBlock();
  }
  virtual void Reset() {}
  virtual float GetNumber(bool clamp) { return (void)clamp, 0.0f; }
  virtual TString GetString() { return TString(); }
  virtual TLuaColor GetColor() { return TLuaColor{0, 0, 0, 1}; }
  virtual bool GetBool() { return false; }
  virtual std::shared_ptr<VLuaTable> GetTable(bool newHandle);
  virtual void SetTable(const std::shared_ptr<VLuaTable>& table, bool save) { (void)table, (void)save; }
  virtual void SetColor(const TLuaColor& color, bool save) { (void)color, (void)save; }
  virtual void SetBool(bool value, bool save) { (void)value, (void)save; }
  virtual void SetString(const TString& value, bool save) { (void)value, (void)save; }
  virtual void SetNumber(float value, bool save) { (void)value, (void)save; }
  virtual float AddNumber(float delta, bool save) { return (void)delta, (void)save, 0.0f; }
  virtual bool InRange(float value) { return (void)value, false; }
  virtual bool IsNumber() const { return false; }
  virtual bool IsString() const { return false; }
  virtual bool IsBool() const { return false; }
  virtual bool IsColor() const { return false; }
  virtual bool IsTable() const { return false; }
  // One line of Lua-like text naming the value by its local name.
  virtual TString ToText() { return TString(); }

  // The path name (group path, ".", local name), which keys the block.
  void SetName(const TString& path) { mPathName = path; }
  TString GetName() const { return mPathName; }
  const TString& GetLocalName() const { return mLocalName; }
  TString BlockName() const { return TString::Format("VALUE_%s", mPathName.CStr()); }
  bool IsSaved() const { return mSaved; }
  void SetSaved(bool saved) { mSaved = saved; }
  void SetContext(std::shared_ptr<VValueContext> context) { mContext = std::move(context); }
  // Marks a value made afresh in place of one the player has stored that
  // could not be declared (its value file failed): saving it would put its
  // default over the player's progress, so it is never saved.
  void KeepStoredValue() { mKeepsStoredValue = true; }

  // The default-name counter (shared by all kinds).
  static int32_t GetDefaultNameCounter();

 protected:
  // The kind's own saving: the current value into its state block.
  virtual void SaveToBlock() {}
  // Calls the value function (when present and alive) for one result and
  // answers the state with the result on top, or null.
  lua_State* CallValueFunction();
  // Where the value function was written: its script file (as reports name
  // it) and the line its definition begins on; false without one.
  bool ValueFunctionPlace(TString& file, int& line) const;
  // The application state, or null.
  std::shared_ptr<RState> GetState() const;
  const std::shared_ptr<VValueContext>& GetContext() const { return mContext; }
  // Makes the block on first use (per user, registered with the state);
  // `make` builds it. Empty without a state.
  template <typename Block, typename Make>
  std::shared_ptr<Block> EnsureBlock(std::shared_ptr<Block>& block, Make make);
  // Takes the block out of the state's list (destructors of the kinds).
  void ForgetBlock(const std::shared_ptr<class RBlock>& block);

 private:
  TString mLocalName;
  TString mPathName;
  bool mSaved;
  bool mKeepsStoredValue = false;
  std::shared_ptr<VLuaFunction> mFunction;
  std::shared_ptr<VValueContext> mContext;
};

// Number conversions that stay defined for every float: NaN gives 0 and
// values beyond the integer's range give its nearest end.
int32_t SaturatingInt32(double value);
int64_t SaturatingInt64(double value);
