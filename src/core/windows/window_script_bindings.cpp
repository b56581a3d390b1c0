// The window library's native functions: each converts its Lua arguments,
// calls the window script and pushes the results. The window logic lives in
// TWindowScript.

#include "core/platform/gamestate/game_state.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/script/lua_values.h"
#include "core/windows/hotkey_labels.h"
#include "core/windows/lua_handles.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"
#include "core/windows/window_script.h"

namespace {

// The window script comes from the running closure's first upvalue, without a null or type check.
// A function that calls this must therefore be registered through BindWindowScriptFunctions;
// pushed as a plain C function it would have no upvalue and dereference null.
TWindowScript& Script(lua_State* state) {
  return *static_cast<TWindowScript*>(lua_touserdata(state, lua_upvalueindex(1)));
}

TString String(lua_State* state, int index) { return LuaToEngineString(state, index); }

// A fraction is cut toward zero, so 2.7 from a script arrives as 2.
int32_t Integer(lua_State* state, int index) { return LuaToInt(state, index); }

// Follows Lua's truthiness: nil, false and an absent argument give false, while 0 and the empty
// string give true.
bool Boolean(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

// A table handle on the argument for the duration of the call.
std::unique_ptr<TLuaTable> Table(lua_State* state, int index) {
  // The handle's constructor gets only the state and no index, so the argument is first copied to
  // the top of the stack. The original keeps its place, and later arguments keep their indices.
  lua_pushvalue(state, index);
  return std::make_unique<TLuaTable>(state);
}

// Answers the result count, 1, so that a binding can push its result and return in one statement.
// PushBoolean follows the same rule.
int PushString(lua_State* state, const TString& text) {
  LuaPushEngineString(state, text);
  return 1;
}

int PushBoolean(lua_State* state, bool value) {
  lua_pushboolean(state, value ? 1 : 0);
  return 1;
}

int PostCreate(lua_State* state) {
  // The handle is a temporary that dies at the end of this statement, so the reference passed on
  // is good only during the call.
  Script(state).PostCreate(*Table(state, 1));
  return 0;
}

int GetLabel(lua_State* state) { return PushString(state, Script(state).GetLabel(String(state, 1))); }

int RegisterHotkey(lua_State* state) {
  Script(state).RegisterHotkey(String(state, 1), String(state, 2));
  return 0;
}

int SetLabel(lua_State* state) {
  Script(state).SetLabel(String(state, 1), String(state, 2));
  return 0;
}

// Works on the two strings alone and never touches the window script.
int TagHotKeyFunction(lua_State* state) { return PushString(state, TagHotKey(String(state, 1), String(state, 2))); }

int SetBitmap(lua_State* state) {
  // The third argument is read as a signed integer and then reinterpreted as unsigned, so -1 from
  // a script arrives as 4294967295.
  Script(state).SetBitmap(String(state, 1), String(state, 2), static_cast<uint32_t>(Integer(state, 3)));
  return 0;
}

int SetPosition(lua_State* state) {
  Script(state).SetPosition(String(state, 1), Integer(state, 2), Integer(state, 3));
  return 0;
}

int SetCommand(lua_State* state) {
  // The second argument is not converted here: the window script gets the state and the stack
  // index 2 and reads the command itself.
  Script(state).SetCommand(String(state, 1), state, 2);
  return 0;
}

int StripKeyFromLabelFunction(lua_State* state) {
  // Gives two results, the label first and the key second, so a script writes local label, key =
  // StripKeyFromLabel(text). The count returned must match the pushes.
  const TStrippedLabel stripped = StripKeyFromLabel(String(state, 1));
  PushString(state, stripped.label);
  PushString(state, stripped.key);
  return 2;
}

int SetWindowName(lua_State* state) {
  Script(state).SetWindowName(String(state, 1));
  return 0;
}

// Entries 1 to 4 of the table argument as numbers (missing: 0).
double Entry(TLuaTable* table, int index) { return table != nullptr ? table->GetNumber(index, 0) : 0; }

// An argument that is not a table leaves a null handle, from which Entry reads zeros. The call
// still reaches the window script then: FillRect({10, 20, 110, 70}) passes the area (10, 20, 110,
// 70) with a colour of four zeros.
int FillRect(lua_State* state) {
  std::unique_ptr<TLuaTable> rect = lua_istable(state, 1) ? Table(state, 1) : nullptr;
  std::unique_ptr<TLuaTable> colour = lua_istable(state, 2) ? Table(state, 2) : nullptr;
  // Table entries are doubles, and a plain cast of one outside the int32_t range would be
  // undefined behaviour, hence the clamping conversion. The colour entries become floats and are
  // not limited to a range here.
  const TRect area(ClampedInt32(Entry(rect.get(), 1)), ClampedInt32(Entry(rect.get(), 2)),
                   ClampedInt32(Entry(rect.get(), 3)), ClampedInt32(Entry(rect.get(), 4)));
  const TColorF fill(static_cast<float>(Entry(colour.get(), 1)), static_cast<float>(Entry(colour.get(), 2)),
                     static_cast<float>(Entry(colour.get(), 3)), static_cast<float>(Entry(colour.get(), 4)));
  Script(state).FillRect(area, fill);
  return 0;
}

int GetTimer(lua_State* state) {
  lua_pushnumber(state, Script(state).GetHost().GetTime());
  return 1;
}

int GetConfig(lua_State* state) { return PushString(state, Script(state).GetHost().GetConfig(String(state, 1))); }

int IsEnabled(lua_State* state) { return PushBoolean(state, Script(state).GetHost().IsEnabled(String(state, 1))); }

int DoSelectLayer(lua_State* state) {
  Script(state).SelectLayer(Integer(state, 1));
  return 0;
}

int EnableWindow(lua_State* state) {
  return PushBoolean(state, Script(state).EnableWindow(String(state, 1), Boolean(state, 2)));
}

int GetButtonToggleState(lua_State* state) {
  return PushBoolean(state, Script(state).GetButtonToggleState(String(state, 1)));
}

int SetButtonToggleState(lua_State* state) {
  Script(state).SetButtonToggleState(String(state, 1), Boolean(state, 2));
  return 0;
}

int PopWindow(lua_State* state) {
  Script(state).PopWindow();
  return 0;
}

int RealSetFocus(lua_State* state) {
  Script(state).RealSetFocus(String(state, 1));
  return 0;
}

int StringToClipboard(lua_State* state) {
  return PushBoolean(state, Script(state).GetHost().StringToClipboard(String(state, 1)));
}

int UpdateWindow(lua_State* state) {
  // Reads no argument: the manager is invalidated as a whole, so a window name given by a script
  // has no effect.
  Script(state).GetManager().Invalidate();
  return 0;
}

int PushModal(lua_State* state) { return PushString(state, Script(state).PushModal(String(state, 1))); }

int ClearModalChildren(lua_State* state) {
  Script(state).ClearModalChildren();
  return 0;
}

int GetWindowDepth(lua_State* state) {
  lua_pushnumber(state, Script(state).GetWindowDepth());
  return 1;
}

int DoPopModal(lua_State* state) {
  // Goes straight to the manager with a name, whereas PopWindow goes through the window script and
  // takes none.
  Script(state).GetManager().DoPopModal(String(state, 1));
  return 0;
}

// The result count is the window script's own answer, because it pushes the results itself.
int HandleGetMessage(lua_State* state) { return Script(state).HandleGetMessage(state); }

int GenericCreate(lua_State* state) {
  Script(state).GenericCreate(*Table(state, 1));
  return 0;
}

int CreateNamedMessage(lua_State* state) {
  // Ownership of the new message moves into PushNewLuaMessage, so nothing is released here. The
  // number is converted directly to uint32_t, unlike the signed reading in SetBitmap.
  PushNewLuaMessage(state, std::make_unique<TWindowMessage>(LuaToInteger<uint32_t>(state, 1),
                                                            String(state, 2), nullptr));
  return 1;
}

int CreateCloseMessage(lua_State* state) {
  PushNewLuaMessage(state, Script(state).CreateCloseMessage());
  return 1;
}

int PostMessage(lua_State* state) {
  // The message stays on the stack, and the window script is told its index, 1. The flag is the
  // only difference from PostMessageToParent, which passes true.
  Script(state).PostLuaMessage(state, 1, false);
  return 0;
}

int PostMessageToParent(lua_State* state) {
  Script(state).PostLuaMessage(state, 1, true);
  return 0;
}

int GetString(lua_State* state) {
  // Index 1 selects the string and indices 2 to 6 are its arguments. All five are read whatever
  // number the script passed, and a value at index 7 or beyond is ignored.
  const TStringArguments arguments{String(state, 2), String(state, 3), String(state, 4), String(state, 5),
                                   String(state, 6)};
  return PushString(state, Script(state).GetString(String(state, 1), arguments));
}

int StartMovie(lua_State* state) {
  return PushBoolean(state, Script(state).StartMovie(String(state, 1), Boolean(state, 2), Boolean(state, 3)));
}

int IsMoviePlaying(lua_State* state) { return PushBoolean(state, Script(state).IsMoviePlaying()); }

int StopMovie(lua_State* state) {
  Script(state).StopMovie();
  return 0;
}

int ImageLoaded(lua_State* state) { return PushBoolean(state, Script(state).ImageLoaded(String(state, 1))); }

int DestroyWindow(lua_State* state) {
  Script(state).DestroyWindow(String(state, 1));
  return 0;
}

int DoFitToChildren(lua_State* state) {
  Script(state).DoFitToChildren();
  return 0;
}

int SetTopModalOnly(lua_State* state) {
  Script(state).GetManager().SetTopModalOnly(Boolean(state, 1));
  return 0;
}

// The game state's functions read the living game state at each call, so
// they work whichever of the window script and the game state was made
// first; without a game state they read empty values and answer false.
int GetState(lua_State* state) {
  TGameState* gameState = TGameState::Get();
  return PushString(state,
                    gameState != nullptr ? gameState->GetState(String(state, 1)) : TString());
}

int SetState(lua_State* state) {
  // Without a game state the write is dropped without an error, and the script gets no result that
  // would tell it so.
  if (TGameState* gameState = TGameState::Get())
    gameState->SetState(String(state, 1), String(state, 2));
  return 0;
}

int QueryMuteGame(lua_State* state) {
  TGameState* gameState = TGameState::Get();
  // The null test has to stay on the left: && then skips the call when there is no game state. The
  // two queries below rely on the same order.
  return PushBoolean(state, gameState != nullptr && gameState->QueryMuteGame());
}

int QueryRestartMode(lua_State* state) {
  TGameState* gameState = TGameState::Get();
  return PushBoolean(state, gameState != nullptr && gameState->QueryRestartMode());
}

int QueryJumpToMenu(lua_State* state) {
  TGameState* gameState = TGameState::Get();
  return PushBoolean(state, gameState != nullptr && gameState->QueryJumpToMenu());
}

// Pairs the global name seen by scripts with its C function. The two can differ: RegisterHotkey,
// SetBitmap, GetString and SetState are published with a leading underscore.
struct TBinding {
  const char* name;
  lua_CFunction function;
};

// In the order the library expects them to be defined.
constexpr TBinding kBindings[] = {
    {"PostCreate", PostCreate},
    {"GetLabel", GetLabel},
    {"_RegisterHotkey", RegisterHotkey},
    {"SetLabel", SetLabel},
    {"TagHotKey", TagHotKeyFunction},
    {"_SetBitmap", SetBitmap},
    {"SetPosition", SetPosition},
    {"SetCommand", SetCommand},
    {"StripKeyFromLabel", StripKeyFromLabelFunction},
    {"SetWindowName", SetWindowName},
    {"FillRect", FillRect},
    {"GetTimer", GetTimer},
    {"GetConfig", GetConfig},
    {"IsEnabled", IsEnabled},
    {"DoSelectLayer", DoSelectLayer},
    {"EnableWindow", EnableWindow},
    {"GetButtonToggleState", GetButtonToggleState},
    {"SetButtonToggleState", SetButtonToggleState},
    {"PopWindow", PopWindow},
    {"RealSetFocus", RealSetFocus},
    {"StringToClipboard", StringToClipboard},
    {"UpdateWindow", UpdateWindow},
    {"PushModal", PushModal},
    {"ClearModalChildren", ClearModalChildren},
    {"GetWindowDepth", GetWindowDepth},
    {"DoPopModal", DoPopModal},
    {"HandleGetMessage", HandleGetMessage},
    {"GenericCreate", GenericCreate},
    {"CreateNamedMessage", CreateNamedMessage},
    {"CreateCloseMessage", CreateCloseMessage},
    {"PostMessage", PostMessage},
    {"PostMessageToParent", PostMessageToParent},
    {"_GetString", GetString},
    {"StartMovie", StartMovie},
    {"IsMoviePlaying", IsMoviePlaying},
    {"StopMovie", StopMovie},
    {"ImageLoaded", ImageLoaded},
    {"DestroyWindow", DestroyWindow},
    {"DoFitToChildren", DoFitToChildren},
    {"SetTopModalOnly", SetTopModalOnly},
    {"GetState", GetState},
    {"_SetState", SetState},
    {"QueryMuteGame", QueryMuteGame},
    {"QueryRestartMode", QueryRestartMode},
    {"QueryJumpToMenu", QueryJumpToMenu},
};

}  // namespace

// Gives each closure the address of the script as a light userdata, which Lua neither owns nor
// keeps alive. The script must therefore stay at that address for as long as Lua code can call
// these functions.
void BindWindowScriptFunctions(TWindowScript& script) {
  lua_State* state = script.GetState();
  for (const TBinding& binding : kBindings) {
    // The upvalue must be pushed before the closure is made: lua_pushcclosure pops that one value
    // and leaves the function on top for LuaSetGlobal. Functions that never ask for the script,
    // such as GetState, carry the pointer too, which keeps the loop uniform.
    lua_pushlightuserdata(state, &script);
    lua_pushcclosure(state, binding.function, 1);
    LuaSetGlobal(state, binding.name);
  }
}
