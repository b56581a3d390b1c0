// Auxiliary library: argument checks, errors, metatables, references, table
// sizes, buffers and loading from memory and from files.
#include "lua/lauxlib.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/ltable.h"
#include "lua/lua.h"

// Slots reserved by the auxiliary library. The free list of references
// lives at t[0], never at t[1]: the engine's script states keep their root
// state's pointer at registry[1], and a freed reference must not overwrite
// it. References start above RESERVED_REFS, so slots 1 and 2 are never handed
// out.
#define FREELIST_REF 0   // free list of references
#define ARRAYSIZE_REF 2  // array sizes (registry)
#define RESERVED_REFS 2  // reserved references

#define abs_index(L, i) ((i) > 0 || (i) <= LUA_REGISTRYINDEX ? (i) : lua_gettop(L) + (i) + 1)

// Error-report functions

int luaL_argerror(lua_State* L, int narg, const char* extramsg) {
    lua_Debug ar;
    ar.name = NULL;
    ar.namewhat = "";
    if (lua_getstack(L, 0, &ar)) lua_getinfo(L, "n", &ar);
    if (ar.namewhat != NULL && strcmp(ar.namewhat, "method") == 0) {
        narg--;  // do not count `self'
        if (narg == 0) {  // error is in the self argument itself?
            return luaL_error(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
        }
    }
    if (ar.name == NULL) ar.name = "?";
    return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name, extramsg);
}

int luaL_typerror(lua_State* L, int narg, const char* tname) {
    const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
    return luaL_argerror(L, narg, msg);
}

static void tag_error(lua_State* L, int narg, int tag) { luaL_typerror(L, narg, lua_typename(L, tag)); }

void luaL_where(lua_State* L, int level) {
    lua_Debug ar;
    if (lua_getstack(L, level, &ar)) {  // check function at level
        lua_getinfo(L, "Snl", &ar);  // get info about it
        if (ar.currentline > 0) {  // is there info?
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");  // else, no information available...
}

int luaL_error(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    lua_concat(L, 2);
    return lua_error(L);
}

int luaL_findstring(const char* name, const char* const list[]) {
    for (int i = 0; list[i]; i++) {
        if (strcmp(list[i], name) == 0) return i;
    }
    return -1;  // name not found
}

int luaL_newmetatable(lua_State* L, const char* tname) {
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);  // get registry.name
    if (!lua_isnil(L, -1)) return 0;  // name already in use? leave previous value on top, but return 0
    lua_pop(L, 1);
    lua_newtable(L);  // create metatable
    lua_pushstring(L, tname);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry.name = metatable
    lua_pushvalue(L, -1);
    lua_pushstring(L, tname);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry[metatable] = name
    return 1;
}

void luaL_getmetatable(lua_State* L, const char* tname) {
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void* luaL_checkudata(lua_State* L, int ud, const char* tname) {
    if (lua_type(L, ud) != LUA_TUSERDATA) return NULL;
    if (!lua_getmetatable(L, ud)) return NULL;  // no metatable?
    lua_rawget(L, LUA_REGISTRYINDEX);  // get registry[metatable]
    const char* tn = lua_tostring(L, -1);
    if (tn && (strcmp(tn, tname) == 0)) {
        lua_pop(L, 1);
        return lua_touserdata(L, ud);
    }
    lua_pop(L, 1);
    return NULL;
}

void luaL_checkstack(lua_State* L, int space, const char* mes) {
    if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State* L, int narg, int t) {
    if (lua_type(L, narg) != t) tag_error(L, narg, t);
}

void luaL_checkany(lua_State* L, int narg) {
    if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char* luaL_checklstring(lua_State* L, int narg, size_t* len) {
    const char* s = lua_tostring(L, narg);
    if (!s) tag_error(L, narg, LUA_TSTRING);
    if (len) *len = lua_strlen(L, narg);
    return s;
}

const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len) {
    if (lua_isnoneornil(L, narg)) {
        if (len) *len = (def ? strlen(def) : 0);
        return def;
    }
    return luaL_checklstring(L, narg, len);
}

const lua_WChar* luaL_checklwstring(lua_State* L, int narg, size_t* len) {
    const lua_WChar* s = lua_towstring(L, narg);
    if (!s) tag_error(L, narg, LUA_TWSTRING);
    if (len) *len = lua_strlen(L, narg);
    return s;
}

const lua_WChar* luaL_optlwstring(lua_State* L, int narg, const lua_WChar* def, size_t* len) {
    if (lua_isnoneornil(L, narg)) {
        if (len) *len = (def ? lua_wstrlen(def) : 0);
        return def;
    }
    return luaL_checklwstring(L, narg, len);
}

lua_Number luaL_checknumber(lua_State* L, int narg) {
    lua_Number d = lua_tonumber(L, narg);
    if (d == 0 && !lua_isnumber(L, narg)) tag_error(L, narg, LUA_TNUMBER);  // avoid extra test when d is not 0
    return d;
}

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def) {
    if (lua_isnoneornil(L, narg)) return def;
    return luaL_checknumber(L, narg);
}

int luaL_getmetafield(lua_State* L, int obj, const char* event) {
    if (!lua_getmetatable(L, obj)) return 0;  // no metatable?
    lua_pushstring(L, event);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);  // remove metatable and metafield
        return 0;
    }
    lua_remove(L, -2);  // remove only metatable
    return 1;
}

