#include "framework/scene/manager/scene_input.h"

namespace {

uint32_t Bit(MouseButton b) { return static_cast<uint32_t>(b); }

// The platform's event kind for the other mouse buttons and the wheel, whose
// code says which (ExtraMouseCode).
constexpr int32_t kExtraMouseEvent = 6;

}  // namespace

VDrawSpec VSceneInput::StateFor(VSceneNode& node, const VSceneEvent& event) const {
  // Mouse events reach a node with its absolute transform, so that it can
  // turn the position into its own coordinates; other events need none.
  constexpr int32_t kLastMouseCode = 49;
  if (event.type < 1 || event.type > kLastMouseCode) return VDrawSpec();
  const VDrawSpec* own = node.GetDrawSpec();
  if (own == nullptr) return mWorking;
  return node.GetSpaceMask() == SceneSpace::k2D ? own->Combine(mWorking) : own->Apply(mWorking);
}

bool VSceneInput::Send(const std::shared_ptr<VSceneNode>& node, SceneEventType type, VScenePoint p,
                       int32_t key, uint32_t flags) {
  VSceneEvent event(type);
  event.x = p.x;
  event.y = p.y;
  event.key = key;
  event.flags = flags;
  return SendSceneEvent(node, event);
}

bool VSceneInput::SendSceneEvent(const std::shared_ptr<VSceneNode>& node, const VSceneEvent& event) {
  if (!node) return false;
  node->HandleEvent(event, StateFor(*node, event), true);
  return true;
}

std::shared_ptr<VSceneNode> VSceneInput::Pick(VScenePoint p) {
  mWorking = VDrawSpec();
  const VDrawSpec identity;  // the start, kept apart from the state the hit node fills
  std::shared_ptr<VSceneNode> hit;
  if (auto overlay = mLayers.GetOverlayRoot()) hit = overlay->HitTest(p, identity, &mWorking);
  if (!hit) {
    if (auto top = mLayers.GetTopModalRoot()) hit = top->HitTest(p, identity, &mWorking);
  }
  return hit;
}

bool VSceneInput::UpdateOverNode(VScenePoint p) {
  if (!mPicking) return false;
  std::shared_ptr<VSceneNode> hit = Pick(p);
  std::shared_ptr<VSceneNode> old = mOver.lock();
  if (hit == old) {
    Send(old, SceneEventType::kMouseMove, p);
    return hit != nullptr;
  }
  // Stored before the events go out so that handlers see the new state.
  mOver = hit;
  Send(old, SceneEventType::kMouseLeave, p);
  if (hit) {
    hoverTime = 0;
    Send(hit, SceneEventType::kMouseEnter, p);
    Send(hit, SceneEventType::kMouseMove, p);
  }
  return hit != nullptr;
}

bool VSceneInput::OnMouseMove(VScenePoint p) {
  mLast = p;
  if (auto pressed = mPressed.lock()) {
    pressed->GetParentTransform(mWorking);
    return Send(pressed, SceneEventType::kMouseDrag, p, 0, mHeld);
  }
  return UpdateOverNode(p);
}

bool VSceneInput::OnMouseDown(VScenePoint p, MouseButton button) {
  mHeld |= Bit(button);
  if (!mPicking) return false;
  // The press goes to what is under the pointer now: since the last move
  // the node there may have been hidden, moved or covered, and the pointer
  // may not have moved at all.
  std::shared_ptr<VSceneNode> over = mOver.lock();
  if (Pick(p) != over) {
    if (!UpdateOverNode(p)) return false;
    over = mOver.lock();  // the enter handlers may have let it go
    if (!over) return false;
  } else if (!over) {
    return false;
  }
  mPressed = over;
  downTime = 0;
  return Send(over, SceneEventType::kMouseDown, p, 0, Bit(button));
}

bool VSceneInput::OnMouseUp(VScenePoint p, MouseButton button) {
  mHeld &= ~Bit(button);
  std::shared_ptr<VSceneNode> pressed = mPressed.lock();
  if (!pressed) return false;
  // Cleared first: a handler that presses again or clears input sees the
  // release as done.
  mPressed.reset();
  pressed->GetParentTransform(mWorking);
  VDrawSpec start = mWorking;
  const std::shared_ptr<VSceneNode> hit = pressed->HitTest(p, start, &mWorking);
  Send(pressed, SceneEventType::kMouseUp, p, 0, Bit(button));
  if (hit == pressed) Send(pressed, SceneEventType::kMouseClick, p, 0, Bit(button));
  return true;
}

