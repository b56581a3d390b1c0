// The results of a library function that acts on a file or a file name, shared
// by the io and os libraries.
#ifndef LUA_LIB_LFILERESULT_H
#define LUA_LIB_LFILERESULT_H

#include <cerrno>
#include <cstring>

#include "lua/lua.h"

namespace lua::lib {

// Pushes true (one result) when ok; otherwise nil, the message of errno
// (after "filename: " when a name is given) and errno (three results).
inline int PushResult(lua_State* L, bool ok, const char* filename) {
    if (ok) {
        lua_pushboolean(L, 1);
        return 1;
    }
    int err = errno;
    lua_pushnil(L);
    if (filename)
        lua_pushfstring(L, "%s: %s", filename, strerror(err));
    else
        lua_pushfstring(L, "%s", strerror(err));
    lua_pushnumber(L, err);
    return 3;
}

}  // namespace lua::lib

#endif