int luaL_callmeta(lua_State* L, int obj, const char* event) {
    obj = abs_index(L, obj);
    if (!luaL_getmetafield(L, obj, event)) return 0;  // no metafield?
    lua_pushvalue(L, obj);
    lua_call(L, 1, 1);
    return 1;
}

void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup) {
    if (libname) {
        lua_pushstring(L, libname);
        lua_gettable(L, LUA_GLOBALSINDEX);  // check whether lib already exists
        if (lua_isnil(L, -1)) {  // no?
            lua_pop(L, 1);
            lua_newtable(L);  // create it
            lua_pushstring(L, libname);
            lua_pushvalue(L, -2);
            lua_settable(L, LUA_GLOBALSINDEX);  // register it with given name
        }
        lua_insert(L, -(nup + 1));  // move library table to below upvalues
    }
    for (; l->name; l++) {
        lua_pushstring(L, l->name);
        for (int i = 0; i < nup; i++) lua_pushvalue(L, -(nup + 1));  // copy upvalues to the top
        lua_pushcclosure(L, l->func, nup);
        lua_settable(L, -(nup + 3));
    }
    lua_pop(L, nup);  // remove upvalues
}

// getn-setn: size for arrays

// The size held by the value on top (a field `n' or an entry of the sizes
// table), then pops `topop' values; negative when it holds none. A number that
// no int holds (NaN, an infinity, one past 32 bits) holds none either.
static int checkint(lua_State* L, int topop) {
    int n = lua_isnumber(L, -1) ? lua::luai_num2int(lua_tonumber(L, -1)) : -1;
    lua_pop(L, topop);
    return n;
}

static void getsizes(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ARRAYSIZE_REF);
    if (lua_isnil(L, -1)) {  // no `size' table?
        lua_pop(L, 1);  // remove nil
        lua_newtable(L);  // create it
        lua_pushvalue(L, -1);  // `size' will be its own metatable
        lua_setmetatable(L, -2);
        lua_pushliteral(L, "__mode");
        lua_pushliteral(L, "k");
        lua_rawset(L, -3);  // metatable(N).__mode = "k"
        lua_pushvalue(L, -1);
        lua_rawseti(L, LUA_REGISTRYINDEX, ARRAYSIZE_REF);  // store in register
    }
}

void luaL_setn(lua_State* L, int t, int n) {
    t = abs_index(L, t);
    lua_pushliteral(L, "n");
    lua_rawget(L, t);
    if (checkint(L, 1) >= 0) {  // is there a numeric field `n'?
        lua_pushliteral(L, "n");  // use it
        lua_pushnumber(L, (lua_Number)n);
        lua_rawset(L, t);
    } else {  // use `sizes'
        getsizes(L);
        lua_pushvalue(L, t);
        lua_pushnumber(L, (lua_Number)n);
        lua_rawset(L, -3);  // sizes[t] = n
        lua_pop(L, 1);  // remove `sizes'
    }
}

