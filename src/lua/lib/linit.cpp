// Opens every standard library of the script language in one state.
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"

void luaL_openstdlibs(lua_State* L) {
    static const lua_CFunction openers[] = {luaopen_base,   luaopen_table, luaopen_io,
                                            luaopen_string, luaopen_math,  luaopen_debug};
    int top = lua_gettop(L);
    for (lua_CFunction open : openers) {
        open(L);
        lua_settop(L, top);  // discard what the opener left
    }
}