bool VSceneInput::OnExtraMouseMessage(VScenePoint p, int32_t code) {
  switch (static_cast<ExtraMouseCode>(code)) {
    case ExtraMouseCode::kRightUp: return OnMouseUp(p, MouseButton::kRightButton);
    case ExtraMouseCode::kRightDown: return OnMouseDown(p, MouseButton::kRightButton);
    case ExtraMouseCode::kMiddleUp: return OnMouseUp(p, MouseButton::kMiddleButton);
    case ExtraMouseCode::kMiddleDown: return OnMouseDown(p, MouseButton::kMiddleButton);
    case ExtraMouseCode::kWheelForwards:
    case ExtraMouseCode::kWheelBackwards: {
      std::shared_ptr<VSceneNode> target = mPressed.lock();
      if (!target) target = mOver.lock();
      return Send(target, code == static_cast<int32_t>(ExtraMouseCode::kWheelForwards)
                              ? SceneEventType::kMouseScrollUp
                              : SceneEventType::kMouseScrollDown);
    }
    default: return false;
  }
}

bool VSceneInput::OnKeyDown(uint8_t key, uint32_t modifiers) {
  const int32_t signedKey = static_cast<int8_t>(key);
  bool sent = Send(mFocus.lock(), SceneEventType::kKeyDown, {}, signedKey, modifiers);
  if (key == kEnterKey) sent = Send(mLayers.GetTopModalFocus(), SceneEventType::kMouseClick) || sent;
  return sent;
}

bool VSceneInput::OnKeyUp(uint8_t key) {
  return Send(mFocus.lock(), SceneEventType::kKeyUp, {}, static_cast<int8_t>(key));
}

bool VSceneInput::OnChar(uint8_t character) {
  return Send(mFocus.lock(), SceneEventType::kKeyChar, {}, static_cast<int8_t>(character));
}

void VSceneInput::ClearOverNode(bool notify) {
  std::shared_ptr<VSceneNode> over = mOver.lock();
  mOver.reset();
  const VScenePoint last = mLast;
  mLast = {kNoPosition, kNoPosition};
  mWorking = VDrawSpec();
  hoverTime = 0;
  if (notify) Send(over, SceneEventType::kMouseLeave, last);
}

void VSceneInput::ClearDownNode(bool notify) {
  std::shared_ptr<VSceneNode> pressed = mPressed.lock();
  mPressed.reset();
  downTime = 0;
  if (notify) Send(pressed, SceneEventType::kMouseUp, mLast);
}

void VSceneInput::SetPicking(bool on) {
  if (on == mPicking) return;
  mPicking = on;
  if (!on) {
    ClearOverNode(true);
    ClearDownNode(true);
  }
}

void VSceneInput::SetFocusNode(const std::shared_ptr<VSceneNode>& node) {
  std::shared_ptr<VSceneNode> old = mFocus.lock();
  mFocus = node;
  Send(old, SceneEventType::kKillFocus);
  Send(node, SceneEventType::kSetFocus);
}

bool VSceneInput::HandleInputEvent(const TPlatformEvent& event) {
  const VScenePoint p{event.x, event.y};
  const auto key = static_cast<uint8_t>(event.code & 0xff);
  if (static_cast<int32_t>(event.type) == kExtraMouseEvent) return OnExtraMouseMessage(p, event.code);
  switch (event.type) {
    case PlatformEventType::kLeftButtonDown: return OnMouseDown(p, MouseButton::kLeftButton);
    case PlatformEventType::kLeftButtonUp: return OnMouseUp(p, MouseButton::kLeftButton);
    case PlatformEventType::kMouseMove: return OnMouseMove(p);
    case PlatformEventType::kMouseLeave: ClearOverNode(true); return false;
    case PlatformEventType::kKeyDown: return OnKeyDown(key, event.data);
    case PlatformEventType::kKeyUp: return OnKeyUp(key);
    case PlatformEventType::kCharacter: return OnChar(key);
    // UTF-8 mode: Latin-1 characters arrive as their byte, as in single-byte
    // mode; others carry the code point (IKeyHandler::OnUnicodeChar).
    case PlatformEventType::kUnicodeChar:
      if (event.code <= 0xFF) return OnChar(static_cast<uint8_t>(event.code));
      return Send(mFocus.lock(), SceneEventType::kKeyChar, {},
                  static_cast<int32_t>(event.code & 0x1FFFFF));
    default: return false;
  }
}

bool VSceneInput::OnHover(uint32_t elapsedMs) {
  std::shared_ptr<VSceneNode> over = mOver.lock();
  if (!over) return false;
  hoverTime += elapsedMs;
  return Send(over, SceneEventType::kMouseHover, {}, 0, hoverTime);
}

bool VSceneInput::OnDownTick(uint32_t elapsedMs) {
  std::shared_ptr<VSceneNode> pressed = mPressed.lock();
  if (!pressed) return false;
  downTime += elapsedMs;
  return Send(pressed, SceneEventType::kMouseDownTick, {}, 0, downTime);
}
