// The Lua package "editor": the callback-table functions, GRABBER_MODE and
// the editor's functions, each bound to the one editor.
#include <cmath>
#include <limits>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/editor/editor_grabber.h"
#include "framework/editor/editor_window.h"
#include "framework/editor/scene_editor.h"
#include "lua/lauxlib.h"

namespace {

// Returns the number of Lua results, so a binding can hand it straight back. An empty pointer
// becomes nil, which still counts as one result.
int PushNode(lua_State* L, const std::shared_ptr<VSceneNode>& node) {
  if (node) return node->PushSelf(L);
  lua_pushnil(L);
  return 1;
}

// The tests run from left to right: Push is tried only on a handle that exists and is still valid,
// and when it fails the script gets nil instead.
int PushTable(lua_State* L, const std::shared_ptr<VLuaTable>& table) {
  if (!table || !table->IsValid() || !table->Push(L)) lua_pushnil(L);
  return 1;
}

// An id argument truncated toward zero; what no id can be reads as 0.
uint32_t ReadId(lua_State* L, int index) {
  // lua_tonumber gives 0 for what is not a number. 3.9 becomes 3, and -0.5 becomes negative zero,
  // which passes the test below and reads as 0.
  const double value = std::trunc(lua_tonumber(L, index));
  // The negated comparison also catches not a number, which a plain "value < 0.0" would let
  // through. The range has to be checked before the cast, because converting a double that does
  // not fit is undefined: 4294967295 is kept, 4294967296 reads as 0.
  if (!(value >= 0.0) || value > static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return 0;
  return static_cast<uint32_t>(value);
}

// A table argument as a shared handle, or empty.
std::shared_ptr<VLuaTable> TableArgument(lua_State* L, int index) {
  if (!lua_istable(L, index)) return {};
  // FromStack takes no index, so the argument is first copied to the top of the stack.
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

// `table` must be an absolute stack index: the two pushes move the top, so a relative index such
// as -1 would no longer mean the table at lua_rawset. The call pops key and value and leaves the
// stack as it was.
void SetNumberField(lua_State* L, int table, const char* key, double value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, table);
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kEditorDocs[] = {
    {"GRABBER_MODE", ": table",
     "The grab handles' modes: kPosition 1, kResize 2, kSkew 3, kRotate 4."},
    {"StartEditing", "(root: node, hud: string) -> nothing",
     "Starts the scene editor on the node's subtree with the HUD scene file over it (edit lock "
     "on). The callback tables then get OnEditingStarted(root), OnEditingStopped(root), "
     "OnEditLockChanged(locked), OnCurrentSpriteChanged(node, handle), OnSelectionChanged(count), "
     "OnSpriteInfoChanged(node), OnSpriteDeleted(node), OnNodePlaced(node), OnLogEntryAdded(text, "
     "id), OnLogEntryRemoved(text, id), OnLogCleared(), OnKeyDown(key, shift, ctrl, alt), "
     "OnKeyUp(key), OnChar(code) and OnApplicationClose(); StopEditing forgets them."},
    {"StopEditing", "() -> nothing", "Stops editing and closes the HUD."},
    {"EditingInProgress", "() -> boolean", "Whether the editor is running."},
    {"GetRootNode", "() -> node or nil", "The node being edited."},
    {"GetCurrentNode", "() -> node or nil", "The node of the current grab handle."},
    {"GetGrabberContainer", "() -> node", "The node that holds the grab handles."},
    {"ClearSelection", "() -> nothing", "Empties the selection."},
    {"DeleteSelection", "() -> nothing", "Removes the selected nodes from the scene."},
    {"GetSelection", "() -> table", "The grab handles of the selected nodes."},
    {"InPlacementMode", "() -> boolean", "Whether a new node waits to be placed by a click."},
    {"CancelPlacement", "() -> nothing", "Drops the node waiting to be placed."},
    {"SetPlacementNode", "(type: string, [description: table]) -> boolean",
     "Makes a node of that type follow the pointer (while editing with the edit lock on): from "
     "then on every click on free space places another copy under the node edited (firing "
     "OnNodePlaced), until CancelPlacement, a right click on free space or the lock going off; "
     "false for an unknown type."},
    {"GetPlacementTable", "() -> table or nil", "The description of the node being placed."},
    {"GetHoverNode", "() -> node or nil", "The node waiting to be placed."},
    {"SetGrabberStyle", "(style: table) -> nothing", "Sets how grab handles look."},
    {"GetGrabberStyle", "() -> table or nil", "How grab handles look."},
    {"GetHUDWindow", "() -> node or nil", "The HUD's scene window."},
    {"ToggleEditLock", "() -> nothing",
     "Turns the edit lock over: on, the editor takes the mouse and keys; off, they reach the "
     "scene."},
    {"SetEditLock", "(locked: boolean) -> nothing",
     "Sets the edit lock (fires \"OnEditLockChanged\" on a change)."},
    {"InEditLock", "() -> boolean", "Whether the edit lock is on."},
    {"ClearLog", "() -> nothing", "Empties the editor's log."},
    {"AddLogEntry", "(text: string) -> id: integer", "Adds a line to the editor's log."},
    {"RemoveLogEntry", "(id: integer) -> boolean",
     "Removes a line of the log; false when none has that id."},
    {"GetLogEntry", "(id: integer) -> string", "A line of the log (\"\" when none)."},
    {"GetAllLogEntries", "() -> table", "Every line of the log."},
    {"Reset", "([root: node]) -> nothing",
     "Starts the editing state again, on the node when given."},
};

}  // namespace

// Adds the dispatcher's functions first, then the mode table, then the editor's own functions. The
// functions capture this and read the members when called, so they show the current state, but
// they must not be called once the editor is gone.
void VSceneEditor::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kEditorDocs);
  lua_State* state = methods.GetState();
  methods.NoteField("GRABBER_MODE");
  // The key goes on the stack before the table is built, because the closing lua_rawset expects
  // the key below the value. Each SetNumberField leaves the stack level, so at that point the two
  // topmost entries are exactly this name and the filled table. kNone gets no entry.
  lua_pushstring(state, "GRABBER_MODE");
  lua_newtable(state);
  const int modes = lua_gettop(state);
  SetNumberField(state, modes, "kPosition", static_cast<int>(GrabberMode::kPosition));
  SetNumberField(state, modes, "kResize", static_cast<int>(GrabberMode::kResize));
  SetNumberField(state, modes, "kSkew", static_cast<int>(GrabberMode::kSkew));
  SetNumberField(state, modes, "kRotate", static_cast<int>(GrabberMode::kRotate));
  lua_rawset(state, methods.GetTableIndex());

