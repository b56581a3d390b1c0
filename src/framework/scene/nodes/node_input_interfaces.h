#pragma once

#include <cstdint>

#include "base/math/vec2.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/nodes/scene_event.h"

class ILuaMappable;

// The interfaces through which node classes receive scene events as typed
// calls, and the dispatchers that map an event code to one of them. A node
// calls the dispatchers from its own event handling. Every default does
// nothing.

// Mouse events of 2-D nodes. Positions are relative to the node: the event
// position minus the translation of the node's absolute transform (rotation
// and scale are not undone).
class IMouseHandler2D {
 public:
  virtual ~IMouseHandler2D() = default;
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  virtual void OnMouseMove(TVec2& pos) { (void)pos; }
  virtual void OnMouseDown(TVec2& pos, uint32_t buttons) { (void)pos, (void)buttons; }
  virtual void OnMouseUp(TVec2& pos, uint32_t buttons) { (void)pos, (void)buttons; }
  virtual void OnMouseDrag(TVec2& pos, uint32_t held) { (void)pos, (void)held; }
  virtual void OnMouseHover(TVec2& pos, uint32_t ms) { (void)pos, (void)ms; }
  virtual void OnMouseDownTick(TVec2& pos, uint32_t ms) { (void)pos, (void)ms; }
  virtual void OnMouseClick(uint32_t buttons) { (void)buttons; }
  virtual void OnMouseScrollUp() {}
  virtual void OnMouseScrollDown() {}

  // Calls the operation of a mouse code (1 to 11); other codes do nothing.
  void HandleMouseEvent(const VSceneEvent& event, const VDrawSpec& state);
  // The event position relative to the node whose absolute transform is
  // `state`; a coordinate that is not known (kNoScenePosition) stays so.
  static TVec2 RelativePosition(const VSceneEvent& event, const VDrawSpec& state);
};

// The drawing events.
class IRenderable {
 public:
  virtual ~IRenderable() = default;
  virtual void OnPreRenderAll(const VDrawSpec& state) { (void)state; }
  virtual void OnPostRenderAll(const VDrawSpec& state) { (void)state; }
  virtual void OnPreRender(const VDrawSpec& state) { (void)state; }
  virtual void OnPostRender(const VDrawSpec& state) { (void)state; }
  virtual void OnDraw(const VDrawSpec& state) { (void)state; }
  virtual void OnPostDraw(const VDrawSpec& state) { (void)state; }

  // Calls the operation of a drawing code (101 to 107; kOverlayDraw draws
  // like kDraw); other codes do nothing.
  void HandleRenderEvent(const VSceneEvent& event, const VDrawSpec& state);
};

// Keys and focus.
class IKeyHandler {
 public:
  virtual ~IKeyHandler() = default;
  virtual void OnKeyDown(uint8_t key, uint32_t modifiers) { (void)key, (void)modifiers; }
  virtual void OnKeyUp(uint8_t key) { (void)key; }
  virtual void OnChar(uint8_t character) { (void)character; }
  // A character beyond Latin-1, typed in UTF-8 mode: its code point.
  virtual void OnUnicodeChar(uint32_t codePoint) { (void)codePoint; }
  virtual void OnKillFocus() {}
  virtual void OnSetFocus() {}

  // Calls the operation of a key or focus code (51 to 55) with the low byte
  // of the key field (a character code above 255 goes to OnUnicodeChar);
  // other codes do nothing.
  void HandleKeyEvent(const VSceneEvent& event);
};

// Turns scene events into calls of a node's Lua callbacks ("onmousedown",
// "onclick", "onkeydown", "onuserevent", ...) on the callback tables that
// scripts registered on the node.
class ISceneEventDispatcher : public ILuaEventDispatcher {
 public:
  // Fires the callback of the event's code, if it has one, with the node
  // first and the position relative to the node, truncated toward zero.
  void FireLuaCallback(const VSceneEvent& event, const VDrawSpec& state, ILuaMappable* node);
  // The callback name of a code, or null when the code fires nothing.
  static const char* CallbackName(int32_t code);
};
