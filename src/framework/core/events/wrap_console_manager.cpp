/*
 * Lets Lua scripts run console commands. The manager can be published as a global, and it carries
 * two methods: one takes a whole command line as text, the other takes the command word and its
 * arguments separately and hands them to Dispatch. Both answer the reply as a single Lua string.
 */
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/events/console_manager.h"
#include "lua/lua.h"

namespace {
// The global that scripts reach the console by.
constexpr const char* kCommandGlobal = "command";
}  // namespace

void VConsoleManager::PublishAsCommand(lua_State* L, bool publish) {
  if (publish) {
    PushToLua(L);
  } else {
    // Assigning nil removes the global, so scripts no longer find the console under that name.
    lua_pushnil(L);
  }
  LuaSetGlobal(L, kCommandGlobal);
}

namespace {

// For the script reference.
constexpr VLuaDoc kConsoleDocs[] = {
    {"DoCommandString", "(line: string) -> string",
     "Runs a console command line (\"setnumber r3.piece_speed 5\") and answers the replies of "
     "those "
     "that took it."},
    {"DoCommand", "(word: string, ...: string) -> string",
     "Runs the console command of that word (lower-cased) with the other arguments as its texts."},
};

}  // namespace

void VConsoleManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kConsoleDocs);
  methods.AddRaw("DoCommandString", [this](lua_State* L) {
    const TString reply = DoCommandString(LuaToText(L, 1));
    lua_pushstring(L, reply.CStr());
    return 1;
  });
  methods.AddRaw("DoCommand", [this](lua_State* L) { return DoCommand(L); });
}

int VConsoleManager::DoCommand(lua_State* L) {
  TString reply("Invalid Command\n");
  const int count = lua_gettop(L);
  const int type = count >= 1 ? lua_type(L, 1) : LUA_TNONE;
  // A missing first argument or one of another type, such as a table, never reaches Dispatch and
  // keeps the "Invalid Command" reply.
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    TString word = LuaToText(L, 1);
    // Only the word is lower-cased: DoCommand("SetNumber", "A", "B") dispatches "setnumber" with
    // "A" and "B" unchanged.
    word.MakeLower();
    std::vector<TString> arguments;
    for (int i = 2; i <= count; ++i) arguments.push_back(LuaToText(L, i));
    reply = Dispatch(word, arguments);
  }
  lua_pushstring(L, reply.CStr());
  return 1;
}
