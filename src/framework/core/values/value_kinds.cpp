/*
 * Implements the number, string, boolean, colour and table kinds of game value. A declaration sets
 * the current and default value; Load and SaveToBlock then move the current one through a state
 * block made on first use and taken off the state's list by the destructor. Reading a value that
 * has a Lua function also changes it, because the result is stored. String, boolean, colour and
 * unclamped number reads still answer what was held before the call, so a new result shows at the
 * next read, while clamped numbers and tables answer the new one at once.
 */
#include "framework/core/values/value_kinds.h"

#include <algorithm>
#include <cmath>

#include "base/text/number_text.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/xml/xmlnode.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/framework_platform.h"
#include "framework/core/values/app_state.h"
#include "framework/core/values/kept_text.h"
#include "framework/core/values/localizer.h"

// The key is taken from the path name once, when the block is made, so SetName has to come before
// the first Load or Save; a later rename does not move the stored entry. Without a state nothing
// is made and the next call tries again.
template <typename Block, typename Make>
std::shared_ptr<Block> VValue::EnsureBlock(std::shared_ptr<Block>& block, Make make) {
  if (!block) {
    if (const std::shared_ptr<RState> state = GetState()) {
      block = make(BlockName());
      state->AddBlock(block);
    }
  }
  return block;
}

namespace {

// The top value, popped: a number or numeric text, else the default.
float PopFloat(lua_State* L, float defaultValue) {
  const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : defaultValue;
  lua_pop(L, 1);
  return value;
}

// A colour component as a byte: times 255, truncated, kept to 0..255.
int ComponentByte(float component) {
  const double scaled = static_cast<double>(component) * 255.0;
  // Written as a negation so that NaN also ends here instead of reaching the cast below.
  if (!(scaled > 0)) return 0;
  return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

// A component of a settings node: "0..255" and "0..1" both work.
float SettingsComponent(const TXmlNode& node, const char* name) {
  const float value = node.GetAttribute(name).ToFloat();
  // 128 becomes about 0.502 and 0.5 stays as it is. Exactly 1 counts as the full component, not as
  // one step of 255.
  return value > 1.0f ? value / 255.0f : value;
}

// A new handle on the same Lua table (empty for an empty handle).
std::shared_ptr<VLuaTable> SameTable(const std::shared_ptr<VLuaTable>& table) {
  if (!table) return {};
  // Only an empty input gives an empty pointer. A dead handle gives a handle on nothing, so
  // callers still have to ask IsValid.
  if (!table->IsValid() || !table->Push()) return std::make_shared<VLuaTable>(nullptr);
  return VLuaTable::FromStack(table->GetState());
}

}  // namespace

// Numbers.

std::shared_ptr<VValue> VNumberValue::Create() { return std::make_shared<VNumberValue>(TString(), 0.0f, false); }

VNumberValue::VNumberValue(const TString& name, float defaultValue, bool saved)
    : VValue(name, saved), mValue(defaultValue), mDefault(defaultValue) {}

// Done in each kind and not in the base destructor, because mBlock is already destroyed when that
// one runs.
VNumberValue::~VNumberValue() { ForgetBlock(mBlock); }

void VNumberValue::InitFromSettings(const TXmlNode& node) {
  VValue::InitFromSettings(node);
  mValue = mDefault = node.GetAttribute("value").ToFloat();
  // Both bounds are taken from the node even when it lacks them, whereas InitFromLua falls back to
  // the ones already held.
  mMax = node.GetAttribute("max").ToFloat();
  mMin = node.GetAttribute("min").ToFloat();
  mCurrency = node.GetAttribute("currency") == "true";
  // The node carries only the flag; the highlight uses the colour the value already has.
  mHighlightNegative = node.GetAttribute("highlightneg") == "true";
}

void VNumberValue::InitFromLua(const std::shared_ptr<VLuaTable>& table) {
  VValue::InitFromLua(table);
  if (!table) return;
  mValue = mDefault = table->GetFloat("value", 0.0f);
  mMax = table->GetFloat("max", mMax);
  mMin = table->GetFloat("min", mMin);
  mCurrency = table->GetBool("currency", mCurrency);
  // There is no separate flag in a Lua declaration: giving a colour is what turns the highlight
  // on.
  mHighlightNegative = table->HasField("negcolor");
  mNegativeColor = table->GetColor("negcolor", mNegativeColor);
  mLabel = table->GetString("label", TString());
}

void VNumberValue::Load() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeFloatBlock(key, mDefault, false); })) {
    block->Load();
    // The block's value is taken even when it had no slot to read from. An unsaved change is then
    // replaced by what the block last held, which is the default at first.
    mValue = block->GetValue();
  }
}

