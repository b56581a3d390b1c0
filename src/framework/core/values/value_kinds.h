#pragma once

#include <cfloat>
#include <memory>

#include "framework/core/values/state_block.h"
#include "framework/core/values/value.h"

// The five kinds of game value. Each reads its declaration, answers its
// getter (calling the value function first when it has one: a read answers
// the value held before that refresh, so the refreshed one shows on the next
// read), stores through its setter without clamping and keeps itself in a
// state block of its own kind.

// A number with an optional range (applied by reads with clamp), currency
// display, a colour for negative amounts and a display label.
class VNumberValue final : public VValue {
  DECLARE_KIND_NAMED_MADE_BY(VNumberValue, VValue, "VNumberValue", Create)

  static std::shared_ptr<VValue> Create();
  VNumberValue(const TString& name, float defaultValue, bool saved);
  ~VNumberValue() override;

  void InitFromSettings(const TXmlNode& node) override;
  void InitFromLua(const std::shared_ptr<VLuaTable>& table) override;
  void Load() override;
  void Reset() override { mValue = mDefault; }
  float GetNumber(bool clamp) override;
  // The number as shown: localised, with currency, negative highlight or label.
  TString GetString() override;
  void SetNumber(float value, bool save) override;
  float AddNumber(float delta, bool save) override;
  bool InRange(float value) override { return mMin <= value && value <= mMax; }
  bool IsNumber() const override { return true; }
  TString ToText() override;

  void SetRange(float min, float max) { mMin = min, mMax = max; }

 protected:
  void SaveToBlock() override;

 private:
  std::shared_ptr<RFloatBlock> mBlock;
  float mValue;
  float mDefault;
  float mMin = -FLT_MAX;
  float mMax = FLT_MAX;
  bool mCurrency = false;
  bool mHighlightNegative = false;
  TLuaColor mNegativeColor{1, 0, 0, 1};
  TString mLabel;
};

class VStringValue final : public VValue {
  DECLARE_KIND_NAMED_MADE_BY(VStringValue, VValue, "VStringValue", Create)

  static std::shared_ptr<VValue> Create();
  VStringValue(const TString& name, const TString& defaultValue, bool saved);
  ~VStringValue() override;

  void InitFromSettings(const TXmlNode& node) override;
  void InitFromLua(const std::shared_ptr<VLuaTable>& table) override;
  void Load() override;
  void Reset() override { mValue = mDefault; }
  TString GetString() override;
  void SetString(const TString& value, bool save) override;
  bool IsString() const override { return true; }
  TString ToText() override;

 protected:
  void SaveToBlock() override;

 private:
  std::shared_ptr<RStringBlock> mBlock;
  TString mValue;
  TString mDefault;
};

class VBoolValue final : public VValue {
  DECLARE_KIND_NAMED_MADE_BY(VBoolValue, VValue, "VBoolValue", Create)

  static std::shared_ptr<VValue> Create();
  VBoolValue(const TString& name, bool defaultValue, bool saved);
  ~VBoolValue() override;

  void InitFromSettings(const TXmlNode& node) override;
  void InitFromLua(const std::shared_ptr<VLuaTable>& table) override;
  void Load() override;
  void Reset() override { mValue = mDefault; }
  TString GetString() override { return GetBool() ? "true" : "false"; }
  bool GetBool() override;
  void SetBool(bool value, bool save) override;
  bool IsBool() const override { return true; }
  TString ToText() override;

 protected:
  void SaveToBlock() override;

 private:
  std::shared_ptr<RBoolBlock> mBlock;
  bool mValue;
  bool mDefault;
};

// A colour of four floats, kept as one packed 0xAARRGGBB integer.
class VColorValue final : public VValue {
  DECLARE_KIND_NAMED_MADE_BY(VColorValue, VValue, "VColorValue", Create)

  static std::shared_ptr<VValue> Create();
  VColorValue(const TString& name, const TLuaColor& defaultValue, bool saved);
  ~VColorValue() override;

  void InitFromSettings(const TXmlNode& node) override;
  void InitFromLua(const std::shared_ptr<VLuaTable>& table) override;
  void Load() override;
  void Reset() override { mValue = mDefault; }
  TLuaColor GetColor() override;
  void SetColor(const TLuaColor& color, bool save) override;
  bool IsColor() const override { return true; }
  TString ToText() override;

  // 0xAARRGGBB, each component times 255 truncated (limited to 0..255).
  static int32_t Pack(const TLuaColor& color);
  static TLuaColor Unpack(int32_t packed);

 protected:
  void SaveToBlock() override;

 private:
  std::shared_ptr<RIntBlock> mBlock;
  TLuaColor mValue;
  TLuaColor mDefault;
};

// A Lua table of the main state, stored as its text form; a key filter
// ("exclude" or "include" in the declaration) chooses what is saved.
class VTableValue final : public VValue {
  DECLARE_KIND_NAMED_MADE_BY(VTableValue, VValue, "VTableValue", Create)

  static std::shared_ptr<VValue> Create();
  VTableValue(const TString& name, const std::shared_ptr<VLuaTable>& table, bool saved);
  ~VTableValue() override;

  void InitFromLua(const std::shared_ptr<VLuaTable>& table) override;
  void Load() override;
  void Reset() override;
  std::shared_ptr<VLuaTable> GetTable(bool newHandle) override;
  void SetTable(const std::shared_ptr<VLuaTable>& table, bool save) override;
  bool IsTable() const override { return true; }
  TString ToText() override;

 protected:
  void SaveToBlock() override;

 private:
  std::shared_ptr<VTableBlock> GetBlock();

  std::shared_ptr<VTableBlock> mBlock;
  std::shared_ptr<VLuaTable> mDefaultTable;
  std::shared_ptr<VLuaTable> mKeyFilter;
  bool mIncludeMode = false;
  std::shared_ptr<VLuaTable> mCurrent;
};
