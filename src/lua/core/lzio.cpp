// Buffered input stream over a chunk reader, and the growable text buffer.
#include "lua/core/lzio.h"

#include <cstring>

#include "base/bytes/byte_order.h"
#include "lua/core/llimits.h"
#include "lua/core/lmem.h"
#include "lua/core/lstate.h"

namespace lua {

int luaZ_fill(ZIO* z) {
    size_t size;
    const char* buff = z->reader(NULL, z->data, &size);
    if (buff == NULL || size == 0) {
        z->n = 0;  // keep the stream at its end (zgetc left it wrapped)
        return EOZ;
    }
    z->n = size - 1;
    z->p = buff;
    return char2int(*(z->p++));
}

int luaZ_lookahead(ZIO* z) {
    if (z->n == 0) {
        int c = luaZ_fill(z);
        if (c == EOZ) return c;
        z->n++;
        z->p--;
    }
    return char2int(*z->p);
}

int luaZ_lookahead16(ZIO* z) {
    if (z->n == 0) {
        int c = luaZ_fill(z);
        if (c == EOZ) return c;
        z->n++;
        z->p--;
    }
    if (z->n < 2) return char2int(z->p[0]);  // a lone last byte
    return base::LoadLittleEndian16(reinterpret_cast<const uint8_t*>(z->p));
}

void luaZ_init(ZIO* z, lua_Chunkreader reader, void* data, const char* name) {
    z->reader = reader;
    z->data = data;
    z->name = name;
    z->n = 0;
    z->p = NULL;
    z->wide = 0;
}

size_t luaZ_read(ZIO* z, void* b, size_t n) {
    while (n) {
        size_t m;
        if (z->n == 0) {
            if (luaZ_fill(z) == EOZ) {
                return n;  // return number of missing bytes
            } else {
                ++z->n;  // filbuf removed first byte; put back it
                --z->p;
            }
        }
        m = (n <= z->n) ? n : z->n;  // min. between n and z->n
        memcpy(b, z->p, m);
        z->n -= m;
        z->p += m;
        b = static_cast<char*>(b) + m;
        n -= m;
    }
    return 0;
}

char* luaZ_openspace(lua_State* L, Mbuffer* buff, size_t n) {
    if (n > buff->buffsize) {
        if (n < LUA_MINBUFFER) n = LUA_MINBUFFER;
        int oldflag = L->allocflag;
        L->allocflag = 1;
        try {
            luaZ_resizebuffer(L, buff, n);
        } catch (...) {
            L->allocflag = oldflag;
            throw;
        }
        L->allocflag = oldflag;
    }
    return buff->buffer;
}

}  // namespace lua
