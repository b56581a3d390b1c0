// The Lua methods of a grabber: the button's, then its own.
#include "framework/core/binding/lua_binding.h"
#include "framework/editor/editor_grabber.h"

namespace {

// For the script reference.
constexpr VLuaDoc kGrabberDocs[] = {
    {"GetBoundNode", "() -> node or nil", "The node the grab handle moves."},
    {"MatchBoundNode", "() -> boolean",
     "Fits the handle to its node again; false when the node is gone."},
    {"GetGrabberFlags", "() -> integer",
     "For a skew handle, the mesh vertex it pulls (column + row × columns); 0 in the other modes."},
    {"SetMode", "(mode: integer) -> nothing",
     "What dragging the handle does: an editor.GRABBER_MODE value."},
};

}  // namespace

// The functions capture this, so they may run only while the grabber lives.
void VEditorGrabber::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSpriteButton::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kGrabberDocs);
  methods.AddRaw("GetBoundNode", [this](lua_State* L) {
    // The local pointer keeps the node alive while it is pushed. PushSelf answers the number of
    // results, which goes back to Lua as it is.
    if (const NodePtr node = GetBoundNode()) return node->PushSelf(L);
    lua_pushnil(L);
    return 1;
  });
  methods.AddRaw("MatchBoundNode", [this](lua_State* L) {
    lua_pushboolean(L, MatchBoundNode());
    return 1;
  });
  methods.AddRaw("GetGrabberFlags", [this](lua_State* L) {
    // With 5 columns, column 2 of row 1 is 2 + 1 × 5 = 7. Vertex 0 is also a valid answer, so 0
    // alone does not tell a skew handle from another mode.
    lua_pushnumber(L, mMode == GrabberMode::kSkew ? mFlags : 0);
    return 1;
  });
  methods.AddRaw("SetMode", [this](lua_State* L) {
    SetMode(static_cast<GrabberMode>(lua_binding::ReadInt(L, 1)));
    return 0;
  });
}
