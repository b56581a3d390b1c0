/*
 * Builds a button from its style table and turns mouse events into visual states, sounds, messages
 * and script calls. Mouse handlers change the state through SetVisualState, whose OnStateChanged
 * picks the image layer and the rollover sound. A release over a pressed button goes through Click
 * to Fire, which posts the messages and runs the action before any toggle state changes. While its
 * state is not normal the button is registered with the manager as engaged, and OnMouseLeave is
 * the one place that undoes this. Radio buttons clear their group with a spider that walks the
 * siblings twice.
 */
#include "core/windows/kinds/button.h"

#include "core/platform/script/lua_function.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/script/window_style.h"
#include "core/render/texture/texture.h"
#include "core/sound/sound.h"
#include "core/windows/kinds/image.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/modal_window.h"
#include "core/windows/screen.h"
#include "core/windows/window_host.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"
#include "core/windows/window_script.h"
#include "lua/lua.h"

namespace {

// A mask pixel whose red, green and blue all stay below this misses.
constexpr uint32_t kMaskThreshold = 20;

// The Lua function GetButtonName: answers its upvalue, the name of the
// button whose command runs.
int ReturnButtonName(lua_State* state) {
  lua_pushvalue(state, lua_upvalueindex(1));
  return 1;
}

}  // namespace

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function)) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Execute(TButton& button) {
  TWindowManager& manager = button.GetManager();
  auto message = std::make_unique<TWindowMessage>(kCommandOnly, TString("LuaAction:") + button.GetName(), nullptr);
  if (TWindowScript* script = manager.GetScript()) {
    // The command can ask which button ran it; the name goes in as a value.
    lua_State* state = script->GetState();
    lua_pushstring(state, button.GetName().CStr());
    lua_pushcclosure(state, ReturnButtonName, 1);
    LuaSetGlobal(state, "GetButtonName");
  }
  // The function is passed as a plain pointer and mFunction keeps owning it, so the next click can
  // run it again.
  manager.DeliverToScript(std::move(message), mFunction.get());
}

TButton::TButton(TWindowManager& manager) : TLayeredWindow(manager, kLayerCount) {}

// Takes a button that is still hovered or pressed off the manager's engaged list, which would
// otherwise keep a pointer to it.
TButton::~TButton() { OnMouseLeave(); }

std::unique_ptr<TWindow> TButton::Create(TWindowManager& manager) { return std::make_unique<TButton>(manager); }

bool TButton::Activate() {
  SetVisualState(State::kNormal);
  return true;
}

void TButton::Init(TWindowStyle& style) {
  TWindow::Init(style);
  const TString sound = style.GetString("sound", "");
  const TString rollover = style.GetString("rolloversound", "");
  const TString mask = style.GetString("mask", "");
  const auto kind = static_cast<int32_t>(style.GetNumber("type", 0));
  // The kind has to be set before "on" is handled below, because SetToggleState and the layer
  // choice both depend on it.
  SetType(static_cast<Kind>(kind & 0xF));
  const auto scale = static_cast<float>(style.GetNumber("scale", 1.0));
  uint32_t bits = 0;
  if (style.GetBool("sendToParent", false)) bits |= kSendToParent;
  if (style.GetBool("beginGroup", false)) bits |= kBeginGroup;
  if (style.GetBool("close", false)) bits |= kClose;
  if (style.GetBool("default", false)) bits |= kDefault;
  if (style.GetBool("cancel", false)) bits |= kCancel;
  if (style.GetBool("on", false)) SetToggleState(true);
  SetButtonFlags(bits);
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  if (!sound.IsEmpty()) SetSound(1, sound);
  if (!rollover.IsEmpty()) SetSound(2, rollover);
  if (!mask.IsEmpty() && services != nullptr) LoadMask(services->GetTexture(mask, 0));
  if (std::unique_ptr<TLuaTable> graphics = style.GetTable("graphics")) {
    // A push button has one image per state; the other kinds need four, off and on for both normal
    // and hover.
    const int count = kind == 0 ? 3 : 4;
    uint32_t flip = style.GetBool("hflip", false) ? TImage::kFlipHorizontal : 0;
    if (style.GetBool("vflip", false)) flip |= TImage::kFlipVertical;
    const bool rotate = style.GetBool("rotate", false);
    for (int i = 0; i < count; ++i) {
      // Lua tables count from 1, so entry 1 is the image of layer 0. An empty name leaves its
      // layer without an image.
      const TString name = graphics->GetString(i + 1, "");
      std::unique_ptr<TImage> image;
      if (!name.IsEmpty()) {
        image = std::make_unique<TImage>(GetManager());
        image->SetTexture(services != nullptr ? services->GetTexture(name, 0) : nullptr, scale);
        image->SetName(TString::Format("image%d", i));
        image->SetFlip(flip);
        image->SetRotate(rotate);
      }
      SelectLayer(i);
      if (image) AddChild(std::move(image), true);
    }
    FitToChildren();
  }
  if (std::unique_ptr<TLuaFunction> command = style.GetFunction("command")) {
    SetAction(std::make_unique<LuaAction>(std::move(command)));
  }
  SelectLayer(kAllLayers);
}