  methods.AddRaw("StartEditing", [this](lua_State* L) {
    // Level 1 is the function that called StartEditing; the text pushed is its chunk and line, or
    // empty when unknown. It has to be popped before the arguments are read: if the script passed
    // only the root, this text would sit at index 2 and be taken for the HUD file.
    luaL_where(L, 1);
    const TString place = lua_binding::ReadText(L, -1);
    lua_pop(L, 1);
    StartEditing(VSceneNode::FromLuaValue(L, 1), lua_binding::ReadText(L, 2), place);
    return 0;
  });
  methods.AddRaw("StopEditing", [this](lua_State*) {
    StopEditing();
    return 0;
  });
  methods.AddRaw("EditingInProgress", [this](lua_State* L) {
    lua_pushboolean(L, EditingInProgress());
    return 1;
  });
  methods.AddRaw("GetRootNode", [this](lua_State* L) { return PushNode(L, mRoot); });
  methods.AddRaw("GetCurrentNode", [this](lua_State* L) { return PushNode(L, GetCurrentNode()); });
  methods.AddRaw("GetGrabberContainer",
                 [this](lua_State* L) { return PushNode(L, GetGrabberContainer()); });
  methods.AddRaw("ClearSelection", [this](lua_State*) {
    ClearSelection();
    return 0;
  });
  methods.AddRaw("DeleteSelection", [this](lua_State*) {
    DeleteSelection();
    return 0;
  });
  methods.AddRaw("GetSelection", [this](lua_State* L) {
    lua_newtable(L);
    const int table = lua_gettop(L);
    // Counts only the handles that are pushed, so the Lua array has no holes: when the second of
    // three handles has lost its node, the other two get the keys 1 and 2. The order is that of
    // mSelection.
    int index = 0;
    for (const GrabberPtr& grabber : mSelection) {
      if (!grabber->GetBoundNode()) continue;
      lua_pushnumber(L, ++index);
      grabber->PushToLua(L);
      lua_rawset(L, table);
    }
    return 1;
  });
  methods.AddRaw("InPlacementMode", [this](lua_State* L) {
    lua_pushboolean(L, InPlacementMode());
    return 1;
  });
  methods.AddRaw("CancelPlacement", [this](lua_State*) {
    CancelPlacement();
    return 0;
  });
  methods.AddRaw("SetPlacementNode", [this](lua_State* L) {
    // lua_isstring also accepts numbers, which Lua converts to text. luaL_error does not return,
    // and it is called before the string and the table handle below exist, so leaving this way
    // skips no destructor of theirs.
    if (!lua_isstring(L, 1))
      luaL_error(L, "Invalid parameters to 'SetPlacementSprite'. Expected 'string' [,'table'].");
    const TString type = lua_binding::ReadText(L, 1);
    // Without a description the placement still gets its layer, position
    // and hit-test values: in a table of its own.
    std::shared_ptr<VLuaTable> table = TableArgument(L, 2);
    // L may be a coroutine of the calling script, so the table is made on the editor's own state
    // when there is one. L serves only when the editor was built with a null state.
    if (!table) table = VLuaTable::NewTable(mState ? mState : L);
    lua_pushboolean(L, BeginPlacement(type, table));
    return 1;
  });
  methods.AddRaw("GetPlacementTable",
                 [this](lua_State* L) { return PushTable(L, mPlacementTable); });
  // InPlacementMode tests the same pointer, so this gives nil exactly when that answers false.
  methods.AddRaw("GetHoverNode", [this](lua_State* L) { return PushNode(L, mPlacementNode); });
  methods.AddRaw("SetGrabberStyle", [this](lua_State* L) {
    // Anything but a table, a missing argument included, gives an empty handle and so clears the
    // style.
    SetGrabberStyle(TableArgument(L, 1));
    return 0;
  });
  methods.AddRaw("GetGrabberStyle", [this](lua_State* L) { return PushTable(L, mStyle); });
  // The window is passed as a scene node. EditingInProgress tests the same pointer, so a script
  // gets nil whenever no editing is under way.
  methods.AddRaw("GetHUDWindow", [this](lua_State* L) { return PushNode(L, mHud); });
  methods.AddRaw("ToggleEditLock", [this](lua_State*) {
    ToggleEditLock();
    return 0;
  });
  methods.AddRaw("SetEditLock", [this](lua_State* L) {
    // Lua's own truth rule applies: nil, false and a missing argument turn the lock off, while the
    // number 0 turns it on.
    SetEditLock(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("InEditLock", [this](lua_State* L) {
    lua_pushboolean(L, InEditLock());
    return 1;
  });
  methods.AddRaw("ClearLog", [this](lua_State*) {
    ClearLog();
    return 0;
  });
  methods.AddRaw("AddLogEntry", [this](lua_State* L) {
    // A double holds each 32-bit id exactly, so the number a script keeps finds the same entry
    // again through ReadId.
    lua_pushnumber(L, AddLogEntry(lua_binding::ReadText(L, 1)));
    return 1;
  });
  methods.AddRaw("RemoveLogEntry", [this](lua_State* L) {
    lua_pushboolean(L, RemoveLogEntry(ReadId(L, 1)));
    return 1;
  });
  methods.AddRaw("GetLogEntry", [this](lua_State* L) {
    // The local keeps the characters alive until Lua has copied them. Passing the length preserves
    // zero bytes inside the text.
    const TString text = GetLogEntry(ReadId(L, 1));
    lua_pushlstring(L, text.CStr(), text.Length());
    return 1;
  });
  methods.AddRaw("GetAllLogEntries", [this](lua_State* L) {
    lua_newtable(L);
    const int table = lua_gettop(L);
    for (const auto& [id, text] : mLog) {
      // The keys are the log ids, not positions: if entries 5 and 7 remain, the table has just the
      // keys 5 and 7. Scripts should walk it with pairs, since # and ipairs expect keys running
      // from 1.
      lua_pushnumber(L, id);
      lua_pushlstring(L, text.CStr(), text.Length());
      lua_rawset(L, table);
    }
    return 1;
  });
  methods.AddRaw("Reset", [this](lua_State* L) {
    // The node is passed on unchecked, because Reset takes an empty one to mean the current root.
    Reset(VSceneNode::FromLuaValue(L, 1));
    return 0;
  });
}
