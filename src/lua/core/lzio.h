// Buffered input stream over a chunk reader, and the growable text buffer.
#ifndef LUA_CORE_LZIO_H
#define LUA_CORE_LZIO_H

#include "lua/core/llimits.h"
#include "lua/lua.h"

namespace lua {

#define EOZ (-1)  // end of stream

struct Zio;
typedef Zio ZIO;

#define char2int(c) cast(int, cast(unsigned char, (c)))

#define zgetc(z) (((z)->n--) > 0 ? char2int(*(z)->p++) : lua::luaZ_fill(z))

#define zname(z) ((z)->name)

void luaZ_init(ZIO* z, lua_Chunkreader reader, void* data, const char* name);
size_t luaZ_read(ZIO* z, void* b, size_t n);  // read next n bytes; answers the count left unread
int luaZ_lookahead(ZIO* z);
// The next two bytes as one little-endian 16-bit value without consuming them;
// EOZ when the stream is empty (a single remaining byte answers that byte).
int luaZ_lookahead16(ZIO* z);

// Growable text buffer.
struct Mbuffer {
    char* buffer;
    size_t buffsize;
};

char* luaZ_openspace(lua_State* L, Mbuffer* buff, size_t n);

#define luaZ_initbuffer(L, buff) ((buff)->buffer = NULL, (buff)->buffsize = 0)

#define luaZ_sizebuffer(buff) ((buff)->buffsize)
#define luaZ_buffer(buff) ((buff)->buffer)

#define luaZ_resizebuffer(L, buff, size) \
    (luaM_reallocvector(L, (buff)->buffer, (buff)->buffsize, size, char), (buff)->buffsize = size)

#define luaZ_freebuffer(L, buff) luaZ_resizebuffer(L, buff, 0)

// Private part.
struct Zio {
    size_t n;  // bytes still unread
    const char* p;  // current position in buffer
    lua_Chunkreader reader;
    void* data;  // additional data
    const char* name;
    int wide;  // 1 when the chunk's text is UTF-16LE
};

int luaZ_fill(ZIO* z);

}  // namespace lua

#endif
