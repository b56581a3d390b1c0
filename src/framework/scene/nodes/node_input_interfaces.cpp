/*
 * Splits a scene event, a bare code with shared fields, into typed handler calls and Lua
 * callbacks. The three Handle methods each switch on the code and ignore those outside their own
 * group, so one event can be offered to each of them in turn. The Lua path instead looks the code
 * up in a constant table, which names the callback and selects its argument list. Both paths take
 * positions from the same subtraction, but handlers receive the float result while scripts receive
 * a clamped integer.
 */
#include "framework/scene/nodes/node_input_interfaces.h"

#include <climits>
#include <cmath>

#include "framework/core/events/platform_event.h"

namespace {

// Which arguments a callback receives after the node.
enum class CallbackArguments {
  kNone,                 // node
  kPosition,             // node, x, y
  kPositionAndFlags,     // node, x, y, flags
  kKeyAndModifiers,      // node, key, shift, ctrl, alt
};

// The node callbacks, declared once: code, Lua name, arguments.
#define SCENE_CALLBACK_LIST(X)                             \
  X(kMouseDown, "onmousedown", kPositionAndFlags)          \
  X(kMouseMove, "onmousemove", kPosition)                  \
  X(kMouseUp, "onmouseup", kPositionAndFlags)              \
  X(kMouseClick, "onclick", kNone)                         \
  X(kMouseEnter, "onmouseenter", kPosition)                \
  X(kMouseLeave, "onmouseleave", kPosition)                \
  X(kMouseDrag, "onmousedrag", kPositionAndFlags)          \
  X(kMouseScrollDown, "onscrolldown", kNone)               \
  X(kMouseScrollUp, "onscrollup", kNone)                   \
  X(kKeyDown, "onkeydown", kKeyAndModifiers)               \
  X(kKeyUp, "onkeyup", kKeyAndModifiers)                   \
  X(kKeyChar, "onchar", kKeyAndModifiers)

struct Callback {
  SceneEventType code;
  const char* name;
  CallbackArguments arguments;
};

// Codes without a row, such as kMouseHover, kSetFocus and the drawing codes, fire no Lua callback.
// The macro prefixes the enum names, so a new row must use existing SceneEventType and
// CallbackArguments enumerators.
constexpr Callback kCallbacks[] = {
#define SCENE_CALLBACK_ENTRY(code, name, arguments) {SceneEventType::code, name, CallbackArguments::arguments},
    SCENE_CALLBACK_LIST(SCENE_CALLBACK_ENTRY)
#undef SCENE_CALLBACK_ENTRY
};

constexpr char kUserEventCallback[] = "onuserevent";

const Callback* FindCallback(int32_t code) {
  for (const Callback& callback : kCallbacks) {
    if (static_cast<int32_t>(callback.code) == code) return &callback;
  }
  return nullptr;
}

// The base itself is excluded: 1001 is a user event, while 1000 is not and has no table row
// either.
bool IsUserEvent(int32_t code) { return code > static_cast<int32_t>(SceneEventType::kUserBase); }

// One coordinate of an event relative to the node: the event's less the
// node's translation; a position that is not known stays the value that
// says so.
float Relative(int32_t absolute, float translation) {
  if (absolute == kNoScenePosition) return static_cast<float>(kNoScenePosition);
  return static_cast<float>(absolute) - translation;
}

// A relative coordinate as the Lua callbacks take it: truncated toward
// zero, held within the integers (a node placed far out gives the nearest
// end, one placed nowhere 0), and a position that is not known passed on
// as it is, without arithmetic on it.
int32_t CallbackCoordinate(int32_t absolute, float relative) {
  // Tests the integer from the event, since a float result of the same value could also come from
  // a node placed far out.
  if (absolute == kNoScenePosition) return kNoScenePosition;
  // NaN fails both comparisons below, and casting it to an integer would be undefined.
  if (std::isnan(relative)) return 0;
  // The bound is 2^31 because INT32_MAX has no exact float; the next float below, 2147483520,
  // still converts.
  if (relative >= 2147483648.0f) return INT32_MAX;
  if (relative <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(relative);
}

}  // namespace

TVec2 IMouseHandler2D::RelativePosition(const VSceneEvent& event, const VDrawSpec& state) {
  // An event at (120, 80) on a node translated to (100, 50.5) gives (20, 29.5).
  return {Relative(event.x, state.transform.m[3][0]), Relative(event.y, state.transform.m[3][1])};
}

void IMouseHandler2D::HandleMouseEvent(const VSceneEvent& event, const VDrawSpec& state) {
  // A named local, because the handlers take a non-const reference; what they change in it ends
  // with this call.
  TVec2 pos = RelativePosition(event, state);
  switch (static_cast<SceneEventType>(event.type)) {
    case SceneEventType::kMouseDown: OnMouseDown(pos, event.flags); break;
    case SceneEventType::kMouseMove: OnMouseMove(pos); break;
    case SceneEventType::kMouseUp: OnMouseUp(pos, event.flags); break;
    case SceneEventType::kMouseClick: OnMouseClick(event.flags); break;
    case SceneEventType::kMouseEnter: OnMouseEnter(); break;
    case SceneEventType::kMouseLeave: OnMouseLeave(); break;
    case SceneEventType::kMouseDrag: OnMouseDrag(pos, event.flags); break;
    // For hover and down-tick the flags carry milliseconds, not buttons.
    case SceneEventType::kMouseHover: OnMouseHover(pos, event.flags); break;
    case SceneEventType::kMouseDownTick: OnMouseDownTick(pos, event.flags); break;
    case SceneEventType::kMouseScrollDown: OnMouseScrollDown(); break;
    case SceneEventType::kMouseScrollUp: OnMouseScrollUp(); break;
    default: break;
  }
}

void IRenderable::HandleRenderEvent(const VSceneEvent& event, const VDrawSpec& state) {
  switch (static_cast<SceneEventType>(event.type)) {
    case SceneEventType::kDraw:
    case SceneEventType::kOverlayDraw: OnDraw(state); break;
    case SceneEventType::kPostDraw: OnPostDraw(state); break;
    case SceneEventType::kPreRenderAll: OnPreRenderAll(state); break;
    case SceneEventType::kPostRenderAll: OnPostRenderAll(state); break;
    case SceneEventType::kPreRender: OnPreRender(state); break;
    case SceneEventType::kPostRender: OnPostRender(state); break;
    default: break;
  }
}

void IKeyHandler::HandleKeyEvent(const VSceneEvent& event) {
  // Key codes keep only their low byte: 0x141 arrives as 0x41.
  const auto key = static_cast<uint8_t>(event.key & 0xff);
  switch (static_cast<SceneEventType>(event.type)) {
    case SceneEventType::kKeyDown: OnKeyDown(key, event.flags); break;
    case SceneEventType::kKeyUp: OnKeyUp(key); break;
    case SceneEventType::kKeyChar:
      // The full code decides, not the masked byte: 0xE9 goes to OnChar, 0x20AC to OnUnicodeChar.
      if (event.key > 0xFF) {
        OnUnicodeChar(static_cast<uint32_t>(event.key));
      } else {
        OnChar(key);
      }
      break;
    case SceneEventType::kSetFocus: OnSetFocus(); break;
    case SceneEventType::kKillFocus: OnKillFocus(); break;
    default: break;
  }
}

const char* ISceneEventDispatcher::CallbackName(int32_t code) {
  // User codes have no rows of their own; they all share one callback name.
  if (IsUserEvent(code)) return kUserEventCallback;
  const Callback* callback = FindCallback(code);
  return callback ? callback->name : nullptr;
}

void ISceneEventDispatcher::FireLuaCallback(const VSceneEvent& event, const VDrawSpec& state, ILuaMappable* node) {
  if (!HasCallbackTables()) return;
  if (IsUserEvent(event.type)) {
    // The code is passed along so that the script can tell user events apart.
    FireEvent(kUserEventCallback, "%m%i", node, event.type);
    return;
  }
  const Callback* callback = FindCallback(event.type);
  if (!callback) return;
  const TVec2 pos = IMouseHandler2D::RelativePosition(event, state);
  const int lx = CallbackCoordinate(event.x, pos.x);
  const int ly = CallbackCoordinate(event.y, pos.y);
  const auto flags = static_cast<int>(event.flags);
  // The comparison turns a modifier bit of whatever value into 0 or 1.
  const int shift = (event.flags & kModifierShift) != 0;
  const int ctrl = (event.flags & kModifierCtrl) != 0;
  const int alt = (event.flags & kModifierAlt) != 0;
  switch (callback->arguments) {
    case CallbackArguments::kNone: FireEvent(callback->name, "%m", node); break;
    case CallbackArguments::kPosition: FireEvent(callback->name, "%m%i%i", node, lx, ly); break;
    case CallbackArguments::kPositionAndFlags: FireEvent(callback->name, "%m%i%i%i", node, lx, ly, flags); break;
    case CallbackArguments::kKeyAndModifiers:
      // Scripts get the whole key field, so characters above 255 also arrive through "onchar".
      FireEvent(callback->name, "%m%i%b%b%b", node, event.key, shift, ctrl, alt);
      break;
  }
}
