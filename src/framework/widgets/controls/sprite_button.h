#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "framework/widgets/drawing/ui_sprite.h"
#include "framework/widgets/text/text_renderable.h"

class VLuaFunction;
class VLuaTable;
class VRadioButtonGroup;

// The kinds of button; any other value of "type" behaves as a plain button.
enum class ButtonType : int32_t { kPlain = 0, kToggle = 1, kRadio = 2 };

// The push button of menus and dialogs ("SpriteButton"): a UI sprite with a
// text label that shows its interaction state through sprite states
// ("default", "over", "down", "disabled", "on", "on_over"; a state the block
// lacks falls back as the transitions say), plays the sound its "sounds"
// table names for each pointer event, and runs its Lua "command" on a click.
// A toggle button flips "on" with each click; a radio button turns on and
// turns the other members of its radio group off.
//
// The pointer-over and pressed flags follow the pointer even while the
// button is disabled, so that enabling it shows the right state at once.
// Main thread only.
class VSpriteButton : public VUISprite, public ITextRenderable {
 public:
  static constexpr const char* kTypeName = "SpriteButton";

  VSpriteButton();
  ~VSpriteButton() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteButton, VUISprite, Create)
  static std::shared_ptr<VSpriteButton> CreateShared();
  // The node as a button, or empty.
  static std::shared_ptr<VSpriteButton> CastFrom(const NodePtr& node);
  std::shared_ptr<VSpriteButton> SharedFromThis();

  std::shared_ptr<VSceneContext> GetTextContext() const override { return GetSceneContext(); }

  void ReadDescription(const VLuaTable& table) override;
  // "toggled", then "disabled".
  void OnAddedToScene(const VLuaTable& table) override;
  void ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // Drops a click while disabled, so that neither the click handler nor the
  // Lua callbacks see it.
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override;
  // Also sizes the label to the button (or the texture where the button has
  // no size).
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;

  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseDown(TVec2& pos, uint32_t buttons) override;
  void OnMouseUp(TVec2& pos, uint32_t buttons) override;
  // Toggles as the type says, then runs the command (nothing while disabled).
  void OnMouseClick(uint32_t buttons) override;
  // The sprite, then the label at its anchor plus the label offset.
  void OnDraw(const VDrawSpec& state) override;

  // Plays the sound that the sounds table names for the event ("over",
  // "leave", "down", "up").
  virtual void PlaySound(const TString& eventName);
  virtual ButtonType GetType() const { return mType; }
  virtual void SetDisabled(bool disabled);
  virtual void SetToggled(bool toggled);
  virtual bool IsDisabled() const { return mDisabled; }
  virtual bool IsToggled() const { return mToggled; }
  // Leaves the current group; joins `group` when this is a radio button.
  virtual void SetRadioGroup(const std::shared_ptr<VRadioButtonGroup>& group);
  // Delivers a click through the button's own event handling (listeners,
  // then the button), as a real click arrives.
  virtual void SendClickEvent();

  bool IsPointerOver() const { return mOver; }
  bool IsPressed() const { return mPressed; }
  TVec2 GetLabelOffset() const { return mLabelOffset; }
  const std::shared_ptr<VRadioButtonGroup>& GetRadioGroup() const { return mGroup; }
  // The point the label is drawn at, in the button's own coordinates.
  TVec2 LabelAnchor() const;

 private:
  // Switches the button and its sprite-object descendants to the state, or
  // to the fallback where a block lacks it.
  void ShowState(const char* state, const char* fallback);
  // The state that shows the button at rest (over or not, on or not).
  void ShowRestingState();
  void RunCommand();
  // Reads "texty" and "textx" (each defaulting to `fallback`'s), "sounds"
  // and "command".
  void ReadOffsetAndActions(const VLuaTable& table, TVec2 fallback);

  ButtonType mType = ButtonType::kPlain;
  bool mDisabled = false;
  bool mToggled = false;
  bool mOver = false;
  bool mPressed = false;
  TVec2 mLabelOffset;
  // The label's offset from the button's own description: a state that
  // gives none shows the label there, so that a state's offset (the pressed
  // look of "down") lasts only while the state shows.
  TVec2 mRestingLabelOffset;
  std::shared_ptr<VLuaFunction> mCommand;
  std::shared_ptr<VLuaTable> mSounds;
  std::shared_ptr<VRadioButtonGroup> mGroup;
};
