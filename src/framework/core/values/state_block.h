#pragma once

#include <cstdint>
#include <memory>

#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"

class RState;
class TPrefs;
class VLuaTable;

// One named, typed setting kept in the preferences store, in its global slot
// or in the slot of a user. A block has a default and a current value and
// loads and saves itself on request; every save writes the preferences file
// at once. A per-user block takes the user that is current at its first load
// or save and keeps it for its life. The block reaches the application state
// through a weak pointer, so a block that outlives the state simply stops
// loading and saving.
class RBlock : public std::enable_shared_from_this<RBlock> {
  DECLARE_ROOT_KIND(RBlock)

  RBlock(const TString& name, bool global) : mName(name), mGlobal(global) {}
  virtual ~RBlock() = default;
  RBlock(const RBlock&) = delete;
  RBlock& operator=(const RBlock&) = delete;

  // Current value back to the default.
  virtual void Reset() = 0;
  // Reads the current value from the store (nothing without a slot).
  virtual void Load() = 0;
  // Writes the current value to the store and the file.
  virtual void Save() = 0;

  TString GetName() const { return mName; }
  bool IsGlobal() const { return mGlobal; }
  // The store user index (-1: global, or not resolved yet).
  int32_t GetUser() const { return mUser; }
  void SetState(std::weak_ptr<RState> state) { mState = std::move(state); }

 protected:
  // The store and the user index to use, resolving a per-user block's user
  // on first use; null when there is no state, no store or no current user.
  TPrefs* ResolveSlot();
  // The same for a save; null also for a per-user block whose user is no
  // longer among the users (it was deleted, or lost with a damaged file),
  // said once for the block: a save there would write a player without a
  // name past the list.
  TPrefs* ResolveSlotToSave();

 private:
  TString mName;
  int32_t mUser = -1;
  bool mGlobal;
  bool mSaidNoUser = false;
  std::weak_ptr<RState> mState;
};

// A block of one plain value kind; `Traits` says how it is stored as text.
template <typename T, typename Traits>
class RValueBlock : public RBlock {
 public:
  RValueBlock(const TString& name, T defaultValue, bool global)
      : RBlock(name, global), mDefault(defaultValue), mValue(defaultValue) {}

  void Reset() override { mValue = mDefault; }
  void Load() override {
    if (TPrefs* prefs = ResolveSlot()) mValue = Traits::Read(*prefs, GetName(), mDefault, GetUser());
  }
  void Save() override {
    if (TPrefs* prefs = ResolveSlotToSave()) Traits::Write(*prefs, GetName(), mValue, GetUser());
  }

  const T& GetValue() const { return mValue; }
  void SetValue(const T& value) { mValue = value; }
  const T& GetDefault() const { return mDefault; }

 private:
  T mDefault;
  T mValue;
};

// How each kind is kept as text: integers through "%d" and atoi, booleans as
// 1 or 0 (anything else reads false), floats with the digits that read back
// as the same number whatever the locale (base::RoundTripNumberText; the
// six fixed decimals of earlier saves read as before), strings as they are.
struct IntBlockText {
  static int32_t Read(const TPrefs& prefs, const TString& key, int32_t fallback, int32_t user);
  static void Write(TPrefs& prefs, const TString& key, int32_t value, int32_t user);
};
struct BoolBlockText {
  static bool Read(const TPrefs& prefs, const TString& key, bool fallback, int32_t user);
  static void Write(TPrefs& prefs, const TString& key, bool value, int32_t user);
};
struct FloatBlockText {
  static float Read(const TPrefs& prefs, const TString& key, float fallback, int32_t user);
  static void Write(TPrefs& prefs, const TString& key, float value, int32_t user);
};
struct StringBlockText {
  static TString Read(const TPrefs& prefs, const TString& key, const TString& fallback, int32_t user);
  static void Write(TPrefs& prefs, const TString& key, const TString& value, int32_t user);
};

class RIntBlock : public RValueBlock<int32_t, IntBlockText> {
  DECLARE_KIND(RIntBlock, RBlock)
  using RValueBlock::RValueBlock;
};
class RBoolBlock : public RValueBlock<bool, BoolBlockText> {
  DECLARE_KIND(RBoolBlock, RBlock)
  using RValueBlock::RValueBlock;
};
class RFloatBlock : public RValueBlock<float, FloatBlockText> {
  DECLARE_KIND(RFloatBlock, RBlock)
  using RValueBlock::RValueBlock;
};
class RStringBlock : public RValueBlock<TString, StringBlockText> {
  DECLARE_KIND(RStringBlock, RBlock)
  using RValueBlock::RValueBlock;
};

// A Lua table kept as its stored text form (LuaValueToStoredText: every key
// and number as it was). Loading reads the text back without running Lua
// and merges its fields (one level) into the bound table; text saved in the
// older compact form loads as it always did, and text that is no whole
// table changes nothing, said once for the block. Saving writes the bound table,
// minus the keys its bookkeeping excludes and the pairs no text keeps (said
// once for the block), or, when its text is too long to be stored, says so
// and keeps what was stored. Reset changes nothing.
class VTableBlock : public RBlock {
  DECLARE_KIND(VTableBlock, RBlock)

  VTableBlock(const TString& name, std::shared_ptr<VLuaTable> table, std::shared_ptr<VLuaTable> defaultTable,
              bool global);

  void Reset() override {}
  void Load() override;
  void Save() override;
  void SetTable(std::shared_ptr<VLuaTable> table) { mTable = std::move(table); }
  const std::shared_ptr<VLuaTable>& GetTable() const { return mTable; }

 private:
  std::shared_ptr<VLuaTable> mTable;
  std::shared_ptr<VLuaTable> mDefaultTable;
  bool mSaidTooLong = false;  // a refused save was said on standard error
  bool mSaidLeftOut = false;  // pairs no text keeps, left out of a save, were said
  bool mSaidUnreadable = false;  // a stored text that is no whole table was said
};

std::shared_ptr<RIntBlock> MakeIntBlock(const TString& name, int32_t defaultValue, bool global);
std::shared_ptr<RBoolBlock> MakeBoolBlock(const TString& name, bool defaultValue, bool global);
std::shared_ptr<RFloatBlock> MakeFloatBlock(const TString& name, float defaultValue, bool global);
std::shared_ptr<RStringBlock> MakeStringBlock(const TString& name, const TString& defaultValue, bool global);
std::shared_ptr<VTableBlock> MakeTableBlock(const TString& name, std::shared_ptr<VLuaTable> table,
                                            std::shared_ptr<VLuaTable> defaultTable, bool global);

// The block as the kind `T` when its kind test accepts T's token, else empty.
template <typename T>
std::shared_ptr<T> BlockCast(const std::shared_ptr<RBlock>& block) {
  if (!block || !block->IsKindOf(T::TypeId())) return {};
  return std::static_pointer_cast<T>(block);
}
