#include "framework/core/values/state_block.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "base/text/number_text.h"
#include "core/platform/log/log.h"
#include "core/platform/prefs/prefs.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_table_text.h"
#include "framework/core/values/app_state.h"

TPrefs* RBlock::ResolveSlot() {
  const std::shared_ptr<RState> state = mState.lock();
  if (!state || !state->GetPrefs()) return nullptr;
  if (!mGlobal && mUser < 0) mUser = state->GetCurrentUser();
  if (!mGlobal && mUser < 0) return nullptr;
  return state->GetPrefs();
}

TPrefs* RBlock::ResolveSlotToSave() {
  TPrefs* prefs = ResolveSlot();
  if (!prefs || mGlobal || mUser < prefs->GetUserCount()) return prefs;
  LogErrorFirstTime(
      !std::exchange(mSaidNoUser, true),
      TString::Format("\"%.64s\" is not saved: its player (index %d) is not among the "
                      "%d players any more",
                      mName.CStr(), mUser, prefs->GetUserCount()));
  return nullptr;
}

int32_t IntBlockText::Read(const TPrefs& prefs, const TString& key, int32_t fallback, int32_t user) {
  return prefs.GetIntPref(key, fallback, user);
}
void IntBlockText::Write(TPrefs& prefs, const TString& key, int32_t value, int32_t user) {
  prefs.SetIntPref(key, value, user, true);
}

bool BoolBlockText::Read(const TPrefs& prefs, const TString& key, bool fallback, int32_t user) {
  return prefs.GetIntPref(key, fallback ? 1 : 0, user) == 1;
}
void BoolBlockText::Write(TPrefs& prefs, const TString& key, bool value, int32_t user) {
  prefs.SetIntPref(key, value ? 1 : 0, user, true);
}

namespace {

// Whether `text` is what six fixed decimals look like where the decimal
// point is a comma ("12,500000", "-0,750000"): a save made while a script
// had set such a locale.
bool IsFixedDecimalsWithAComma(std::string_view text) {
  constexpr size_t kDecimals = 6;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0 || text.size() - comma - 1 != kDecimals)
    return false;
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(text.substr(0, comma)) && digits(text.substr(comma + 1));
}

// A number value's stored text, read back. The round-trip form (one with
// an exponent, base::RoundTripNumberText) is read at single precision, so
// that it gives the very number written: read through a double, a few
// numbers would round to their neighbour. Whole digits and the six fixed
// decimals of earlier saves read as they always did, the latter also where
// a locale made their point a comma.
float StoredNumber(const TString& text) {
  const std::string_view written(text.CStr(), text.Length());
  if (written.find_first_of("eE") != std::string_view::npos) {
    float value = 0;
    const char* end = written.data() + written.size();
    const std::from_chars_result read =
        std::from_chars(written.data(), end, value, std::chars_format::general);
    if (read.ec == std::errc() && read.ptr == end) return value;
  }
  if (IsFixedDecimalsWithAComma(written)) {
    std::string pointed(written);
    pointed[pointed.find(',')] = '.';
    return TString(pointed.c_str()).ToFloat();
  }
  return text.ToFloat();
}

}  // namespace

float FloatBlockText::Read(const TPrefs& prefs, const TString& key, float fallback, int32_t user) {
  if (!prefs.HasPref(key, user)) return fallback;
  return StoredNumber(prefs.GetPref(key, TString(), user));
}
void FloatBlockText::Write(TPrefs& prefs, const TString& key, float value, int32_t user) {
  prefs.SetPref(key, base::RoundTripNumberText(value).c_str(), user, true);
}

TString StringBlockText::Read(const TPrefs& prefs, const TString& key, const TString& fallback, int32_t user) {
  return prefs.GetPref(key, fallback, user);
}
void StringBlockText::Write(TPrefs& prefs, const TString& key, const TString& value, int32_t user) {
  prefs.SetPref(key, value, user, true);
}