// Number of non-nil values from 1 upwards in the table at index t (the
// array part is read directly).
static int countelements(lua_State* L, int t) {
    using namespace lua;
    int n = 0;
    if (lua_type(L, t) != LUA_TTABLE) {
        for (;; n++) {
            lua_rawgeti(L, t, n + 1);
            bool end = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (end) return n;
        }
    }
    Table* h = static_cast<Table*>(const_cast<void*>(lua_topointer(L, t)));
    while (n < h->sizearray && !ttisnil(&h->array[n])) n++;
    if (n < h->sizearray) return n;
    while (!ttisnil(luaH_getnum(h, n + 1))) n++;
    return n;
}

int luaL_getn(lua_State* L, int t) {
    int n;
    t = abs_index(L, t);
    lua_pushliteral(L, "n");  // try t.n
    lua_rawget(L, t);
    if ((n = checkint(L, 1)) >= 0) return n;
    getsizes(L);  // else try sizes[t]
    lua_pushvalue(L, t);
    lua_rawget(L, -2);
    if ((n = checkint(L, 2)) >= 0) return n;
    return countelements(L, t);  // else must count elements
}

// Generic Buffer manipulation
//
// A byte buffer collects text in its inline part; what overflows it goes to
// one growing block, owned by a userdata on the stack (B->lvl == 1 once there
// is one). Each byte is copied a bounded number of times and no intermediate
// string is made, so joining many pieces costs time in proportion to the
// result. The block is freed when the result is pushed, or by the collector
// when an error abandons the buffer. A wide buffer keeps its overflow as
// pieces on the stack, merged as they pile up.

#define bufflen(B) ((B)->p - (B)->buffer)
#define bufffree(B) ((size_t)(LUAL_BUFFERSIZE - bufflen(B)))

#define LIMIT (LUA_MINSTACK / 2)

namespace {

// The userdata that owns the overflow block.
struct Overflow {
    char* text;
    size_t used;
    size_t capacity;
};

void freeOverflow(lua_State* L, Overflow* o) {
    if (o->text != NULL) lua::luaM_realloc(L, o->text, o->capacity, 0);
    o->text = NULL;
    o->capacity = 0;
    o->used = 0;
}

int collectOverflow(lua_State* L) {
    freeOverflow(L, static_cast<Overflow*>(lua_touserdata(L, 1)));
    return 0;
}

// The registry key of the overflow userdata's metatable.
const char kOverflowMeta = 0;

// Makes an empty overflow userdata at the top.
void pushOverflow(lua_State* L) {
    Overflow* o = static_cast<Overflow*>(lua_newuserdata(L, sizeof(Overflow)));
    o->text = NULL;
    o->used = 0;
    o->capacity = 0;
    lua_pushlightuserdata(L, const_cast<char*>(&kOverflowMeta));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushliteral(L, "__gc");
        lua_pushcfunction(L, collectOverflow);
        lua_rawset(L, -3);
        lua_pushlightuserdata(L, const_cast<char*>(&kOverflowMeta));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
}

// Appends l bytes to the overflow block, whose userdata sits `above' slots
// below the top (it is made there when the buffer has none yet).
void appendOverflow(luaL_Buffer* B, const char* s, size_t l, int above) {
    lua_State* L = B->L;
    if (B->lvl == 0) {
        pushOverflow(L);
        if (above) lua_insert(L, -1 - above);
        B->lvl = 1;
    }
    Overflow* o = static_cast<Overflow*>(lua_touserdata(L, -1 - above));
    if (o->capacity - o->used < l) {
        if (l > MAX_SIZET - o->used) luaL_error(L, "string size overflow");
        size_t want = o->capacity < MAX_SIZET / 2 ? o->capacity * 2 : MAX_SIZET;
        if (want < o->used + l) want = o->used + l;
        if (want < 4 * LUAL_BUFFERSIZE) want = 4 * LUAL_BUFFERSIZE;
        o->text = static_cast<char*>(lua::luaM_realloc(L, o->text, o->capacity, want));
        o->capacity = want;
    }
    if (l > 0) memcpy(o->text + o->used, s, l);
    o->used += l;
}

}  // namespace

