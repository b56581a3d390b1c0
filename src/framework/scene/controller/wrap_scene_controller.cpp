// The Lua side of the scene controller: the package "scene", the global
// declaration helpers and MakeScene.
#include <algorithm>
#include <utility>

#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_table_text.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/scripts/scene_scripts.h"
#include "lua/lauxlib.h"

namespace {

// Scene window modes that Window2D and Window3D put into their description.
constexpr int kWindowMode2D = 1;
constexpr int kWindowMode3D = 2;

// Defines the declaration helpers every state with the package gets
// (scripts/declaration_helpers.lua): all but SetDefaultStyle return closures,
// so they stand in declaration tables like node declarations and act when
// the enclosing declarations run. The chunk answers a function that takes
// the window modes Window2D and Window3D put into their description.
void DefineDeclarationHelpers(lua_State* L) {
  const TString chunk = SceneScript("scripts/declaration_helpers.lua");
  const int top = lua_gettop(L);
  if (LuaLoadEngineChunk(L, {chunk.CStr(), chunk.Length()}, "declaration_helpers.lua") == 0 &&
      LuaPCall(L, 0, 1, true) == 0 && lua_isfunction(L, -1)) {
    lua_pushnumber(L, kWindowMode2D);
    lua_pushnumber(L, kWindowMode3D);
    LuaPCall(L, 2, 0, true);
  }
  lua_settop(L, top);
}

// The light kinds of light nodes, published as scene.LIGHT_TYPE.
constexpr struct {
  const char* name;
  int value;
} kLightTypes[] = {{"kDirectional", 0}, {"kPointSource", 1}, {"kSpotLight", 2}};

// The registry's keys of the place DeclareAt gives the next DoDCHook.
const char kNextDeclarationFileKey = 0;
const char kNextDeclarationLineKey = 0;

void PushKey(lua_State* L, const char& key) { lua_pushlightuserdata(L, const_cast<char*>(&key)); }

// The place DeclareAt gave, taken (the registry forgets it); no file when
// none was given.
VSceneController::DeclarationPlaceOf TakeNextDeclarationPlace(lua_State* L) {
  VSceneController::DeclarationPlaceOf place;
  PushKey(L, kNextDeclarationFileKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return place;
  }
  if (lua_type(L, -1) == LUA_TSTRING) place.file = LuaToText(L, -1);
  PushKey(L, kNextDeclarationLineKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  place.line = static_cast<int>(lua_tonumber(L, -1));
  lua_pop(L, 2);
  for (const char* key : {&kNextDeclarationFileKey, &kNextDeclarationLineKey}) {
    PushKey(L, *key);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  return place;
}

// Keeps the place of a declaration being made while it lives (also when
// the declaration fails).
class PlaceFrame {
 public:
  PlaceFrame(std::vector<VSceneController::DeclarationPlaceOf>& places,
             VSceneController::DeclarationPlaceOf place)
      : mPlaces(places) {
    mPlaces.push_back(std::move(place));
  }
  ~PlaceFrame() { mPlaces.pop_back(); }
  PlaceFrame(const PlaceFrame&) = delete;
  PlaceFrame& operator=(const PlaceFrame&) = delete;

 private:
  std::vector<VSceneController::DeclarationPlaceOf>& mPlaces;
};

// A table argument as a handle (empty for any other value).
std::shared_ptr<VLuaTable> TableArgument(lua_State* L, int index) {
  if (!lua_istable(L, index)) return nullptr;
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

// For the script reference: the package's own functions, and the
// declaration helpers of declaration_helpers.lua, which scene files call
// among their node declarations.
constexpr VLuaDoc kSceneDocs[] = {
    {"SetStyle", "(style: table) -> nothing",
     "Makes the table the style of the declarations that follow under the same parent: the fields "
     "a node's own description lacks are read from it (then from the default style)."},
    {"ClearStyle", "() -> nothing",
     "Drops the style of SetStyle for what follows under the same parent."},
    {"GetStyle", "() -> table or nil", "The style in force (SetStyle's, else the default style)."},
    {"SetDefaultStyle", "(style: table) -> nothing",
     "Makes the table the style every declaration falls back on."},
    {"BeginRadioGroup", "() -> nothing",
     "What the declaration BeginRadioGroup() runs: while a list of declarations is being declared, "
     "the buttons declared after it in that list form one radio group; called from a script "
     "outside a declaration it does nothing."},
    {"EndRadioGroup", "() -> nothing",
     "What the declaration EndRadioGroup() runs: ends the radio group of BeginRadioGroup; outside "
     "a declaration it does nothing."},
    {"Group", "(declarations: table) -> nothing",
     "Runs the declarations under the current parent with a style and radio group of their own; "
     "refuses a value that is not a table."},
    {"DoDCHook", "(...: value, name: string) -> value",
     "Runs the declaration hook named by the last argument under the node being declared (what "
     "the declaration functions call); an error outside a declaration."},
    {"CreateNode", "(type: string, [description: table]) -> node or nil",
     "Makes a node of a declared type from the description, not yet in any scene (AddChild puts it "
     "there); nil for an unknown type."},
    {"SafeRemoveNode", "(node: node) -> nothing",
     "Takes the node from its parent and keeps it alive until the next tick, so it may remove "
     "itself."},
    {"RunTable", "(parent: node, declarations: table) -> nothing",
     "Reads the table as the node's description and runs its declarations under it."},
    {"DoLuaString", "(parent: node, source: string) -> boolean",
     "Runs Lua source text as a scene file under the node (the nodes it declares become its "
     "children); false when it failed."},
    {"SaveNodeToString",
     "(node: node, [depth: integer], [pretty: boolean], [precision: integer]) -> string or nil",
     "The node (and its children to depth, -1 all) written as scene-file declarations; pretty "
     "indents, precision limits decimals (-1 as needed). nil, said in the log, when its text "
     "with a table of it would be too long (one held at many places is written at each)."},
    {"LIGHT_TYPE", ": table",
     "The kinds of Light3D: kDirectional (0), kPointSource (1), kSpotLight (2)."},
};

constexpr VLuaDoc kDeclarationHelperDocs[] = {
    {"SetDefaultStyle", "(style: table) -> nothing",
     "scene.SetDefaultStyle at once, in a scene file."},
    {"SetStyle", "(style: table) -> declaration: function",
     "Among declarations: makes the table the style of those that follow (scene.SetStyle)."},
    {"ClearStyle", "() -> declaration: function",
     "Among declarations: drops the style of SetStyle."},
    {"BeginRadioGroup", "() -> declaration: function",
     "Among declarations: the buttons that follow form one radio group."},
    {"EndRadioGroup", "() -> declaration: function", "Among declarations: ends the radio group."},
    {"Group", "(declarations: table) -> declaration: function",
     "Among declarations: runs the table's declarations with a style and radio group of their "
     "own."},
    {"Window2D", "(description: table) -> declaration: function",
     "Declares a 2-D scene window (a SceneWindow drawn flat): every scene's nodes sit in one."},
    {"Window3D", "(description: table) -> declaration: function",
     "Declares a 3-D scene window (a SceneWindow with a camera) for Object3D and Light3D nodes."},
    {"SpriteWindow", "(description: table) -> declaration: function", "The same as Window2D."},
};

}  // namespace

void VSceneController::Register(lua_State* L, const TString& name) {
  ILuaPackage::Register(L, name);
  if (L == nullptr) return;
  for (const auto& [hookName, entry] : mHooks) BuildHookFunction(L, hookName, entry.parameterCount);
  DefineDeclarationHelpers(L);
  DocumentGlobals(L, "", kDeclarationHelperDocs);
}

void VSceneController::RegisterLuaMethods(VLuaMethodTable& methods) {
  lua_State* const L = methods.GetState();
  // The method table being filled is on top of the stack while this runs.
  const int table = lua_gettop(L);
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSceneDocs);
  methods.AddRaw("SetStyle", [this](lua_State* S) {
    SetStyle(TableArgument(S, 1));
    return 0;
  });
  methods.AddRaw("ClearStyle", [this](lua_State*) {
    ClearStyle();
    return 0;
  });
  methods.AddRaw("GetStyle", [this](lua_State* S) {
    const TablePtr style = GetStyle();
    if (!style || !style->Push(S)) lua_pushnil(S);
    return 1;
  });
  methods.AddRaw("SetDefaultStyle", [this](lua_State* S) {
    SetDefaultStyle(TableArgument(S, 1));
    return 0;
  });
  methods.AddRaw("BeginRadioGroup", [this](lua_State*) {
    BeginRadioGroup();
    return 0;
  });
  methods.AddRaw("EndRadioGroup", [this](lua_State*) {
    EndRadioGroup();
    return 0;
  });
  methods.AddRaw("Group", [this](lua_State* S) { return LuaGroup(S); });
  methods.AddRaw("DoDCHook", [this](lua_State* S) { return LuaDoDCHook(S); });
  methods.AddRaw("CreateNode", [this](lua_State* S) { return LuaCreateNode(S); });
  methods.AddRaw("SafeRemoveNode", [this](lua_State* S) {
    SafeRemoveNode(VSceneNode::FromLuaValue(S, 1));
    return 0;
  });
  methods.AddRaw("RunTable", [this](lua_State* S) {
    RunTable(VSceneNode::FromLuaValue(S, 1), TableArgument(S, 2));
    return 0;
  });
  methods.AddRaw("DoLuaString", [this](lua_State* S) {
    lua_pushboolean(S, DoLuaString(VSceneNode::FromLuaValue(S, 1), LuaToText(S, 2)));
    return 1;
  });
  methods.AddRaw("SaveNodeToString", [this](lua_State* S) { return LuaSaveNodeToString(S); });

  methods.NoteField("LIGHT_TYPE");
  lua_pushstring(L, "LIGHT_TYPE");
  lua_rawget(L, table);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "LIGHT_TYPE");
    lua_pushvalue(L, -2);
    lua_rawset(L, table);
  }
  for (const auto& light : kLightTypes) {
    lua_pushstring(L, light.name);
    lua_pushnumber(L, light.value);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);

