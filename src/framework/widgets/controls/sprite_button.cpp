/*
 * Turns pointer events into sprite states, sounds and a Lua command for a push button with a text
 * label. The enter, leave, down and up handlers first record the pointer in mOver and mPressed,
 * then pick a state from the flags and pass it to ShowState with a fallback. A click changes the
 * toggle first and runs the command last, and a radio button that turns on reports to its group.
 * The type must be read before a group is joined, because SetRadioGroup turns away other kinds.
 */
#include "framework/widgets/controls/sprite_button.h"

#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/widgets/controls/radio_button_group.h"
#include "framework/widgets/description_keys.h"

namespace {

bool HasAlign(int32_t flags, TextAlign bit) { return (flags & static_cast<int32_t>(bit)) != 0; }

}  // namespace

VSpriteButton::VSpriteButton() {
  // A button is hit by the pointer itself, not only through its children.
  SetHitTest(true, true);
}

VSpriteButton::~VSpriteButton() = default;

VSceneNode* VSpriteButton::Create() { return new VSpriteButton(); }

std::shared_ptr<VSpriteButton> VSpriteButton::CreateShared() {
  return std::static_pointer_cast<VSpriteButton>(CreateFromFactory(&Create));
}

std::shared_ptr<VSpriteButton> VSpriteButton::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteButton>(node);
}

std::shared_ptr<VSpriteButton> VSpriteButton::SharedFromThis() { return CastFrom(SelfPtr()); }

// Descriptions and states.

void VSpriteButton::ReadOffsetAndActions(const VLuaTable& table, TVec2 fallback) {
  // Sounds and command are replaced only when the table gives them and have no resting copy, so
  // one set by a state stays in force after that state ends.
  const VDescriptionKeys keys(table);
  mLabelOffset.y = keys.Float("texty", fallback.y);
  mLabelOffset.x = keys.Float("textx", fallback.x);
  if (std::shared_ptr<VLuaTable> sounds = keys.Table("sounds")) mSounds = std::move(sounds);
  if (std::shared_ptr<VLuaFunction> command = keys.Function("command"))
    mCommand = std::move(command);
}

void VSpriteButton::ReadDescription(const VLuaTable& table) {
  ReadTextDescription(table);
  VUISprite::ReadDescription(table);
  // The label's box is the button's, set without a refit or a render.
  SetSpriteBoxSize(GetWidth(), GetHeight());
  const VDescriptionKeys keys(table);
  mType = static_cast<ButtonType>(keys.Int("type", static_cast<int32_t>(mType)));
  ReadOffsetAndActions(table, mLabelOffset);
  mRestingLabelOffset = mLabelOffset;
  // "default" is the description's own, never a style's: a style would
  // make every button of a dialog its default.
  if (table.GetBool("default", false, 0)) {
    if (auto modal = VSceneModal::CastFrom(FindParentOfKind(VSceneModal::TypeId(), {})))
      modal->SetFocusNode(SelfPtr());
  }
}

void VSpriteButton::OnAddedToScene(const VLuaTable& table) {
  VUISprite::OnAddedToScene(table);
  const VDescriptionKeys keys(table);
  // Toggle comes before disable because each change shows its own state and the last one stays:
  // with both true, "on" is shown first and "disabled" then replaces it.
  SetToggled(keys.Bool("toggled", mToggled));
  SetDisabled(keys.Bool("disabled", mDisabled));
}

void VSpriteButton::ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) {
  if (!state) return;
  ReadTextDescription(*state);
  VUISprite::ApplyStateDescription(state);
  // Starts from the resting offset, not the current one. With a resting texty of 0 and a "down"
  // state giving 2, the label moves to 2 and returns to 0 under an "over" state that has no texty.
  ReadOffsetAndActions(*state, mRestingLabelOffset);
}

void VSpriteButton::SetTexture(const std::shared_ptr<TTexture>& texture) {
  VUISprite::SetTexture(texture);
  if (!texture) return;
  // Width and height are chosen separately: a button of width 0 and height 30 with a 64 by 20
  // texture gets a 64 by 30 label.
  SetTextSize(GetWidth() != 0 ? GetWidth() : texture->GetWidth(),
              GetHeight() != 0 ? GetHeight() : texture->GetHeight());
}

// States.

void VSpriteButton::ShowState(const char* state, const char* fallback) {
  ApplyState(state, fallback, -1);
}

void VSpriteButton::ShowRestingState() {
  if (mToggled) {
    mOver ? ShowState("on_over", "on") : ShowState("on", "default");
  } else {
    mOver ? ShowState("over", "over") : ShowState("default", "default");
  }
}

void VSpriteButton::SetDisabled(bool disabled) {
  if (disabled == mDisabled) return;
  mDisabled = disabled;
  if (disabled) {
    ShowState("disabled", "default");
  } else if (mToggled) {
    mOver ? ShowState("on_over", "over") : ShowState("on", "default");
  } else {
    mOver ? ShowState("over", "default") : ShowState("default", "default");
  }
}

void VSpriteButton::SetToggled(bool toggled) {
  if (toggled == mToggled) return;
  mToggled = toggled;
  if (mOver) {
    toggled ? ShowState("on_over", "on") : ShowState("over", "default");
  } else {
    toggled ? ShowState("on", "default") : ShowState("default", "default");
  }
  if (mToggled && mGroup) {
    // Held: turning the others off may run scripts that drop this button.
    const std::shared_ptr<VRadioButtonGroup> group = mGroup;
    group->SetToggledButton(SharedFromThis());
  }
}