static int emptybuffer(luaL_Buffer* B) {
    size_t l = bufflen(B);
    if (l == 0) return 0;  // put nothing on stack
    if (B->wide) {
        lua_WChar chars[LUAL_BUFFERSIZE / sizeof(lua_WChar)];
        memcpy(chars, B->buffer, l);
        lua_pushlwstring(B->L, chars, l / sizeof(lua_WChar));
    } else {
        lua_pushlstring(B->L, B->buffer, l);
    }
    B->p = B->buffer;
    B->lvl++;
    return 1;
}

static void adjuststack(luaL_Buffer* B) {
    if (B->lvl > 1) {
        lua_State* L = B->L;
        int toget = 1;  // number of levels to concat
        size_t toplen = lua_strlen(L, -1);
        do {
            size_t l = lua_strlen(L, -(toget + 1));
            if (B->lvl - toget + 1 >= LIMIT || toplen > l) {
                toplen += l;
                toget++;
            } else {
                break;
            }
        } while (toget < B->lvl);
        lua_concat(L, toget);
        B->lvl = B->lvl - toget + 1;
    }
}

// Moves the inline text of a byte buffer to its overflow block.
static void flushinline(luaL_Buffer* B, int above) {
    size_t l = bufflen(B);
    if (l == 0) return;
    appendOverflow(B, B->buffer, l, above);
    B->p = B->buffer;
}

char* luaL_prepbuffer(luaL_Buffer* B) {
    if (!B->wide) flushinline(B, 0);
    else if (emptybuffer(B)) adjuststack(B);
    return B->buffer;
}

void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
    if (!B->wide && l > bufffree(B)) {  // too long for the inline part: straight to the block
        flushinline(B, 0);
        if (l > LUAL_BUFFERSIZE) {
            appendOverflow(B, s, l, 0);
            return;
        }
    }
    while (l > 0) {
        if (bufffree(B) == 0) luaL_prepbuffer(B);
        size_t n = bufffree(B) < l ? bufffree(B) : l;
        memcpy(B->p, s, n);
        B->p += n;
        s += n;
        l -= n;
    }
}

void luaL_addstring(luaL_Buffer* B, const char* s) { luaL_addlstring(B, s, strlen(s)); }

void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* s, size_t l) {
    for (size_t i = 0; i < l; i++) {
        if (bufffree(B) < sizeof(lua_WChar)) luaL_prepbuffer(B);
        memcpy(B->p, &s[i], sizeof(lua_WChar));
        B->p += sizeof(lua_WChar);
    }
}

void luaL_pushresult(luaL_Buffer* B) {
    if (!B->wide && B->lvl == 1) {
        flushinline(B, 0);
        Overflow* o = static_cast<Overflow*>(lua_touserdata(B->L, -1));
        lua_pushlstring(B->L, o->text, o->used);
        freeOverflow(B->L, o);
        lua_replace(B->L, -2);
        return;
    }
    emptybuffer(B);
    lua_concat(B->L, B->lvl);
    B->lvl = 1;
}

void luaL_addvalue(luaL_Buffer* B) {
    lua_State* L = B->L;
    if (B->wide) {
        // A wide buffer joins its pieces on the stack, where concatenation
        // converts them; its inline part holds 16-bit units, not bytes.
        if (emptybuffer(B)) lua_insert(L, -2);  // put buffer before new value
        B->lvl++;  // add new value into B stack
        adjuststack(B);
        return;
    }
    const char* s = lua_tostring(L, -1);  // null for a value with no byte text
    size_t vl = s ? lua_strlen(L, -1) : 0;
    if (vl <= bufffree(B)) {  // fit into buffer?
        memcpy(B->p, s ? s : "", vl);  // put it there
        B->p += vl;
    } else {
        flushinline(B, 1);
        appendOverflow(B, s, vl, 1);
    }
    lua_pop(L, 1);  // remove from stack
}

void luaL_buffinit(lua_State* L, luaL_Buffer* B) {
    B->L = L;
    B->p = B->buffer;
    B->lvl = 0;
    B->wide = 0;
}

void luaL_wbuffinit(lua_State* L, luaL_Buffer* B) {
    luaL_buffinit(L, B);
    B->wide = 1;
}

// References