void VNumberValue::SaveToBlock() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeFloatBlock(key, mDefault, false); })) {
    block->SetValue(mValue);
    block->Save();
  }
}

// The function's result always lands in mValue, but only a clamped read answers it. With 3 held, a
// function answering 8 and bounds 0 to 10, GetNumber(false) gives 3 and GetNumber(true) gives 8.
float VNumberValue::GetNumber(bool clamp) {
  const float held = mValue;
  if (lua_State* L = CallValueFunction()) mValue = PopFloat(L, mValue);
  if (!clamp) return held;
  // Only the answer is clamped. mValue stays out of range, and SaveToBlock writes it that way.
  if (mValue > mMax) return mMax;
  if (mValue < mMin) return mMin;
  return mValue;
}

TString VNumberValue::GetString() {
  // The fraction is cut toward zero before the text is made, so 2.9 shows as 2.
  const int32_t amount = SaturatingInt32(GetNumber(true));
  const std::shared_ptr<VValueContext>& context = GetContext();
  IStringTable* strings = context ? context->strings : nullptr;
  const TString text = strings ? FormatLocalizedAmount(*strings, amount, mCurrency) : TString::Format("%d", amount);
  // A highlighted amount returns from here, so the label is applied only to the others. Asking
  // GetNumber again also runs the value function a second time, when there is one.
  if (mHighlightNegative && GetNumber(true) < 0) {
    // Each component becomes two hexadecimal digits: red 1, green 0.5 and blue 0 give FF7F00,
    // since 127.5 is cut to 127.
    return TString::Format("<font color='%.2X%.2X%.2X'>%s</font>", ComponentByte(mNegativeColor.r),
                           ComponentByte(mNegativeColor.g), ComponentByte(mNegativeColor.b), text.CStr());
  }
  // The amount's text fills the first of the five arguments and the rest stay empty. Without a
  // string table the plain amount is returned.
  if (!mLabel.IsEmpty() && strings) return strings->Expand(mLabel, {text, "", "", "", ""});
  return text;
}

// On a value with a function this lasts only until a read calls it, since a numeric result
// overwrites mValue.
void VNumberValue::SetNumber(float value, bool save) {
  mValue = value;
  if (save) Save();
}

float VNumberValue::AddNumber(float delta, bool save) {
  // The sum ignores the bounds. With 9 held and a maximum of 10, adding 5 answers 15 here, while a
  // clamped read gives 10.
  mValue += delta;
  if (save) Save();
  return mValue;
}

// Uses the clamped number, so writing the text runs the value function; strings, booleans and
// colours write what they hold without calling it.
TString VNumberValue::ToText() {
  return TString::Format("%s = VNumberValue( %s )", LuaQuoteString(GetLocalName()).CStr(),
                         base::PrintfNumberText(GetNumber(true), 'f', 4).c_str());
}

// Strings.

std::shared_ptr<VValue> VStringValue::Create() { return std::make_shared<VStringValue>(TString(), TString(), false); }

VStringValue::VStringValue(const TString& name, const TString& defaultValue, bool saved)
    : VValue(name, saved), mValue(defaultValue), mDefault(defaultValue) {}

VStringValue::~VStringValue() { ForgetBlock(mBlock); }

void VStringValue::InitFromSettings(const TXmlNode& node) {
  VValue::InitFromSettings(node);
  mValue = mDefault = node.GetAttribute("value");
}

