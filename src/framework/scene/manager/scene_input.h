#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include "framework/core/events/platform_event.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/nodes/scene_event.h"
#include "framework/scene/nodes/scene_node.h"

// The layers that input reaches: the overlay and the top modal layer. Lower
// modal layers never receive mouse events.
class ISceneInputLayers {
 public:
  virtual ~ISceneInputLayers() = default;
  // The overlay layer's root, picked first; empty when there is none.
  virtual std::shared_ptr<VSceneNode> GetOverlayRoot() = 0;
  // The top modal layer's root; empty when the modal stack is empty.
  virtual std::shared_ptr<VSceneNode> GetTopModalRoot() = 0;
  // The node of the top modal that Enter clicks; empty when there is none.
  virtual std::shared_ptr<VSceneNode> GetTopModalFocus() = 0;
};

// Extra mouse messages of the platform, by code.
enum class ExtraMouseCode : int32_t {
  kRightUp = 0,
  kRightDown = 1,
  kMiddleUp = 2,
  kMiddleDown = 3,
  kFirstExtraDown = 4,
  kSecondExtraDown = 5,
  kWheelForwards = 6,
  kWheelBackwards = 7,
};

// Turns mouse and key input into scene events for three nodes: the node under
// the mouse (over), the node that received the last press (pressed) and the
// node with the keyboard focus. Nodes are held weakly: a node destroyed
// meanwhile simply receives nothing. Each On... answers whether a node
// received an event.
class VSceneInput {
 public:
  static constexpr int32_t kNoPosition = kNoScenePosition;
  static constexpr uint8_t kEnterKey = 13;

  explicit VSceneInput(ISceneInputLayers& layers) : mLayers(layers) {}

  // Routes one platform input event (buttons, wheel, moves, leaving the
  // window, keys); other event kinds answer false and change nothing.
  bool HandleInputEvent(const TPlatformEvent& event);
  // The work of the timed "hover" and "tick" updates: the over node and the
  // pressed node are told how long the mouse has rested on them or held them.
  bool OnHover(uint32_t elapsedMs);
  bool OnDownTick(uint32_t elapsedMs);

  bool UpdateOverNode(VScenePoint p);
  bool OnMouseMove(VScenePoint p);
  bool OnMouseDown(VScenePoint p, MouseButton button);
  bool OnMouseUp(VScenePoint p, MouseButton button);
  bool OnExtraMouseMessage(VScenePoint p, int32_t code);
  bool OnKeyDown(uint8_t key, uint32_t modifiers);
  bool OnKeyUp(uint8_t key);
  bool OnChar(uint8_t character);

  void ClearOverNode(bool notify);
  void ClearDownNode(bool notify);
  void SetPicking(bool on);
  bool IsPicking() const { return mPicking; }
  void SetFocusNode(const std::shared_ptr<VSceneNode>& node);
  // Delivers one event to one node with the draw state that goes with it:
  // mouse events the node's absolute transform built on the working state,
  // other events identity. False (nothing sent) for an empty node.
  bool SendSceneEvent(const std::shared_ptr<VSceneNode>& node, const VSceneEvent& event);

  std::shared_ptr<VSceneNode> GetFocusNode() const { return mFocus.lock(); }
  std::shared_ptr<VSceneNode> GetOverNode() const { return mOver.lock(); }
  std::shared_ptr<VSceneNode> GetPressedNode() const { return mPressed.lock(); }
  uint32_t HeldButtons() const { return mHeld; }
  VScenePoint LastPosition() const { return mLast; }

  // Milliseconds the mouse has rested on the over node and the pressed node
  // has been held; the scene manager's timed updates advance them.
  uint32_t hoverTime = 0;
  uint32_t downTime = 0;

 private:
  // Sends one event to a node with the working draw state; false for no node.
  bool Send(const std::shared_ptr<VSceneNode>& node, SceneEventType type, VScenePoint p = {},
            int32_t key = 0, uint32_t flags = 0);
  // The draw state that goes with an event to a node.
  VDrawSpec StateFor(VSceneNode& node, const VSceneEvent& event) const;
  std::shared_ptr<VSceneNode> Pick(VScenePoint p);

  ISceneInputLayers& mLayers;
  std::weak_ptr<VSceneNode> mOver;
  std::weak_ptr<VSceneNode> mPressed;
  std::weak_ptr<VSceneNode> mFocus;
  uint32_t mHeld = 0;
  VScenePoint mLast{kNoPosition, kNoPosition};
  VDrawSpec mWorking;
  bool mPicking = true;
};