int luaL_ref(lua_State* L, int t) {
    int ref;
    t = abs_index(L, t);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);  // remove from stack
        return LUA_REFNIL;  // `nil' has a unique fixed reference
    }
    lua_rawgeti(L, t, FREELIST_REF);  // get first free element
    ref = (int)lua_tonumber(L, -1);  // ref = t[FREELIST_REF]
    lua_pop(L, 1);  // remove it from stack
    if (ref != 0) {  // any free element?
        lua_rawgeti(L, t, ref);  // remove it from list
        lua_rawseti(L, t, FREELIST_REF);  // (t[FREELIST_REF] = t[ref])
    } else {  // no free elements
        ref = luaL_getn(L, t);
        if (ref < RESERVED_REFS) ref = RESERVED_REFS;  // skip reserved references
        ref++;  // create new reference
        luaL_setn(L, t, ref);
    }
    lua_rawseti(L, t, ref);
    return ref;
}

void luaL_unref(lua_State* L, int t, int ref) {
    if (ref >= 0) {
        t = abs_index(L, t);
        lua_rawgeti(L, t, FREELIST_REF);
        lua_rawseti(L, t, ref);  // t[ref] = t[FREELIST_REF]
        lua_pushnumber(L, (lua_Number)ref);
        lua_rawseti(L, t, FREELIST_REF);  // t[FREELIST_REF] = ref
    }
}

// Load functions

namespace {

// The C library's streams, used until the engine installs its file layer.
// Text mode reads CR LF line ends as LF, as text streams do on the platform
// the scripts were written for.
struct StdioFile {
    FILE* f;
    bool text;
    int pendingCR;  // a CR read at the end of the previous piece
    int last;  // the byte getchar answered last, for stepback
};

void* stdioOpen(void*, const char* name, int mode) {
    FILE* f = fopen(name, "rb");
    if (f == NULL) return NULL;
    StdioFile* sf = new (std::nothrow) StdioFile{f, mode == 1, 0, EOF};
    if (sf == NULL) fclose(f);
    return sf;
}

int stdioGetChar(void*, void* file) {
    StdioFile* sf = static_cast<StdioFile*>(file);
    sf->last = getc(sf->f);
    return sf->last;
}

// Puts the byte back into the stream rather than seeking: a pipe cannot seek.
void stdioStepBack(void*, void* file) {
    StdioFile* sf = static_cast<StdioFile*>(file);
    if (sf->last != EOF) ungetc(sf->last, sf->f);
    sf->last = EOF;
}

size_t stdioRead(void*, void* file, void* buf, size_t n) {
    StdioFile* sf = static_cast<StdioFile*>(file);
    char* out = static_cast<char*>(buf);
    if (!sf->text) return fread(out, 1, n, sf->f);
    size_t got = 0;
    while (got < n) {
        int c = getc(sf->f);
        if (c == EOF) {
            if (sf->pendingCR) {
                out[got++] = '\r';
                sf->pendingCR = 0;
            }
            break;
        }
        if (sf->pendingCR) {
            sf->pendingCR = 0;
            if (c != '\n') {
                out[got++] = '\r';
                if (got == n) {
                    ungetc(c, sf->f);
                    break;
                }
            }
        }
        if (c == '\r') {
            sf->pendingCR = 1;
            continue;
        }
        out[got++] = static_cast<char>(c);
    }
    return got;
}

int stdioEof(void*, void* file) {
    StdioFile* sf = static_cast<StdioFile*>(file);
    if (sf->pendingCR) return 0;
    int c = getc(sf->f);
    if (c == EOF) return 1;
    ungetc(c, sf->f);
    return 0;
}

int stdioFailed(void*, void* file) { return ferror(static_cast<StdioFile*>(file)->f); }

void stdioClose(void*, void* file) {
    StdioFile* sf = static_cast<StdioFile*>(file);
    fclose(sf->f);
    delete sf;
}

const luaL_FileOps stdioOps = {stdioOpen, stdioGetChar, stdioStepBack, stdioRead,
                               stdioEof,  stdioFailed,  stdioClose,    NULL};

const luaL_FileOps* gFileOps = NULL;

const luaL_FileOps* fileOps() { return gFileOps ? gFileOps : &stdioOps; }

struct LoadF {
    const luaL_FileOps* ops;
    void* f;
    char buff[LUAL_BUFFERSIZE];
};

struct LoadS {
    const char* s;
    size_t size;
};

}  // namespace