  if (mManagerMethods) mManagerMethods->RegisterLuaMethods(methods);
}

// The file and line of the script code that called the declaration
// function that asks (level 2), or of the nearest Lua code above it: a
// helper function that answers the declaration (return HOGObject{ ... }),
// as the guide's rooms build theirs, hands its caller a tail call, whose
// own line is gone, and a declaration made through pcall has a C function
// there. Nothing when no Lua code has a line. The file's text is the same
// string for every declaration of a file, and the line a number: nothing is
// made for each declaration.
int VSceneController::LuaDeclarationPlace(lua_State* L) {
  lua_Debug frame;
  for (int level = 2; lua_getstack(L, level, &frame); ++level) {
    if (lua_getinfo(L, "Sl", &frame) == 0 || frame.currentline <= 0) continue;
    lua_pushstring(L, frame.short_src);
    lua_pushnumber(L, frame.currentline);
    return 2;
  }
  return 0;
}

// (file, line): kept in the registry of the state's world until the next
// DoDCHook takes it.
int VSceneController::LuaDeclareAt(lua_State* L) {
  PushKey(L, kNextDeclarationFileKey);
  lua_pushvalue(L, 1);
  lua_rawset(L, LUA_REGISTRYINDEX);
  PushKey(L, kNextDeclarationLineKey);
  lua_pushvalue(L, 2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

TString VSceneController::DeclarationPlace() const {
  if (mDeclarationPlaces.empty() || mDeclarationPlaces.back().file.IsEmpty()) return TString();
  const DeclarationPlaceOf& place = mDeclarationPlaces.back();
  return TString::Format("%s:%d: ", place.file.CStr(), place.line);
}

int VSceneController::LuaDoDCHook(lua_State* L) {
  // The place DeclareAt gave is kept while the declaration runs, its
  // children's inside it.
  const PlaceFrame frame(mDeclarationPlaces, TakeNextDeclarationPlace(L));
  if (mParents.empty()) return luaL_error(L, "Attempt to call a Node DC Hook outside of a node declaration");
  const std::string name = LuaToText(L, lua_gettop(L)).CStr();
  const auto it = mHooks.find(name);
  if (it == mHooks.end()) {
    Log("Invalid DCHook function. Function '%s' Not Found. Ignoring...", name.c_str());
    return 0;
  }
  // Copied: the hook may register hooks and so replace its own entry.
  const Hook hook = it->second.hook;
  const int base = lua_gettop(L);
  const int results = hook(mParents.front(), GetStyle(), L);
  return std::clamp(results, 0, std::max(lua_gettop(L) - base, 0));
}

int VSceneController::LuaGroup(lua_State* L) {
  if (!lua_istable(L, 1)) lua_binding::ArgError(L, 1, "bad argument to 'Group'. Expected 'table'.");
  // A group opens its own style and radio-group frames under the same parent.
  PushGroupFrames();
  lua_pushvalue(L, 1);
  RunTopDeclarations(L);
  PopGroupFrames();
  return 0;
}

int VSceneController::LuaMakeScene(lua_State* L) {
  const NodePtr node = CurrentParent();
  if (!node || !lua_istable(L, 1)) return 0;
  const void* identity = lua_topointer(L, 1);
  if (std::find(mDeclaring.begin(), mDeclaring.end(), identity) != mDeclaring.end()) return 0;
  const TablePtr style = GetStyle();
  lua_pushvalue(L, 1);
  const TablePtr description = VLuaTable::FromStack(L);
  description->SetParent(style);
  ApplyLayout(*description);
  ++mScenesMade;
  node->ReadDescription(*description);
  mDeclaring.push_back(identity);
  // The description's own declarations, then the style's once.
  RunDeclarations(L, description, false);
  if (style) RunDeclarations(L, style, true);
  mDeclaring.pop_back();
  node->OnAddedToScene(*description);
  return 0;
}

int VSceneController::LuaCreateNode(lua_State* L) {
  DeclarationPlaceOf place;
  lua_Debug frame;
  if (lua_getstack(L, 1, &frame) && lua_getinfo(L, "Sl", &frame) && frame.currentline > 0)
    place = {TString(frame.short_src), frame.currentline};
  const PlaceFrame placed(mDeclarationPlaces, std::move(place));
  const NodePtr node = CreateNode(LuaToText(L, 1).CStr(), TableArgument(L, 2));
  if (!node) {
    lua_pushnil(L);
    return 1;
  }
  return node->PushSelf(L);
}

int VSceneController::LuaSaveNodeToString(lua_State* L) {
  const NodePtr node = VSceneNode::FromLuaValue(L, 1);
  if (!node) lua_binding::ArgError(L, 1, "Object is not a 'VSceneNode'.");
  const int depth = lua_binding::ReadIntOr(L, 2, -1);
  const bool pretty = lua_isboolean(L, 3) ? lua_toboolean(L, 3) != 0 : false;
  const int precision = lua_binding::ReadIntOr(L, 4, -1);
  const TString text = SaveNode(*node, depth, pretty, precision);
  if (text.IsEmpty()) {
    // A node always writes something: nothing means its text with a table
    // of it was too long to write (one held at many places is written
    // whole at each). Said on standard error once, in the log each time.
    const TString message = TString::Format(
        "scene.SaveNodeToString: the node's text is not made: it would be longer than %zu bytes "
        "(a table held at many places is written whole at each)",
        kMaxTableTextBytes);
    LogErrorFirstTime(!std::exchange(mSaidTextTooLong, true), message);
    lua_pushnil(L);
    return 1;
  }
  lua_pushlstring(L, text.CStr(), text.Length());
  return 1;
}
