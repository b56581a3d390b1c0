// The Lua package "hoggame": the callback-table methods, the level set-up,
// the play and its state, and the tables OBJECT_STATE and SORT_OPTIONS.
// Arguments are converted, not checked; only the three set-up methods raise
// errors.
#include "core/platform/log/content_error.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/scene/sprites/sprite.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/hog_object.h"
#include "game/hidden_object/lua_value_glue.h"
#include "lua/lauxlib.h"

namespace {

// A handle on the argument when it is a table; else empty.
std::shared_ptr<VLuaTable> TableArgument(lua_State* L, int index) {
  // A missing argument, nil or a number ends here with an empty handle, and each caller decides
  // whether that is an error.
  if (!lua_istable(L, index)) return {};
  // FromStack takes no index, so a copy of the argument is put on top for it: the save table of
  // InitObjects, for one, lies below the usage table.
  lua_pushvalue(L, index);
  return VLuaTable::FromStack(L);
}

// A level that hides nothing cannot be played to its end: most likely its
// table is not the form the game reads. Said once, as a warning, at the
// place of the script that dealt it.
void SayNothingToFind(lua_State* L) {
  // Level 1 is the function that called the running one, here the script. luaL_where pushes its
  // place as text, which is copied and popped at once, so the stack is left as it was found and
  // InitObjects can push its results after this.
  luaL_where(L, 1);
  const TString where = LuaToText(L, -1);
  lua_pop(L, 1);
  ContentError warning = ParseLuaError(
      where + "the hidden-object level has no object to find: InitLevel's table names no quest "
              "object of the scene (quest = { \"<object>\", ... }), counts no group of it "
              "(groups = { <group> = <count> }) and hides none of the objects of no group "
              "(num_hidden = <count>)");
  // Set after the parse, so that it replaces whatever severity ParseLuaError gave.
  warning.severity = ContentSeverity::kWarning;
  ReportContentError(warning);
}

// Leaves one new table on the stack, with the objects at 1, 2, 3 and so on in the order of the
// list. An empty list gives an empty table, not nil, so a script can loop over the answer without
// a test.
void PushObjects(lua_State* L, const VHOGGame::ObjectList& objects) {
  lua_newtable(L);
  double index = 1;
  for (const VHOGGame::ObjectPtr& object : objects) {
    lua_pushnumber(L, index++);
    object->PushToLua(L);
    // With the key and the object above it the table is at -3. lua_settable pops both, which
    // brings the table back to the top for the next round; this needs PushToLua to push exactly
    // one value.
    lua_settable(L, -3);
  }
}

// A named table of number constants in the method table being filled.
void AddConstants(VLuaMethodTable& methods, const char* name,
                  std::initializer_list<std::pair<const char*, int32_t>> constants) {
  methods.NoteField(name);
  lua_State* L = methods.GetState();
  lua_pushstring(L, name);
  lua_newtable(L);
  for (const auto& [key, value] : constants) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_settable(L, -3);
  }
  // Stores the finished table under the name pushed before it and pops both. The index is used
  // while these two still lie on the stack, so it has to point at the method table with them above
  // it.
  lua_settable(L, methods.GetTableIndex());
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kHOGGameDocs[] = {
    {"InitScene", "(scene: table) -> nothing",
     "Empties the object container and declares the scene's nodes into it (HOGObject{...} join the "
     "game); refuses a non-table or a missing container."},
    {"InitLevel", "(level: table) -> nothing",
     "Keeps the level data: quest = {\"<object name>\", ...} (quest objects to find), groups = "
     "{<group name> = <count>, ...} (how many objects of each group to hide, keyed by the group "
     "name), num_hidden (how many objects of no group to hide), num_distractors (above 0: the "
     "pool's other objects stay as distractors); refuses a non-table."},
    {"InitObjects", "([save: table], [usage: table]) -> save: table, [usage: table]",
     "Picks the objects to find (or restores them from a save table) and answers the save table to "
     "keep; an error before InitLevel."},
    {"SetObjectContainer", "(container: node) -> nothing",
     "The sprite node the scene's objects go into."},
    {"GetObjectContainer", "() -> node or nil", "The object container."},
    {"GetLevelData", "() -> table or nil", "The table of InitLevel."},
    {"GetObjects", "(mask: integer, sort: integer) -> table",
     "The objects of the states in the mask (OBJECT_STATE bits; hidden and quest come together), "
     "in "
     "SORT_OPTIONS order."},
    {"IsPaused", "() -> boolean", "Whether the game is paused (clicks wait)."},
    {"IsReady", "() -> boolean", "Whether Start was called (clicks count)."},
    {"SetPaused", "(paused: boolean) -> nothing",
     "Pauses the game (counted: each true needs a false)."},
    {"Start", "() -> nothing", "Starts the play: clicks on objects count from now."},
    {"Shutdown", "() -> nothing",
     "Ends the level: forgets the callback tables, container, level and objects."},
    {"Save", "() -> nothing", "Fires \"OnSaveHOG\" for the scripts to keep the save table."},
    {"OnObjectClicked", "(object: node) -> nothing",
     "Handles a click on the object as the player's: \"OnObjectFound\", \"OnMisclick\", "
     "\"OnAllObjectsFound\"."},
    {"OBJECT_STATE", ": table",
     "The object states: kNormal 1, kHidden 2, kDistractor 4, kQuest 8, kFound 16."},
    {"SORT_OPTIONS", ": table", "The orders of GetObjects: kNone 0, kSorted 1, kShuffle 2."},
};

}  // namespace

