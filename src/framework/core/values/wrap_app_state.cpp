/*
 * Registers the RState object's calls for Lua scripts: the player list, the display, sound and
 * language. Calls that need no check of their text are bound straight to member functions. The
 * four that hand over a text to be kept go through lambdas, which read the arguments from the Lua
 * stack, ask AcceptKeptText whether the text can be kept and only then call the member. The
 * bindings hold this object's pointer, so it must outlive every script that can still call them.
 */
#include "framework/core/binding/lua_binding.h"
#include "framework/core/values/app_state.h"
#include "framework/core/values/kept_text.h"

namespace {

// For the script reference.
constexpr VLuaDoc kStateDocs[] = {
    {"SCREEN_WIDTH", ": integer",
     "800: the width the display is set to at start and on a full-screen switch; SetDisplay does "
     "not change it."},
    {"SCREEN_HEIGHT", ": integer", "600: the display's height at start (as SCREEN_WIDTH)."},
    {"CreateNewUser", "(name: string) -> nothing",
     "Adds a player of that name and makes it current; it takes the sound levels and mute of the "
     "player before. The name is not checked (IsNameInUse first). The preferences keep at most "
     "1024 players: one more is not made, and that is said."},
    {"DeleteUser", "(index: integer) -> nothing",
     "Removes the player at that index (later ones move down); the one before it, else the last, "
     "becomes current."},
    {"GetCurrentUser", "() -> index: integer", "The current player's index from 0; -1 when none."},
    {"SetCurrentUser", "(index: integer) -> nothing",
     "Makes the player at that index current and loads its saved state (-1: none; an index past "
     "the last, or below -1, does nothing)."},
    {"GetUserName", "(index: integer) -> string",
     "The name of the player at that index (\"\" when none)."},
    {"SetUserName", "(name: string, index: integer) -> nothing",
     "Renames the player at that index; the index just past the last adds a player. Any other "
     "index past the last keeps nothing, and says so."},
    {"GetCurrentUserName", "() -> string", "The current player's name."},
    {"SetCurrentUserName", "(name: string) -> nothing", "Renames the current player."},
    {"GetNumUsers", "() -> integer", "How many players there are."},
    {"IsNameInUse", "(name: string) -> boolean", "Whether a player already has that name."},
    {"IsFullScreen", "() -> boolean", "Whether the display is full screen now."},
    {"UpdateFullScreen", "() -> nothing",
     "Keeps the display's present mode as the current player's full-screen choice."},
    {"ToggleFullScreen", "() -> boolean",
     "Switches between window and full screen and keeps the choice; false when the switch failed."},
    {"InitializeSound", "() -> nothing",
     "Applies the current player's sound and music levels and mute to the sound output."},
    {"InitializeLanguage", "() -> nothing",
     "Loads the string table of the kept language (strings/<code>/strings.xml, else English's, "
     "else strings.xml)."},
    {"SetLanguage", "(code: string, resetLabels: boolean) -> nothing",
     "Keeps the language code and loads its strings; resetLabels looks the shown labels up again."},
    {"GetLanguage", "() -> string", "The kept language code (\"en\" when none was chosen)."},
    {"GetAvailableLanguages", "() -> table",
     "The two-letter codes of the folders under strings/ that hold a strings.xml."},
};

// A player's name or the language code a script hands over is kept in the
// preferences whole or not at all (a zero byte in it would cut it there):
// the call keeps nothing of a text holding one, and says so.
bool StateTextKept(lua_State* L, const char* call, const char* what, const char* kept) {
  // The text checked is always argument 1, so this helper fits only calls that take the kept text
  // first. In the refusal, what names the text and kept tells what stays unchanged.
  return AcceptKeptText(L, 1, call, [&] { return KeptTextRefusal{TString(what), TString(kept)}; });
}

}  // namespace