void VStringValue::InitFromLua(const std::shared_ptr<VLuaTable>& table) {
  VValue::InitFromLua(table);
  if (!table) return;
  // Cleared before the field is looked at, so that a missing or refused text leaves the empty one
  // and not an earlier value.
  mValue = mDefault = TString();
  lua_State* L = table->PushField("value");
  if (L == nullptr) return;
  // A text holding a zero byte would be declared cut short: the value is
  // declared with the empty text instead (a saved one then loads what the
  // player has), and the declaration is named.
  if (AcceptKeptText(L, -1, "StringValue", [&] {
        return KeptTextRefusal{
            TString::Format("the text of \"%.64s\"", GetLocalName().CStr()),
            TString::Format("\"%.64s\" is declared with the empty text", GetLocalName().CStr())};
      })) {
    mValue = mDefault = LuaPopString(L, TString());
  } else {
    // The check leaves the field on the stack, so the refusing path has to pop it to keep the
    // stack level.
    lua_pop(L, 1);
  }
}

void VStringValue::Load() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeStringBlock(key, mDefault, false); })) {
    block->Load();
    mValue = block->GetValue();
  }
}

void VStringValue::SaveToBlock() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeStringBlock(key, mDefault, false); })) {
    block->SetValue(mValue);
    block->Save();
  }
}

TString VStringValue::GetString() {
  const TString held = mValue;
  lua_State* L = CallValueFunction();
  if (L == nullptr) return held;
  const size_t zeroAt = LuaZeroByteOf(L, -1);
  if (zeroAt == kNoZeroByte) {
    // The text held so far is the fallback, and the caller still gets the copy made before the
    // call.
    mValue = LuaPopString(L, mValue);
    return held;
  }
  // A text holding a zero byte is left as a result of another kind is: the
  // value keeps the text it held; the function is named at its definition.
  TString file;
  int line = 0;
  // The answer can be ignored: without a known place, file stays empty and line stays 0, and the
  // report is made with those.
  ValueFunctionPlace(file, line);
  SayKeptTextRefusedAt(
      file, line, L, -1, zeroAt, "StringValue",
      {TString::Format("the text the value function of \"%.64s\" answered", GetName().CStr()),
       TString::Format("\"%.64s\" keeps the text it held", GetName().CStr())});
  // The report reads the refused text from the stack, so it can be popped only now.
  lua_pop(L, 1);
  return held;
}

void VStringValue::SetString(const TString& value, bool save) {
  mValue = value;
  if (save) Save();
}

TString VStringValue::ToText() {
  return TString::Format("%s = VStringValue( %s )", LuaQuoteString(GetLocalName()).CStr(),
                         LuaQuoteString(mValue).CStr());
}

// Booleans.

std::shared_ptr<VValue> VBoolValue::Create() { return std::make_shared<VBoolValue>(TString(), false, false); }

VBoolValue::VBoolValue(const TString& name, bool defaultValue, bool saved)
    : VValue(name, saved), mValue(defaultValue), mDefault(defaultValue) {}

VBoolValue::~VBoolValue() { ForgetBlock(mBlock); }

void VBoolValue::InitFromSettings(const TXmlNode& node) {
  VValue::InitFromSettings(node);
  // Only the exact text "true" counts; "1" or "True" gives false.
  mValue = mDefault = node.GetAttribute("value") == "true";
}

void VBoolValue::InitFromLua(const std::shared_ptr<VLuaTable>& table) {
  VValue::InitFromLua(table);
  if (table) mValue = mDefault = table->GetBool("value", false);
}

void VBoolValue::Load() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeBoolBlock(key, mDefault, false); })) {
    block->Load();
    mValue = block->GetValue();
  }
}

void VBoolValue::SaveToBlock() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeBoolBlock(key, mDefault, false); })) {
    block->SetValue(mValue);
    block->Save();
  }
}

bool VBoolValue::GetBool() {
  const bool held = mValue;
  if (lua_State* L = CallValueFunction()) mValue = LuaPopBool(L, mValue);
  return held;
}

void VBoolValue::SetBool(bool value, bool save) {
  mValue = value;
  if (save) Save();
}

TString VBoolValue::ToText() {
  return TString::Format("%s = VBoolValue( %s )", LuaQuoteString(GetLocalName()).CStr(), mValue ? "true" : "false");
}

// Colours.

std::shared_ptr<VValue> VColorValue::Create() {
  return std::make_shared<VColorValue>(TString(), TLuaColor{0, 0, 0, 1}, false);
}