const luaL_FileOps* luaL_setfileopener(const luaL_FileOps* ops) {
    const luaL_FileOps* old = gFileOps;
    gFileOps = ops;
    return old;
}

static const char* getF(lua_State* L, void* ud, size_t* size) {
    (void)L;
    LoadF* lf = static_cast<LoadF*>(ud);
    if (lf->ops->eof(lf->ops->ctx, lf->f)) return NULL;
    *size = lf->ops->read(lf->ops->ctx, lf->f, lf->buff, LUAL_BUFFERSIZE);
    return (*size > 0) ? lf->buff : NULL;
}

static int errfile(lua_State* L, int fnameindex) {
    const char* filename = lua_tostring(L, fnameindex) + 1;
    lua_pushfstring(L, "cannot read %s: %s", filename, strerror(errno));
    lua_remove(L, fnameindex);
    return LUA_ERRFILE;
}

int luaL_loadfile(lua_State* L, const char* filename) {
    if (filename == NULL) {  // there is no standard-input form
        lua_pushfstring(L, "cannot read %s: %s", "(no file name)", strerror(EINVAL));
        return LUA_ERRFILE;
    }
    LoadF lf;
    lf.ops = fileOps();
    int fnameindex = lua_gettop(L) + 1;  // index of filename on the stack
    lua_pushfstring(L, "@%s", filename);
    errno = 0;
    lf.f = lf.ops->open(lf.ops->ctx, filename, 1);
    if (lf.f == NULL) return errfile(L, fnameindex);
    int c = lf.ops->getchar(lf.ops->ctx, lf.f);
    if (c != EOF) lf.ops->stepback(lf.ops->ctx, lf.f);
    if (c != EOF && !isspace(c) && !isprint(c)) {  // binary file (or UTF-16 text)? read without translation
        if (lf.ops == &stdioOps) {
            // The C library's stream may be a pipe that cannot be opened
            // again without losing what it has read: it switches instead.
            static_cast<StdioFile*>(lf.f)->text = false;
        } else {
            lf.ops->close(lf.ops->ctx, lf.f);
            lf.f = lf.ops->open(lf.ops->ctx, filename, 0);
            if (lf.f == NULL) return errfile(L, fnameindex);
        }
    }
    int status = lua_load(L, getF, &lf, lua_tostring(L, -1));
    int readstatus = lf.ops->failed(lf.ops->ctx, lf.f);
    lf.ops->close(lf.ops->ctx, lf.f);
    if (readstatus) {
        lua_settop(L, fnameindex);  // ignore results from `lua_load'
        return errfile(L, fnameindex);
    }
    lua_remove(L, fnameindex);
    return status;
}

static const char* getS(lua_State* L, void* ud, size_t* size) {
    (void)L;
    LoadS* ls = static_cast<LoadS*>(ud);
    if (ls->size == 0) return NULL;
    *size = ls->size;
    ls->size = 0;
    return ls->s;
}

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    LoadS ls;
    ls.s = buff;
    ls.size = size;
    return lua_load(L, getS, &ls, name);
}

// Load and run, reporting failures through "_ALERT"

static void callalert(lua_State* L, int status) {
    if (status != 0) {
        lua_getglobal(L, "_ALERT");
        if (lua_isfunction(L, -1)) {
            lua_insert(L, -2);
            lua_call(L, 1, 0);
        } else {  // no _ALERT function; print it on stderr
            const char* msg = lua_tostring(L, -2);
            fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
            lua_pop(L, 2);  // remove error message and _ALERT
        }
    }
}

static int aux_do(lua_State* L, int status) {
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);  // parse OK? call main
    callalert(L, status);
    return status;
}

int lua_dofile(lua_State* L, const char* filename) { return aux_do(L, luaL_loadfile(L, filename)); }

int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    return aux_do(L, luaL_loadbuffer(L, buff, size, name));
}

int lua_dostring(lua_State* L, const char* str) { return lua_dobuffer(L, str, strlen(str), str); }