// Registers the dispatcher's methods first, then the game's own. The lambdas and bindings hold a
// bare pointer to this game, so none of them may be called after it is destroyed. Each raw method
// returns the number of values it left on top of the stack, which is how many results Lua hands to
// the script.
void VHOGGame::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  // Held in a local so that it lives until the last registration below is done.
  const auto docs = methods.Document(kHOGGameDocs);
  methods.AddRaw("InitScene", [this](lua_State* L) {
    // The table handle is a temporary of the switch condition and is gone before a case runs, so
    // no handle is still held when luaL_error leaves the function. InitScene itself tells the two
    // refusals apart, a non-table reaching it as an empty handle.
    switch (InitScene(TableArgument(L, 1))) {
      case SceneResult::kNotATable:
        return luaL_error(L, "Bad Argument to InitScene. Expected 'table'");
      case SceneResult::kNoContainer:
        return luaL_error(L, "InitScene called when no object container was set.");
      case SceneResult::kBuilt: break;
    }
    return 0;
  });
  methods.AddRaw("InitLevel", [this](lua_State* L) {
    const TablePtr level = TableArgument(L, 1);
    if (!level) {
      lua_pushstring(L, "Bad Argument to InitLevelData. Expected 'table'");
      // Raises the string as it stands, without the script position that luaL_error puts in front.
      // The handle is empty on this path, so the error leaves nothing held.
      return lua_error(L);
    }
    InitLevel(level);
    return 0;
  });
  methods.AddRaw("InitObjects", [this](lua_State* L) {
    // Tested before any handle is made, so the error leaves with nothing to release.
    if (!GetLevelData())
      return luaL_error(L,
                        "Error initializing HOG: 'InitObjects' called without setting level data.");
    // Kept in a variable because the same table is passed to InitObjects and then given back as
    // the second result.
    const TablePtr usage = TableArgument(L, 2);
    // The save argument may be left out or be nil: it then arrives as an empty handle and raises
    // no error.
    const TablePtr save = InitObjects(TableArgument(L, 1), usage);
    // Asked only after the deal, whose outcome it reports. It is a warning, so the save table is
    // still returned.
    if (DealtNothingToFind()) SayNothingToFind(L);
    // Without a save table the script gets no result at all, not even the usage table. Otherwise
    // it gets the save table alone, or both when argument 2 was a table.
    if (!save || !save->Push(L)) return 0;
    if (!usage) return 1;
    LuaPushTable(L, usage);
    return 2;
  });
  methods.AddRaw("SetObjectContainer", [this](lua_State* L) {
    SetObjectContainer(VSceneNode::FromLuaValue(L, 1));
    return 0;
  });
  methods.AddRaw("GetObjectContainer", [this](lua_State* L) {
    const std::shared_ptr<VSprite> container = GetObjectContainer();
    if (!container) {
      lua_pushnil(L);
      return 1;
    }
    // PushSelf gives the count of results, so it is returned as it is.
    return container->PushSelf(L);
  });
  methods.AddRaw("GetLevelData", [this](lua_State* L) {
    // Before InitLevel the handle is empty and LuaPushTable pushes nil, so the count of 1 holds
    // either way.
    LuaPushTable(L, GetLevelData());
    return 1;
  });
  methods.AddRaw("GetObjects", [this](lua_State* L) {
    // The mask is a sum of OBJECT_STATE bits: 18 is kHidden (2) with kFound (16). The sort number
    // is cast without a range test, so one outside SORT_OPTIONS reaches GetObjects as it is.
    PushObjects(L, GetObjects(lua_binding::ReadInt(L, 1),
                              static_cast<HOGSortOption>(lua_binding::ReadInt(L, 2))));
    return 1;
  });
  // These six take and give at most a boolean, so Bind can convert for them; the raw methods
  // handle tables, nodes or several results themselves.
  methods.Bind("IsPaused", this, &VHOGGame::IsPaused);
  methods.Bind("IsReady", this, &VHOGGame::IsReady);
  methods.Bind("SetPaused", this, &VHOGGame::SetPaused);
  methods.Bind("Start", this, &VHOGGame::Start);
  methods.Bind("Shutdown", this, &VHOGGame::Shutdown);
  methods.Bind("Save", this, &VHOGGame::Save);
  methods.AddRaw("OnObjectClicked", [this](lua_State* L) {
    // Anything but a live hidden object turns into an empty pointer here, and OnObjectClicked is
    // still called with it.
    OnObjectClicked(LuaToSharedObject<VHOGObject>(L, 1));
    return 0;
  });
  // Taken from the enum itself, so the numbers scripts pass in a mask are the ones the game
  // compares with.
  AddConstants(methods, "OBJECT_STATE",
               {{"kNormal", HOGStateBits(HOGObjectState::kNormal)},
                {"kHidden", HOGStateBits(HOGObjectState::kHidden)},
                {"kDistractor", HOGStateBits(HOGObjectState::kDistractor)},
                {"kQuest", HOGStateBits(HOGObjectState::kQuest)},
                {"kFound", HOGStateBits(HOGObjectState::kFound)}});
  // Unlike the states these are choices, not bits to be added: GetObjects casts the number
  // straight back to one HOGSortOption.
  AddConstants(methods, "SORT_OPTIONS",
               {{"kNone", static_cast<int32_t>(HOGSortOption::kNone)},
                {"kSorted", static_cast<int32_t>(HOGSortOption::kSorted)},
                {"kShuffle", static_cast<int32_t>(HOGSortOption::kShuffle)}});
}
