#pragma once

#include <climits>
#include <cstdint>

// The scene event codes, declared once: name and value. Scripts see the same
// list in the Lua table SCENE_EVENT.
#define SCENE_EVENT_LIST(X) \
  X(kMouseDown, 1)          \
  X(kMouseMove, 2)          \
  X(kMouseUp, 3)            \
  X(kMouseClick, 4)         \
  X(kMouseEnter, 5)         \
  X(kMouseLeave, 6)         \
  X(kMouseDrag, 7)          \
  X(kMouseHover, 8)         \
  X(kMouseDownTick, 9)      \
  X(kMouseScrollDown, 10)   \
  X(kMouseScrollUp, 11)     \
  X(kKeyDown, 51)           \
  X(kKeyUp, 52)             \
  X(kKeyChar, 53)           \
  X(kSetFocus, 54)          \
  X(kKillFocus, 55)         \
  X(kDraw, 101)             \
  X(kPostDraw, 102)         \
  X(kPreRenderAll, 103)     \
  X(kPostRenderAll, 104)    \
  X(kPreRender, 105)        \
  X(kPostRender, 106)       \
  X(kOverlayDraw, 107)      \
  X(kAnimComplete, 201)     \
  X(kUserBase, 1000)

enum class SceneEventType : int32_t {
#define SCENE_EVENT_ENUM(name, value) name = value,
  SCENE_EVENT_LIST(SCENE_EVENT_ENUM)
#undef SCENE_EVENT_ENUM
};

// The mouse button bits carried in the flags of mouse down, up and click.
enum class MouseButton : uint32_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

// The mouse position of an event when none is known (the pointer left the
// window, or a change of layers let go of the nodes under it): both
// coordinates hold it, and it reaches nodes and their scripts as it is.
constexpr int32_t kNoScenePosition = INT32_MIN;

// One thing that happens to a node: input, a drawing pass or a script event.
class ISceneRenderer;

struct VSceneEvent {
  int32_t type = 0;
  int32_t x = 0;      // mouse position in display pixels
  int32_t y = 0;
  int32_t key = 0;    // key events: the engine key or character code
  uint32_t flags = 0; // button bit, held buttons, milliseconds or modifier bits
  // Drawing events: what the nodes draw with, set by the scene window that
  // sends them; null when the pass has nothing to draw on.
  ISceneRenderer* renderer = nullptr;

  VSceneEvent() = default;
  explicit VSceneEvent(SceneEventType t) : type(static_cast<int32_t>(t)) {}
  bool Is(SceneEventType t) const { return type == static_cast<int32_t>(t); }
  bool IsDrawing() const { return Is(SceneEventType::kDraw) || Is(SceneEventType::kPostDraw); }
};