void TButton::InitFit(TWindowStyle& style) {
  TWindow::InitFit(style);
  // Init ends with all layers selected; this narrows the selection to the layer of the normal
  // state.
  SetVisualState(State::kNormal);
}

void TButton::SetButtonFlags(uint32_t bits) {
  if ((bits & kBeginGroup) != 0) AddClassFlags(kWindowBeginGroup);
  // The mask keeps callers from setting kChecked, which shares this field and belongs to the
  // toggle methods. kBeginGroup is not stored here either: the radio spider reads it from the
  // window's flags.
  mButtonFlags |= bits & (kSendToParent | kClose | kDefault | kCancel);
}

void TButton::SetSound(int index, const TString& name) {
  // The index is the State value the sound belongs to. Slot 0, the normal state, can't be filled,
  // so returning to normal has no sound of its own.
  if (index < 1 || index >= static_cast<int>(mSounds.size())) return;
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  mSounds[static_cast<size_t>(index)] = services != nullptr ? services->GetSound(name) : nullptr;
}

void TButton::LoadMask(const std::shared_ptr<TTexture>& texture) {
  if (!texture) return;
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  // When the lock fails, a mask loaded earlier stays in force.
  if (!texture->Lock(&pixels, &pitch)) return;
  const int32_t width = texture->GetWidth();
  const int32_t height = texture->GetHeight();
  mMask.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The pitch counts pixels, not bytes, and may exceed the width; the copy drops the padding.
      // With width 30 and pitch 32, pixel (2, 1) is read from index 34 and stored at 32.
      mMask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
    }
  }
  mMaskWidth = width;
  mMaskHeight = height;
  texture->Unlock();
}

void TButton::SetAction(std::unique_ptr<Action> action) { mAction = std::move(action); }

void TButton::SetLuaCommand(std::unique_ptr<TLuaFunction> command) {
  SetAction(std::make_unique<LuaAction>(std::move(command)));
}

void TButton::SetVisualState(State state) {
  const State before = mState;
  mState = state;
  // Runs even when the state is unchanged: the toggle methods rely on that to reselect the layer
  // after kChecked changes.
  OnStateChanged(state, before);
}

void TButton::OnStateChanged(State now, State before) {
  // Only a real change on an enabled window plays a sound. The pressed state is left out because
  // Click plays sound 1 itself.
  if (now != before && now != State::kPressed && (GetFlags() & kWindowEnabled) != 0) {
    const auto index = static_cast<size_t>(now);
    if (index < mSounds.size()) TWindowKindServices::PlayOnce(mSounds[index]);
  }
  if (mKind == Kind::kPush) {
    SelectLayer(static_cast<int>(now));
    return;
  }
  if (mKind != Kind::kToggle && mKind != Kind::kRadio) return;
  // Layers 0 and 1 are off and on, 2 and 3 the same under the pointer. Pressing previews the
  // result: a checked button shows layer 1 normally, 0 while pressed and 3 on hover.
  const int checked = GetToggleState() ? 1 : 0;
  switch (now) {
    case State::kNormal:
      SelectLayer(checked);
      break;
    case State::kPressed:
      SelectLayer(1 - checked);
      break;
    case State::kHover:
      SelectLayer(2 + checked);
      break;
  }
}