VTableBlock::VTableBlock(const TString& name, std::shared_ptr<VLuaTable> table,
                         std::shared_ptr<VLuaTable> defaultTable, bool global)
    : RBlock(name, global), mTable(std::move(table)), mDefaultTable(std::move(defaultTable)) {}

void VTableBlock::Load() {
  TPrefs* prefs = ResolveSlot();
  if (!prefs) return;
  const TString text = prefs->GetPref(GetName(), TString(), GetUser());
  if (text.IsEmpty() || !mTable || !mTable->IsValid() || !mTable->IsTable()) return;
  lua_State* L = mTable->GetState();
  if (!LuaTextToTable(L, text)) {
    // Text that is not a whole table (a save from a writer that did not
    // escape its strings, a hand-edited file) gives nothing: the value
    // keeps what it holds, and the player hears that the saved one is lost.
    LogErrorFirstTime(!std::exchange(mSaidUnreadable, true),
                      TString::Format("The saved table \"%.64s\" cannot be read (it is not a "
                                      "whole table: \"%.40s\"...): the value keeps what its "
                                      "declaration gives it",
                                      GetName().CStr(), text.CStr()));
    return;
  }
  const std::shared_ptr<VLuaTable> stored = VLuaTable::FromStack(L);
  mTable->CopyFieldsFrom(stored);
}

void VTableBlock::Save() {
  TPrefs* prefs = ResolveSlotToSave();
  if (!prefs) return;
  // The writer stops where the text could no longer be stored: a table held
  // at many places is written whole at each, and its text could outgrow
  // any memory. What was stored before stays.
  TString text;
  StoredTextLeftOut leftOut;
  if (mTable && !mTable->StoredText(TPrefs::kMaxChunkLength, &text, &leftOut)) {
    const TString message = TString::Format(
        "The preference \"%.64s\" is not stored: its value is too long (more than %u bytes; one "
        "stored entry holds at most %u)",
        GetName().CStr(), TPrefs::kMaxChunkLength, TPrefs::kMaxChunkLength - 1);
    LogErrorFirstTime(!std::exchange(mSaidTooLong, true), message);
    return;
  }
  // What no text keeps (a function, an engine object) is left out: the
  // table read back keeps what it holds there, where an empty string would
  // take its place.
  if (leftOut.count > 0 && !std::exchange(mSaidLeftOut, true)) {
    const TString more =
        leftOut.count > 1 ? TString::Format(" and %zu more", leftOut.count - 1) : TString();
    LogError("The preference \"%.64s\" is stored without what no saved text keeps: %s%s (a saved "
             "table keeps numbers, strings, booleans and tables, under number, string and "
             "boolean keys)",
             GetName().CStr(), leftOut.first.c_str(), more.CStr());
  }
  prefs->SetPref(GetName(), text, GetUser(), true);
}

namespace {

template <typename Block, typename... Args>
std::shared_ptr<Block> MakeBlock(Args&&... args) {
  return std::make_shared<Block>(std::forward<Args>(args)...);
}

}  // namespace

std::shared_ptr<RIntBlock> MakeIntBlock(const TString& name, int32_t defaultValue, bool global) {
  return MakeBlock<RIntBlock>(name, defaultValue, global);
}
std::shared_ptr<RBoolBlock> MakeBoolBlock(const TString& name, bool defaultValue, bool global) {
  return MakeBlock<RBoolBlock>(name, defaultValue, global);
}
std::shared_ptr<RFloatBlock> MakeFloatBlock(const TString& name, float defaultValue, bool global) {
  return MakeBlock<RFloatBlock>(name, defaultValue, global);
}
std::shared_ptr<RStringBlock> MakeStringBlock(const TString& name, const TString& defaultValue, bool global) {
  return MakeBlock<RStringBlock>(name, defaultValue, global);
}
std::shared_ptr<VTableBlock> MakeTableBlock(const TString& name, std::shared_ptr<VLuaTable> table,
                                            std::shared_ptr<VLuaTable> defaultTable, bool global) {
  return MakeBlock<VTableBlock>(name, std::move(table), std::move(defaultTable), global);
}
