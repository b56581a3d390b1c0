#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/windows/kinds/layered_window.h"
#include "core/windows/window_kinds.h"
#include "core/windows/window_spiders.h"

class TLuaFunction;
class TSound;
class TTexture;

// The clickable window: a layered window whose four layers hold its state
// images (normal, pressed, hover; toggles and radio buttons have off and on
// variants), with a click and a rollover sound, an optional hit mask, a kind
// (push, toggle, radio), behaviour flags (close the dialog, send past the
// dialog, default and cancel button) and an action run on a click. A click
// posts kButtonPress, optionally kCloseWindow for its dialog first, and runs
// the action. Radio buttons form groups among their siblings: a group starts
// at a button marked beginGroup and runs to the next one.
class TButton : public TLayeredWindow, public IWindowButton {
  DECLARE_KIND_MADE_BY(TButton, TLayeredWindow, Create)

  enum class Kind : int32_t { kPush = 0, kToggle = 1, kRadio = 2 };
  // Visual states.
  enum class State : int32_t { kNormal = 0, kPressed = 1, kHover = 2 };
  // Bits of SetButtonFlags (those of the description).
  enum Flag : uint32_t {
    kBeginGroup = 0x1,
    kSendToParent = 0x2,
    kClose = 0x4,
    kDefault = 0x8,
    kCancel = 0x10,
  };
  static constexpr int kLayerCount = 4;

  // What a click runs besides posting its messages.
  class Action {
   public:
    virtual ~Action() = default;
    virtual void Execute(TButton& button) = 0;
  };
  // A Lua function, handed to the window script with a kCommandOnly message
  // named "LuaAction:" and the button's name.
  class LuaAction : public Action {
   public:
    explicit LuaAction(std::unique_ptr<TLuaFunction> function);
    ~LuaAction() override;
    void Execute(TButton& button) override;

   private:
    std::unique_ptr<TLuaFunction> mFunction;
  };

  explicit TButton(TWindowManager& manager);
  ~TButton() override;

  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  bool Activate() override;
  // "sound", "rolloversound", "mask", "type", "scale", the flags, "on",
  // "graphics" (one image per layer, with "hflip", "vflip", "rotate") and
  // "command".
  void Init(TWindowStyle& style) override;
  void InitFit(TWindowStyle& style) override;
  bool OnMouseDown(TWindowPoint point) override;
  bool OnMouseUp(TWindowPoint point) override;
  bool OnMouseMove(TWindowPoint point) override;
  bool OnMouseLeave() override;
  IWindowButton* AsButton() override { return this; }

  // Plays the click sound and fires; a radio button turns on and a toggle
  // flips. True when the button keeps its visual state.
  bool Click() override;
  virtual void OnStateChanged(State now, State before);
  virtual void SetVisualState(State state);

  void SetType(Kind kind) { mKind = kind; }
  Kind GetType() const { return mKind; }
  State GetVisualState() const { return mState; }
  // Sets (never clears) the flags; kBeginGroup marks the window.
  void SetButtonFlags(uint32_t bits);
  uint32_t GetButtonFlags() const { return mButtonFlags; }
  // 1 the click sound, 2 the rollover sound.
  void SetSound(int index, const TString& name);
  // The hit mask: pixels whose red, green and blue are all below 20 miss.
  void LoadMask(const std::shared_ptr<TTexture>& texture);
  void SetAction(std::unique_ptr<Action> action);
  // Turns the button on or off; a radio button turned on turns the others
  // of its group off.
  void SetToggleState(bool on) override;
  bool GetToggleState() const override { return (mButtonFlags & kChecked) != 0; }
  void FlipToggle();
  // True when the point misses the button (which has then left its state).
  bool RejectPoint(TWindowPoint point);

  // IWindowButton.
  TString GetLabelText() override;
  void SetLabelText(const TString& text) override;
  bool IsDefaultButton() const override { return (mButtonFlags & kDefault) != 0; }
  bool IsCancelButton() const override { return (mButtonFlags & kCancel) != 0; }
  // Posts the button's messages and runs its action; true when the action
  // took the button out of the window tree.
  bool Fire() override;
  void SetLuaCommand(std::unique_ptr<TLuaFunction> command) override;

 private:
  // Kept beside the description's flags: the toggle state.
  static constexpr uint32_t kChecked = 0x20;

  // True while the button hangs below the screen window.
  bool IsInTree() const;

  Kind mKind = Kind::kPush;
  State mState = State::kNormal;
  uint32_t mButtonFlags = 0;
  std::unique_ptr<Action> mAction;
  std::array<std::shared_ptr<TSound>, 3> mSounds;
  std::vector<uint32_t> mMask;
  int32_t mMaskWidth = 0;
  int32_t mMaskHeight = 0;
};

// Turns off the other radio buttons of a button's group: pass 0 finds the
// group's start (the last sibling marked kWindowBeginGroup at or before the
// button, oldest first), pass 1 turns off every other button from there to
// the next group's start.
class TRadioButtonSpider : public TWindowSpider {
 public:
  explicit TRadioButtonSpider(TButton& target) : mTarget(target) {}
  bool Visit(TWindow* window) override;
  void NextPass() { mPass = 1; }

 private:
  int mPass = 0;
  bool mInGroup = false;
  TWindow* mGroupStart = nullptr;
  TButton& mTarget;
};