void RState::RegisterLuaMethods(VLuaMethodTable& methods) {
  // The result is held in a named local so that it lives until all the methods below are added; an
  // unnamed temporary would be destroyed at the end of this statement.
  const auto docs = methods.Document(kStateDocs);
  methods.AddNumber("SCREEN_WIDTH", kScreenWidth);
  methods.AddNumber("SCREEN_HEIGHT", kScreenHeight);
  methods.AddRaw("CreateNewUser", [this](lua_State* L) {
    const TString name = lua_binding::ReadText(L, 1);
    // The check comes before the member call, so a refused name leaves the player list untouched.
    // For example, "Ann" followed by a zero byte and "x" would be cut to "Ann" if kept; here no
    // player is made instead.
    if (StateTextKept(L, "state.CreateNewUser", "the player's name", "no player is made"))
      CreateNewUser(name);
    return 0;
  });
  methods.Bind("DeleteUser", this, &RState::DeleteUser);
  methods.Bind("GetCurrentUser", this, &RState::GetCurrentUser);
  methods.Bind("SetCurrentUser", this, &RState::SetCurrentUser);
  methods.Bind("GetUserName", this, &RState::GetUserName);
  methods.AddRaw("SetUserName", [this](lua_State* L) {
    const TString name = lua_binding::ReadText(L, 1);
    const int32_t index = lua_binding::ReadInt(L, 2);
    // StateTextKept is not used here because its words are fixed, while this refusal names the
    // player: index 2 gives "the name for player 2". The index is therefore read before the check,
    // though it is the second argument.
    if (AcceptKeptText(L, 1, "state.SetUserName", [&] {
          return KeptTextRefusal{TString::Format("the name for player %d", index),
                                 TString("the player keeps the name it had")};
        }))
      SetUserName(name, index);
    return 0;
  });
  methods.Bind("GetCurrentUserName", this, &RState::GetCurrentUserName);
  methods.AddRaw("SetCurrentUserName", [this](lua_State* L) {
    const TString name = lua_binding::ReadText(L, 1);
    if (StateTextKept(L, "state.SetCurrentUserName", "the player's name",
                      "the player keeps the name it had"))
      SetCurrentUserName(name);
    return 0;
  });
  methods.Bind("GetNumUsers", this, &RState::GetNumUsers);
  // The name is only asked about here, not handed over to be kept, so the call is bound without
  // the check the setters make.
  methods.Bind("IsNameInUse", this, &RState::IsNameInUse);
  methods.Bind("IsFullScreen", this, &RState::IsFullScreen);
  methods.Bind("UpdateFullScreen", this, &RState::UpdateFullScreen);
  methods.Bind("ToggleFullScreen", this, &RState::ToggleFullScreen);
  methods.Bind("InitializeSound", this, &RState::InitializeSound);
  methods.Bind("InitializeLanguage", this, &RState::InitializeLanguage);
  methods.AddRaw("SetLanguage", [this](lua_State* L) {
    const TString code = lua_binding::ReadText(L, 1);
    // lua_toboolean takes a missing second argument as false, so SetLanguage("fr") leaves the
    // shown labels alone. Any value but nil and false counts as true, even the number 0.
    if (StateTextKept(L, "state.SetLanguage", "the language code", "the language stays as it was"))
      SetLanguage(code, lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.Bind("GetLanguage", this, &RState::GetLanguage);
  // The list is turned into a Lua table by hand. This lambda captures nothing, since the call
  // behind it needs no RState object.
  methods.AddRaw("GetAvailableLanguages", [](lua_State* L) {
    lua_newtable(L);
    int index = 0;
    for (const TString& code : GetAvailableLanguages()) {
      lua_binding::Push(L, code);
      // With the code on top of the stack the table is at -2, and lua_rawseti pops the code, so
      // the table is on top again for the next round. The index is raised before use because Lua
      // arrays start at 1: "de" and "en" land at 1 and 2. With no languages the script gets an
      // empty table, not nil.
      lua_rawseti(L, -2, ++index);
    }
    return 1;
  });
}
