// Tagged values and the layouts of every collectable object of the language.
#ifndef LUA_CORE_LOBJECT_H
#define LUA_CORE_LOBJECT_H

#include <cstdarg>

#include "lua/core/llimits.h"
#include "lua/lua.h"

namespace lua {

// Tags of internal objects (never seen by scripts).
#define NUM_TAGS 10
#define LUA_TPROTO (NUM_TAGS)
#define LUA_TUPVAL (NUM_TAGS + 1)
// Number of per-type metatable slots (tags 0 to LUA_TPROTO).
#define NUM_TYPE_SLOTS (LUA_TPROTO + 1)

union GCObject;

// Common header of every collectable object.
#define CommonHeader \
    lua::GCObject* next; \
    lua::lu_byte tt; \
    lua::lu_byte marked

struct GCheader {
    CommonHeader;
};

// The value part of a tagged value.
union Value {
    GCObject* gc;
    void* p;
    lua_Number n;
    int b;
};

// A tagged value: 16 bytes.
struct TObject {
    int tt;
    Value value;
};

typedef TObject* StkId;  // index to the stack elements

// Type tests.
#define ttisnil(o) (ttype(o) == LUA_TNIL)
#define ttisnumber(o) (ttype(o) == LUA_TNUMBER)
#define ttisstring(o) (ttype(o) == LUA_TSTRING)
#define ttiswstring(o) (ttype(o) == LUA_TWSTRING)
#define ttistable(o) (ttype(o) == LUA_TTABLE)
#define ttisfunction(o) (ttype(o) == LUA_TFUNCTION)
#define ttisboolean(o) (ttype(o) == LUA_TBOOLEAN)
#define ttisuserdata(o) (ttype(o) == LUA_TUSERDATA)
#define ttisthread(o) (ttype(o) == LUA_TTHREAD)
#define ttislightuserdata(o) (ttype(o) == LUA_TLIGHTUSERDATA)

// Access to the value parts.
#define ttype(o) ((o)->tt)
#define gcvalue(o) ((o)->value.gc)
#define pvalue(o) ((o)->value.p)
#define nvalue(o) ((o)->value.n)
#define tsvalue(o) (&(o)->value.gc->ts)
#define uvalue(o) (&(o)->value.gc->u)
#define clvalue(o) (&(o)->value.gc->cl)
#define hvalue(o) (&(o)->value.gc->h)
#define bvalue(o) ((o)->value.b)
#define thvalue(o) (&(o)->value.gc->th)

#define l_isfalse(o) (ttisnil(o) || (ttisboolean(o) && bvalue(o) == 0))

// Setters.
#define setnvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TNUMBER; i_o->value.n = (x); }
#define chgnvalue(obj, x) ((obj)->value.n = (x))
#define setpvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TLIGHTUSERDATA; i_o->value.p = (x); }
#define setbvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TBOOLEAN; i_o->value.b = (x); }
#define setsvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TSTRING; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
#define setwsvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TWSTRING; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
// A string of either kind (the string object carries its own tag).
#define setanysvalue(obj, x) \
    { lua::TObject* i_o = (obj); lua::TString* i_s = (x); i_o->tt = i_s->tsv.tt; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(i_s); }
#define setuvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TUSERDATA; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
#define setthvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TTHREAD; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
#define setclvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TFUNCTION; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
#define sethvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TTABLE; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
#define setptvalue(obj, x) \
    { lua::TObject* i_o = (obj); i_o->tt = LUA_TPROTO; \
      i_o->value.gc = reinterpret_cast<lua::GCObject*>(x); }
#define setnilvalue(obj) ((obj)->tt = LUA_TNIL)

// Copies the tag and the value apart: a 16-byte copy of a slot just written
// by two narrower stores (a number, say) would wait for both to reach memory
// instead of taking them straight from the store buffer.
#define setobj(obj1, obj2) \
    { lua::TObject* o1_ = (obj1); const lua::TObject* o2_ = (obj2); \
      o1_->tt = o2_->tt; o1_->value = o2_->value; }

// Copies by destination (all the same here; kept apart to say where values go).
#define setobjs2s setobj     // from stack to same stack
#define setobj2s setobj      // to stack (not from same stack)
#define setsvalue2s setsvalue
#define setobjt2t setobj     // from table to same table
#define setobj2t setobj      // to table
#define setobj2n setobj      // to new object
#define setsvalue2n setsvalue

#define setttype(obj, tt) (ttype(obj) = (tt))

#define iscollectable(o) (ttype(o) >= LUA_TSTRING)

// String headers for string table. The characters (bytes, or 16-bit units for
// a wide string) follow the header in the same block, zero-terminated.
union TString {
    L_Umaxalign dummy;  // the characters that follow are aligned for any use
    struct {
        CommonHeader;
        lu_byte reserved;
        lu_hash hash;
        size_t len;  // bytes of a byte string, characters of a wide string
    } tsv;
};

#define getstr(ts) reinterpret_cast<const char*>((ts) + 1)
#define getwstr(ts) reinterpret_cast<const lua_WChar*>((ts) + 1)
#define svalue(o) getstr(tsvalue(o))
#define wsvalue(o) getwstr(tsvalue(o))

// Full userdata. An odd len marks a boxed userdata holding one pointer.
union Udata {
    L_Umaxalign dummy;  // the data block that follows is aligned for any use
    struct {
        CommonHeader;
        struct Table* metatable;
        size_t len;
    } uv;
};

// What a method call or a field read with a constant string key found along
// the chain of `__index' tables when the object's own table missed: valid
// while the object's metatable is `mt' and the global cache stamp is still
// `stamp' (the stamp moves on with every write to a table on any such chain,
// every metatable change of one, and every collection).
struct IndexCache {
    struct Table* mt;
    lu_mem stamp;
    TObject value;
};

// Function prototypes.
struct Proto {
    CommonHeader;
    TObject* k;  // constants used by the function
    Instruction* code;
    struct Proto** p;  // functions defined inside the function
    int* lineinfo;  // map from opcodes to source lines
    struct LocVar* locvars;  // information about local variables
    TString** upvalues;  // upvalue names
    TString* source;
    int sizeupvalues;
    int sizek;  // size of `k'
    int sizecode;
    int sizelineinfo;
    int sizep;  // size of `p'
    int sizelocvars;
    int lineDefined;
    GCObject* gclist;
    IndexCache* icache;  // one entry per instruction, made at the first need (else null)
    lu_byte nups;  // number of upvalues
    lu_byte numparams;
    lu_byte is_vararg;
    lu_byte maxstacksize;
};

struct LocVar {
    TString* varname;
    int startpc;  // first point where variable is active
    int endpc;  // first point where variable is dead
};

// Upvalues.
struct UpVal {
    CommonHeader;
    TObject* v;  // points to stack or to its own value
    TObject value;  // the value (when closed)
};

// Closures.
#define ClosureHeader \
    CommonHeader; \
    lua::lu_byte isC; \
    lua::lu_byte nupvalues; \
    lua::GCObject* gclist

struct CClosure {
    ClosureHeader;
    lua_CFunction f;
    TObject upvalue[1];
};

struct LClosure {
    ClosureHeader;
    struct Proto* p;
    TObject g;  // global table
    UpVal* upvals[1];
};

union Closure {
    CClosure c;
    LClosure l;
};

#define iscfunction(o) (ttype(o) == LUA_TFUNCTION && clvalue(o)->c.isC)
#define isLfunction(o) (ttype(o) == LUA_TFUNCTION && !clvalue(o)->c.isC)

// Tables.
struct Node {
    TObject i_key;
    TObject i_val;
    struct Node* next;  // for chaining
};

struct Table {
    CommonHeader;
    lu_byte flags;  // 1<<p means tagmethod(p) is not present
    lu_byte lsizenode;  // log2 of size of `node' array
    // 1 once the table lies on a chain of `__index' tables that a look-up
    // cache of the interpreter has followed (see IndexCache): writing to it
    // or changing its metatable then invalidates every such cache.
    lu_byte watched;
    // 1 when the `__mode' of the metatable makes the table weak: the tables
    // Lua code makes, and every table once a metatable is given to it. The
    // state's own tables (the registry, the globals, the type metatables)
    // and those the host and the libraries make stay strong while they
    // carry the metatable they were made with: the tables' shared one, which
    // any script reaches with getmetatable({}), never makes what the host
    // keeps weak.
    lu_byte weakbymeta;
    struct Table* metatable;
    TObject* array;  // array part
    Node* node;
    Node* firstfree;  // this position is free; all positions after it are full
    GCObject* gclist;
    int sizearray;  // size of `array' array
};

// Remainder of a hash by a table size (always a power of two).
#define lmod(s, size) (cast(int, (s) & ((size) - 1)))

#define twoto(x) (1 << (x))
#define sizenode(t) (twoto((t)->lsizenode))

#define luaO_nilobject (&lua::luaO_nilobject_)

extern const TObject luaO_nilobject_;

int luaO_log2(unsigned int x);
int luaO_int2fb(unsigned int x);
#define fb2int(x) ((((x) & 7) << ((x) >> 3)))

// Writes the text of a number as "%.14g" does; answers its length.
int luaO_num2str(char* buff, size_t size, lua_Number n);

int luaO_rawequalObj(const TObject* t1, const TObject* t2);
int luaO_str2d(const char* s, lua_Number* result);
int luaO_wstr2d(const lua_WChar* s, lua_Number* result);

const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* luaO_pushfstring(lua_State* L, const char* fmt, ...);
void luaO_chunkid(char* out, const char* source, int len);

}  // namespace lua

#endif