VColorValue::VColorValue(const TString& name, const TLuaColor& defaultValue, bool saved)
    : VValue(name, saved), mValue(defaultValue), mDefault(defaultValue) {}

VColorValue::~VColorValue() { ForgetBlock(mBlock); }

// Puts alpha in the highest byte, then red, green and blue, so that a colour fits an integer
// block. Opaque red (1, 0, 0, 1) becomes 0xFFFF0000, which is stored as -65536.
int32_t VColorValue::Pack(const TLuaColor& color) {
  // The bytes are widened to unsigned before shifting, because an alpha of 128 or more would not
  // fit a signed int once moved up 24 bits.
  const uint32_t packed = static_cast<uint32_t>(ComponentByte(color.a)) << 24 |
                          static_cast<uint32_t>(ComponentByte(color.r)) << 16 |
                          static_cast<uint32_t>(ComponentByte(color.g)) << 8 | static_cast<uint32_t>(ComponentByte(color.b));
  return static_cast<int32_t>(packed);
}

// Reverses the byte order of Pack, but not its truncation: 0.5 is packed as 127 and comes back as
// about 0.498. The unsigned copy keeps the sign out of the alpha shift, so a top byte of 0xFF
// reads as 255 and not as -1.
TLuaColor VColorValue::Unpack(int32_t packed) {
  const uint32_t bits = static_cast<uint32_t>(packed);
  return TLuaColor{static_cast<float>((bits >> 16) & 0xFF) / 255.0f, static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(bits & 0xFF) / 255.0f, static_cast<float>(bits >> 24) / 255.0f};
}

void VColorValue::InitFromSettings(const TXmlNode& node) {
  VValue::InitFromSettings(node);
  mValue = mDefault = TLuaColor{SettingsComponent(node, "r"), SettingsComponent(node, "g"),
                                SettingsComponent(node, "b"), SettingsComponent(node, "a")};
}

void VColorValue::InitFromLua(const std::shared_ptr<VLuaTable>& table) {
  VValue::InitFromLua(table);
  // A declaration without the field gives opaque black.
  if (table) mValue = mDefault = table->GetColor("value", TLuaColor{0, 0, 0, 1});
}

void VColorValue::Load() {
  // The default is packed too, because the block answers it in place of a missing entry and the
  // result goes through Unpack either way.
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeIntBlock(key, Pack(mDefault), false); })) {
    block->Load();
    mValue = Unpack(block->GetValue());
  }
}

void VColorValue::SaveToBlock() {
  if (auto block = EnsureBlock(mBlock, [this](const TString& key) { return MakeIntBlock(key, Pack(mDefault), false); })) {
    block->SetValue(Pack(mValue));
    block->Save();
  }
}

TLuaColor VColorValue::GetColor() {
  const TLuaColor held = mValue;
  if (lua_State* L = CallValueFunction()) mValue = LuaPopColor(L, mValue);
  return held;
}

void VColorValue::SetColor(const TLuaColor& color, bool save) {
  mValue = color;
  if (save) Save();
}

TString VColorValue::ToText() {
  const auto channel = [](float c) { return base::PrintfNumberText(c, 'f', 6); };
  return TString::Format("%s = VColorValue( %s, %s, %s, %s )",
                         LuaQuoteString(GetLocalName()).CStr(), channel(mValue.r).c_str(),
                         channel(mValue.g).c_str(), channel(mValue.b).c_str(),
                         channel(mValue.a).c_str());
}

// Tables.

std::shared_ptr<VValue> VTableValue::Create() { return std::make_shared<VTableValue>(TString(), nullptr, false); }

// Both members are handles on one Lua table, not copies of it, so a field changed through the
// current value also shows in the default.
VTableValue::VTableValue(const TString& name, const std::shared_ptr<VLuaTable>& table, bool saved)
    : VValue(name, saved), mDefaultTable(SameTable(table)), mCurrent(SameTable(table)) {}

VTableValue::~VTableValue() { ForgetBlock(mBlock); }

