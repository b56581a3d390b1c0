/*
 * Holds what the kinds of value share: the name, the saved flag, the optional Lua function and the
 * way to the application state. A kind's own initialisers run the ones here first and then read
 * their own fields. Its getter calls CallValueFunction and takes the one result off the stack
 * itself.
 */
#include "framework/core/values/value.h"

#include <cmath>
#include <limits>

#include "core/platform/log/content_error.h"
#include "core/platform/xml/xmlnode.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/values/app_state.h"

namespace {

int32_t gDefaultNameCounter = 0;

template <typename Int>
Int Saturate(double value) {
  // NaN fails both comparisons below, and casting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  // As a double, the int64_t maximum rounds up to 2^63, so the equal case must be caught too:
  // casting 2^63 would overflow.
  if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

}  // namespace

int32_t SaturatingInt32(double value) { return Saturate<int32_t>(value); }
int64_t SaturatingInt64(double value) { return Saturate<int64_t>(value); }

std::shared_ptr<VValue> VValue::Create() { return std::make_shared<VValue>(TString(), false); }

int32_t VValue::GetDefaultNameCounter() { return gDefaultNameCounter; }

VValue::VValue(const TString& name, bool saved) : mLocalName(name), mSaved(saved) {
  // Create passes an empty name, so a value made that way uses up a number even when its
  // declaration names it later.
  if (mLocalName.IsEmpty()) mLocalName = TString::Format("value_%i", gDefaultNameCounter++);
}

VValue::~VValue() = default;

void VValue::InitFromSettings(const TXmlNode& node) {
  const TString name = node.GetAttribute("name");
  if (!name.IsEmpty()) mLocalName = name;
  mSaved = node.GetAttribute("saved") == "true";
}

void VValue::InitFromLua(const std::shared_ptr<VLuaTable>& table) {
  if (!table) return;
  mLocalName = table->GetString("name", mLocalName);
  mSaved = table->GetBool("saved", mSaved);
  mFunction = table->GetFunction("value");
}

std::shared_ptr<VLuaTable> VValue::GetTable(bool newHandle) {
  (void)newHandle;
  return {};
}

lua_State* VValue::CallValueFunction() {
  if (!mFunction || !mFunction->IsValid()) return nullptr;
  const std::shared_ptr<VLuaFunction> function = mFunction;  // the call may replace it
  return function->Call(0, 1);
}

bool VValue::ValueFunctionPlace(TString& file, int& line) const {
  lua_State* L = mFunction ? mFunction->GetState() : nullptr;
  if (L == nullptr || !mFunction->Push(L)) return false;
  lua_Debug where;
  // The ">" form pops the pushed function, so nothing is left on the stack. A C function reports
  // line -1 and a main chunk 0; neither has a place to name.
  if (lua_getinfo(L, ">S", &where) == 0 || where.linedefined <= 0) return false;
  file = ScriptFileOfChunk(where.short_src);
  line = where.linedefined;
  return true;
}

std::shared_ptr<RState> VValue::GetState() const { return mContext ? mContext->state.lock() : nullptr; }

void VValue::ForgetBlock(const std::shared_ptr<RBlock>& block) {
  if (!block) return;
  if (const std::shared_ptr<RState> state = GetState()) state->RemoveBlock(block);
}