// Not a pure test: a miss also resets the button through OnMouseLeave. The right and bottom edges
// are outside, so a button 100 wide at left 0 accepts x from 0 to 99.
bool TButton::RejectPoint(TWindowPoint point) {
  TRect local;
  GetLocalRect(local);
  bool reject = point.x < local.left || point.x >= local.right || point.y < local.top || point.y >= local.bottom;
  if (!reject && !mMask.empty() && mMaskWidth >= 1 && mMaskHeight >= 1) {
    // Button pixels per mask pixel; a button 200 wide with a mask 100 wide gives 2. The point has
    // already passed the bounds check, so width and height are at least 1 and the ratios are not
    // zero.
    const float ratioX = static_cast<float>(local.Width()) / static_cast<float>(mMaskWidth);
    const float ratioY = static_cast<float>(local.Height()) / static_cast<float>(mMaskHeight);
    int32_t mx = 0;
    int32_t my = 0;
    if (GetManager().GetHost().IsEnabled("fixbuttonmask")) {
      mx = static_cast<int32_t>(static_cast<float>(point.x - local.left) / ratioX);
      my = static_cast<int32_t>(static_cast<float>(point.y - local.top) / ratioY);
    } else {
      mx = static_cast<int32_t>(static_cast<float>(point.x - local.left) * ratioX);
      my = static_cast<int32_t>(static_cast<float>(point.y - local.top) * ratioY);
    }
    if (mx < 0 || my < 0 || mx >= mMaskWidth || my >= mMaskHeight) {
      reject = true;
    } else {
      const uint32_t pixel = mMask[static_cast<size_t>(my) * static_cast<size_t>(mMaskWidth) + static_cast<size_t>(mx)];
      const uint32_t red = (pixel >> 16) & 0xFF;
      const uint32_t green = (pixel >> 8) & 0xFF;
      const uint32_t blue = pixel & 0xFF;
      // All three channels must be dark for a miss: 19, 19, 19 misses, while 20, 0, 0 hits.
      reject = red < kMaskThreshold && green < kMaskThreshold && blue < kMaskThreshold;
    }
  }
  if (reject) OnMouseLeave();
  return reject;
}

bool TButton::OnMouseDown(TWindowPoint point) {
  // Registers only when leaving the normal state, since a hovered button is already on the list.
  if (mState == State::kNormal) GetManager().AddEngaged(this);
  SetVisualState(State::kPressed);
  // Called for its side effect: a press on a masked-out spot goes straight back to normal and off
  // the engaged list.
  RejectPoint(point);
  return true;
}

bool TButton::OnMouseUp(TWindowPoint point) {
  // A normal state here means the press was cancelled in between, for instance because the pointer
  // left, so the release must not click.
  if (mState == State::kNormal || RejectPoint(point)) return true;
  // When Click returns false it has already reset the button, and setting the hover state below
  // would undo that.
  if (mState == State::kPressed && !Click()) return true;
  if (!IsEnabledInModal()) {
    OnMouseLeave();
  } else {
    SetVisualState(State::kHover);
  }
  return true;
}

bool TButton::OnMouseMove(TWindowPoint point) {
  if (RejectPoint(point)) return false;
  // A pressed button stays pressed while the pointer moves inside it.
  if (mState != State::kNormal) return true;
  SetVisualState(State::kHover);
  GetManager().AddEngaged(this);
  return true;
}

bool TButton::OnMouseLeave() {
  if (mState != State::kNormal) GetManager().RemoveEngaged(this);
  SetVisualState(State::kNormal);
  return true;
}

bool TButton::Click() {
  if (IsEnabledInModal()) TWindowKindServices::PlayOnce(mSounds[1]);
  // The action runs before the toggle changes, so a script that asks for the toggle state during
  // its command sees the old value. If the action took the button out of the tree, the toggle is
  // skipped.
  if (!Fire()) {
    if (mKind == Kind::kRadio) {
      SetToggleState(true);
    } else if (mKind == Kind::kToggle) {
      FlipToggle();
    }
    // Fails when the top dialog is no longer this button's own, as after an action that opened
    // another one; the button then drops its hover or pressed look.
    if (GetModalParent() == GetManager().TopModal()) return true;
  }
  OnMouseLeave();
  return false;
}

