/*
 * Joins a UI sprite with a text renderer, so that one node has both a size and a text box. SetSize
 * changes the two together, while OnTextChanged changes the node alone when it follows its text. A
 * monitor is either a Lua function or a value name, and setting one clears the other. A monitor
 * from a description is only stored by ReadDescription and starts in OnAddedToScene; from then on
 * Update leads to PollMonitor, which replaces the text.
 */
#include "framework/widgets/text/sprite_text.h"

#include <algorithm>
#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/core/services/hadex.h"
#include "framework/core/values/value_manager.h"
#include "framework/widgets/description_keys.h"

VSceneNode* VSpriteText::Create() { return new VSpriteText(); }

std::shared_ptr<VSpriteText> VSpriteText::CastFrom(const NodePtr& node) {
  // The kind check is what makes the static cast below valid; null and other kinds give an empty
  // pointer.
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteText>(node);
}

void VSpriteText::ReadDescription(const VLuaTable& table) {
  VUISprite::ReadDescription(table);
  const VDescriptionKeys keys(table);
  mAutoSize = keys.Bool("autosize", mAutoSize);
  mAutoHeight = keys.Bool("autoheight", mAutoHeight);
  mOffset = keys.Vector("offset", TVec2());
  ReadTextDescription(table);
  if (keys.Has("monitor")) {
    // The key takes either kind: a function wins, and anything else is read as a value's name.
    if (std::shared_ptr<VLuaFunction> function = keys.Function("monitor")) {
      mMonitorFunction = std::move(function);
      mMonitorValue = TString();
    } else {
      mMonitorValue = keys.String("monitor", TString());
      mMonitorFunction.reset();
    }
  }
}

void VSpriteText::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  if (!mMonitorValue.IsEmpty() || mMonitorFunction) {
    const int32_t delay = VDescriptionKeys(table).Int("delay", static_cast<int32_t>(kDefaultMonitorDelay));
    StartUpdate(kMonitorUpdate, static_cast<uint32_t>(std::max(delay, 0)), false);
  }
}

void VSpriteText::ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) {
  VUISprite::ApplyStateDescription(state);
  if (state) ReadTextDescription(*state);
}

void VSpriteText::SetSize(int32_t width, int32_t height) {
  VUISprite::SetSize(width, height);
  SetTextSize(width, height);
}

void VSpriteText::OnDraw(const VDrawSpec& state) { DrawText(state, mOffset, false, DrawRenderer()); }

void VSpriteText::OnTextChanged() {
  if (mAutoSize) {
    // The base version is called on purpose: this class's SetSize would also shrink the text box
    // to the text it holds.
    VUISprite::SetSize(GetBoundsWidth(), GetBoundsHeight());
  } else if (mAutoHeight) {
    VUISprite::SetSize(GetWidth(), GetBoundsHeight());
  }
}

TRect VSpriteText::GetTextBounds(const VDrawSpec& drawState) {
  return ITextRenderable::GetTextBounds(DrawSpec().Combine(drawState));
}

void VSpriteText::SetFlags(int32_t flags) {
  ITextRenderable::SetFlags(flags);
  const auto has = [flags](TextAlign bit) { return (flags & static_cast<int32_t>(bit)) != 0; };
  // Centred both ways, the node needs no centre of its own, since without one its rectangle
  // already lies around its middle.
  if (has(TextAlign::kCentre) && has(TextAlign::kVCentre)) {
    DrawSpec().ClearCenter();
    return;
  }
  const float width = static_cast<float>(GetWidth());
  const float height = static_cast<float>(GetHeight());
  // Right wins over centre, and bottom over vertical centre. Half sizes are floored to whole
  // pixels: a width of 101 gives 50.
  const float x = has(TextAlign::kRight) ? width : has(TextAlign::kCentre) ? std::floor(width * 0.5f) : 0.0f;
  const float y = has(TextAlign::kBottom) ? height : has(TextAlign::kVCentre) ? std::floor(height * 0.5f) : 0.0f;
  DrawSpec().SetCenter(TVec3(x, y, 0.0f));
}

void VSpriteText::SetMonitorFunction(std::shared_ptr<VLuaFunction> function, uint32_t periodMs) {
  mMonitorFunction = std::move(function);
  mMonitorValue = TString();
  StartUpdate(kMonitorUpdate, periodMs, false);
}

void VSpriteText::SetMonitorValue(const TString& name, uint32_t periodMs) {
  mMonitorValue = name;
  mMonitorFunction.reset();
  StartUpdate(kMonitorUpdate, periodMs, false);
}

bool VSpriteText::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  if (name == kMonitorUpdate) return PollMonitor();
  return VUISprite::Update(name, now, sinceLast, sinceStart);
}

bool VSpriteText::PollMonitor() {
  // Kept for the call: the function may replace the monitor meanwhile.
  if (const std::shared_ptr<VLuaFunction> function = mMonitorFunction) {
    if (lua_State* L = function->Call(0, 1)) {
      const int type = lua_type(L, -1);
      // Copied before the pop, because Lua may free the string once it is off the stack. Results
      // other than strings and numbers show the placeholder, yet the polling goes on.
      const TString text = type == LUA_TSTRING || type == LUA_TNUMBER ? TString(lua_tostring(L, -1)) : kNoValueText;
      lua_pop(L, 1);
      SetText(text);
      return true;
    }
  }
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  VValueManager* values = context && context->core ? context->core->GetValueManager() : nullptr;
  if (!mMonitorValue.IsEmpty() && values) {
    // A value's text is data (a player's name): shown as typed, never
    // read as markup.
    SetLiteralText(values->GetString(mMonitorValue, kNoValueText));
    return true;
  }
  // Reached when the function's call failed or there is no value to look up; the false result ends
  // the polling.
  SetText(kNoValueText);
  return false;
}