void VTableValue::InitFromLua(const std::shared_ptr<VLuaTable>& table) {
  VValue::InitFromLua(table);
  if (!table) return;
  mCurrent = table->GetTable("value", false);
  // Only one filter is used, and "exclude" wins when a declaration has both. An "include" list is
  // kept in the same member, with the mode flag telling them apart.
  if (table->HasField("exclude")) {
    mKeyFilter = table->GetTable("exclude", false);
  } else if (table->HasField("include")) {
    mKeyFilter = table->GetTable("include", false);
    mIncludeMode = true;
  }
  mDefaultTable = SameTable(mCurrent);
}

std::shared_ptr<VTableBlock> VTableValue::GetBlock() {
  return EnsureBlock(mBlock, [this](const TString& key) { return MakeTableBlock(key, mCurrent, mDefaultTable, false); });
}

void VTableValue::Load() {
  if (auto block = GetBlock()) {
    // The value may have moved to another table since the block was made. The block merges the
    // stored fields straight into the table it is given, so nothing has to be copied back
    // afterwards.
    block->SetTable(mCurrent);
    block->Load();
  }
}

void VTableValue::SaveToBlock() {
  auto block = GetBlock();
  if (!block) return;
  // The filter is written into the table's metrics at each save, because the current table may not
  // be the one that was saved last time.
  if (mKeyFilter && mKeyFilter->IsValid() && mCurrent && mCurrent->IsValid() && mKeyFilter->IsTable()) {
    lua_State* L = mCurrent->GetState();
    // The number of pushed entries depends on which push succeeds, so the height is remembered
    // here and restored below in one step.
    const int top = lua_gettop(L);
    if (mCurrent->PushMetricsTable() && mKeyFilter->Push(L)) {
      // metrics, filter: "__vlua_exclude" = the filter's strings in order.
      lua_pushstring(L, "__vlua_exclude");
      lua_newtable(L);
      int index = 0;
      lua_pushnil(L);
      // The stack is metrics, filter, name, new list, key, which puts the filter at -4.
      while (lua_next(L, -4)) {
        // Entries of another type are skipped without leaving a gap: a filter of "a", 5 and "b"
        // gives a list of two.
        if (lua_type(L, -1) == LUA_TSTRING) {
          lua_pushvalue(L, -1);
          lua_rawseti(L, -4, ++index);
        }
        // Removes the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
      }
      // With name and list on top, -4 is now the metrics table; the call pops both, so the next
      // pair finds it at the same index.
      lua_rawset(L, -4);
      lua_pushstring(L, "__vlua_inverse");
      // Written in both modes, so that false replaces a true already standing in these metrics.
      lua_pushboolean(L, mIncludeMode);
      lua_rawset(L, -4);
    }
    lua_settop(L, top);
  }
  block->SetTable(mCurrent);
  block->Save();
}

// Returns to the declared table, not to its first contents: fields changed inside it stay changed,
// while a table brought in by SetTable or the value function is let go.
void VTableValue::Reset() { mCurrent = SameTable(mDefaultTable); }

std::shared_ptr<VLuaTable> VTableValue::GetTable(bool newHandle) {
  if (lua_State* L = CallValueFunction()) {
    if (lua_istable(L, -1)) {
      mCurrent = VLuaTable::FromStack(L);
    } else {
      lua_pop(L, 1);
      // A result that is no table replaces the current one with a handle on nothing; the last
      // table is not kept, unlike a refused text in VStringValue.
      mCurrent = std::make_shared<VLuaTable>(nullptr);
    }
  }
  return newHandle ? SameTable(mCurrent) : mCurrent;
}

void VTableValue::SetTable(const std::shared_ptr<VLuaTable>& table, bool save) {
  const std::shared_ptr<VValueContext>& context = GetContext();
  lua_State* L = context ? context->mainState : nullptr;
  // Without a main state to move it to, the table stays in its own.
  if (!L && table) L = table->GetState();
  // When there is nothing to push, the current table stays, and a requested save still writes that
  // one.
  if (L && table && table->Push(L)) mCurrent = VLuaTable::FromStack(L);
  if (save) Save();
}

TString VTableValue::ToText() {
  // Without a live table the text is empty, with no line naming the value.
  if (!mCurrent || !mCurrent->IsValid()) return TString();
  return mCurrent->Dump(GetLocalName(), true, false, 2);
}