// Climbs from the parent to the topmost window, remembering the last one seen. A button without a
// parent is never in the tree.
bool TButton::IsInTree() const {
  const TScreen* screen = GetManager().GetScreen();
  const TWindow* window = GetParent();
  const TWindow* root = nullptr;
  for (; window != nullptr; window = window->GetParent()) {
    if (window == screen) return true;
    root = window;
  }
  // Without a screen the tree's root is the bottom modal window.
  return screen == nullptr && root != nullptr && (root->GetFlags() & kWindowModal) != 0 &&
         root->GetModalParent() == nullptr && GetManager().TopModal() != nullptr;
}

bool TButton::Fire() {
  TWindowManager& manager = GetManager();
  TModalWindow* modal = GetModalParent();
  if ((mButtonFlags & kClose) != 0 && modal != nullptr) {
    // Posted ahead of the button press, so the close request is queued first; gReturnValue tells
    // the script which button closed the dialog.
    manager.PostMessage(std::make_unique<TWindowMessage>(kCloseWindow, modal->GetIdString(), nullptr));
    if (TWindowScript* script = manager.GetScript()) script->SetGlobal("gReturnValue", GetName().CStr());
  }
  const bool toParent = (mButtonFlags & kSendToParent) != 0;
  TWindow* target = GetParent();
  if (toParent) {
    TModalWindow* top = manager.TopModal();
    // The parent of the top dialog, looked up before the action runs, so that a dialog opened by
    // the action can't change the target.
    target = top != nullptr ? top->GetParent() : nullptr;
  }
  auto message = std::make_unique<TWindowMessage>(kButtonPress, GetName(), target);
  if (mAction) {
    mAction->Execute(*this);
    if (!IsInTree()) {
      // With the button gone, only a message meant for beyond the dialog is still sent; one to the
      // button's own parent is dropped.
      if (toParent) manager.PostMessage(std::move(message));
      return true;
    }
  }
  manager.PostMessage(std::move(message));
  return false;
}

void TButton::SetToggleState(bool on) {
  if (mKind == Kind::kRadio && on && GetParent() != nullptr) {
    // The spider calls SetToggleState(false) on the others, which skips this branch, so the walk
    // does not start itself again.
    TRadioButtonSpider spider(*this);
    GetParent()->VisitChildren(spider, true);
    spider.NextPass();
    GetParent()->VisitChildren(spider, true);
  }
  if (on) {
    mButtonFlags |= kChecked;
  } else {
    mButtonFlags &= ~kChecked;
  }
  SetVisualState(mState);
  GetManager().Invalidate();
}

void TButton::FlipToggle() {
  mButtonFlags ^= kChecked;
  SetVisualState(mState);
}

TString TButton::GetLabelText() {
  TWindow* label = FindChild("label", -1);
  IWindowText* text = label != nullptr ? label->AsText() : nullptr;
  return text != nullptr ? text->GetLabel() : TString();
}

void TButton::SetLabelText(const TString& text) {
  TWindow* label = FindChild("label", -1);
  if (IWindowText* target = label != nullptr ? label->AsText() : nullptr) target->SetLabel(text);
}

bool TRadioButtonSpider::Visit(TWindow* window) {
  if (mPass == 0) {
    // Tested before the target is compared, so a target that is itself marked starts its own
    // group. Without a marked sibling up to the target, mGroupStart stays null and pass 1 turns
    // nothing off.
    if ((window->GetFlags() & kWindowBeginGroup) != 0) mGroupStart = window;
    return window != &mTarget;
  }
  // Comes before the start is recognised, as the start carries the same flag and would end its own
  // group. For A (marked), B, C (marked), D with target D, pass 0 settles on C and pass 1 skips A
  // and B and turns off C.
  if (mInGroup && (window->GetFlags() & kWindowBeginGroup) != 0) return false;
  if (!mInGroup && window == mGroupStart) mInGroup = true;
  // The kind check makes the cast valid, since siblings can be other windows. Buttons of every
  // Kind in the group are cleared, not only radio buttons.
  if (mInGroup && window != &mTarget && window->IsKindOf(TButton::TypeId())) {
    static_cast<TButton*>(window)->SetToggleState(false);
  }
  return true;
}