void VSpriteButton::SetRadioGroup(const std::shared_ptr<VRadioButtonGroup>& group) {
  // Keeps the button alive while it leaves one group and joins the next.
  const std::shared_ptr<VSpriteButton> self = SharedFromThis();
  if (mGroup) mGroup->RemoveButton(self);
  if (mType == ButtonType::kRadio && group) {
    mGroup = group;
    mGroup->AddButton(self);
  } else {
    mGroup.reset();
  }
}

// Pointer.

void VSpriteButton::OnEvent(const VSceneEvent& event, const VDrawSpec& state) {
  if (event.Is(SceneEventType::kMouseClick) && mDisabled) return;
  VUISprite::OnEvent(event, state);
}

void VSpriteButton::OnMouseEnter() {
  mOver = true;
  // The flag is already set, so this return skips just the look and the sound: a held button keeps
  // its "down" state until OnMouseUp picks the next one.
  if (mPressed || mDisabled) return;
  mToggled ? ShowState("on_over", "on") : ShowState("over", "over");
  PlaySound("over");
}

void VSpriteButton::OnMouseLeave() {
  mOver = false;
  if (mPressed || mDisabled) return;
  mToggled ? ShowState("on", "default") : ShowState("default", "default");
  PlaySound("leave");
}

void VSpriteButton::OnMouseDown(TVec2& pos, uint32_t buttons) {
  (void)pos;
  (void)buttons;
  mPressed = true;
  if (mDisabled) return;
  ShowState("down", mToggled ? "on_over" : "over");
  PlaySound("down");
}

void VSpriteButton::OnMouseUp(TVec2& pos, uint32_t buttons) {
  (void)buttons;
  // Cleared before the disabled check: a button disabled while held would otherwise stay pressed,
  // and OnMouseEnter and OnMouseLeave would skip their states even after it is enabled.
  mPressed = false;
  // While the button was held the pointer reported drags only: where it is
  // released says whether it is still over the button.
  const TRect rect = GetLocalRect();
  // The right and bottom edges lie outside: with a rect from 0 to 100, x = 99.5 is over the button
  // and x = 100 is not.
  mOver = pos.x >= static_cast<float>(rect.left) && pos.x < static_cast<float>(rect.right) &&
          pos.y >= static_cast<float>(rect.top) && pos.y < static_cast<float>(rect.bottom);
  if (mDisabled) return;
  if (mToggled) {
    ShowState(mOver ? "on_over" : "on", "default");
  } else {
    ShowState(mOver ? "over" : "default", "default");
  }
  PlaySound("up");
}

void VSpriteButton::OnMouseClick(uint32_t buttons) {
  (void)buttons;
  if (mDisabled) return;
  // The command finds the toggle already changed. A radio button that is on stays on, yet its
  // command still runs.
  if (mType == ButtonType::kToggle) {
    SetToggled(!mToggled);
  } else if (mType == ButtonType::kRadio) {
    SetToggled(true);
  }
  RunCommand();
}

void VSpriteButton::SendClickEvent() {
  VSceneEvent click(SceneEventType::kMouseClick);
  HandleEvent(click, VDrawSpec(), true);
}

void VSpriteButton::RunCommand() {
  // Held: the command may replace itself or remove the button.
  const std::shared_ptr<VLuaFunction> command = mCommand;
  if (!command || !command->IsValid() || !command->GetState()) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  lua_State* mainState = context && context->core ? context->core->GetMainState() : nullptr;
  if (mainState && command->GetRootState() == mainState) {
    // A function of the main script runs from its command queue.
    if (context->scenes) context->scenes->InjectFunction(command);
    // Returns even when there is no scene manager to queue the function: one from the main script
    // is not called directly here.
    return;
  }
  lua_State* L = command->GetState();
  // The button is the call's single argument, so it is pushed on the command's own Lua state just
  // before the call; no results are asked for.
  PushToLua(L);
  command->Call(1, 0);
}

void VSpriteButton::PlaySound(const TString& eventName) {
  if (!mSounds || !mSounds->IsTable()) return;
  const TString name = mSounds->GetString(eventName.CStr(), TString(), 0);
  if (name.IsEmpty()) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (context && context->playEffect) context->playEffect(name);
}

// Drawing.

TVec2 VSpriteButton::LabelAnchor() const {
  const TRect r = GetLocalRect();
  const int32_t flags = GetFlags();
  int32_t x = r.left;
  if (HasAlign(flags, TextAlign::kCentre)) {
    // Integer halving drops the fraction: edges 0 and 25 give 12. Centre is tested first and wins
    // when both bits are set; with neither, the left edge stays.
    x = r.left + (r.right - r.left) / 2;
  } else if (HasAlign(flags, TextAlign::kRight)) {
    x = r.right;
  }
  int32_t y = r.top;
  if (HasAlign(flags, TextAlign::kVCentre)) {
    y = r.top + (r.bottom - r.top) / 2;
  } else if (HasAlign(flags, TextAlign::kBottom)) {
    y = r.bottom;
  }
  return TVec2(static_cast<float>(x) + mLabelOffset.x, static_cast<float>(y) + mLabelOffset.y);
}

void VSpriteButton::OnDraw(const VDrawSpec& state) {
  VUISprite::OnDraw(state);
  DrawText(state, LabelAnchor(), false, DrawRenderer());
}
