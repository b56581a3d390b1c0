// Reader of precompiled chunks. Every count and size is checked as it is
// read; vectors grow only as their items actually arrive, so a chunk that
// announces more than it holds costs no more memory than it holds. Each
// function's code passes the checker before it is accepted.
#include "lua/core/lundump.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/bytes/byte_order.h"
#include "lua/core/ldebug.h"
#include "lua/core/lfunc.h"
#include "lua/core/lmem.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/lzio.h"

namespace lua {

namespace {

struct LoadState {
    lua_State* L;
    ZIO* Z;
    Mbuffer* b;
    base::ByteOrder order;  // of every multi-byte number in the chunk
    int depth;
    const char* name;
};

}  // namespace

[[noreturn]] static void unexpectedEnd(LoadState* S) {
    luaG_runerror(S->L, "unexpected end of file in %s", S->name);
}

static int ezgetc(LoadState* S) {
    int c = zgetc(S->Z);
    if (c == EOZ) unexpectedEnd(S);
    return c;
}

static void ezread(LoadState* S, void* b, size_t n) {
    size_t r = luaZ_read(S->Z, b, n);
    if (r != 0) unexpectedEnd(S);
}

// An unsigned number of `width` bytes (at most 8) in the chunk's byte order.
static uint64_t LoadWord(LoadState* S, size_t width) {
    uint8_t bytes[8];
    ezread(S, bytes, width);
    return base::LoadUnsigned({bytes, width}, S->order);
}

static int LoadByte(LoadState* S) { return ezgetc(S); }

static int32_t LoadRawInt(LoadState* S) { return static_cast<int32_t>(static_cast<uint32_t>(LoadWord(S, 4))); }

// A count or a line: never negative.
static int LoadInt(LoadState* S) {
    int32_t x = LoadRawInt(S);
    if (x < 0) luaG_runerror(S->L, "bad integer in %s", S->name);
    return x;
}

static uint32_t LoadSize(LoadState* S) { return static_cast<uint32_t>(LoadWord(S, 4)); }

static lua_Number LoadNumber(LoadState* S) { return std::bit_cast<double>(LoadWord(S, 8)); }

// Reads n bytes into the shared buffer, growing it only as data arrives.
static char* LoadBytesToBuffer(LoadState* S, size_t n) {
    const size_t piece = 64 * 1024;
    size_t have = 0;
    char* buf = luaZ_openspace(S->L, S->b, n < piece ? n : piece);
    while (have < n) {
        size_t want = n - have;
        if (want > piece) want = piece;
        if (have + want > luaZ_sizebuffer(S->b)) {
            size_t grow = luaZ_sizebuffer(S->b) * 2;
            if (grow < have + want) grow = have + want;
            if (grow > n) grow = n;
            buf = luaZ_openspace(S->L, S->b, grow);
        }
        ezread(S, buf + have, want);
        have += want;
    }
    return buf;
}

static TString* LoadString(LoadState* S) {
    uint32_t size = LoadSize(S);
    if (size == 0) return NULL;
    char* s = LoadBytesToBuffer(S, size);
    return luaS_newlstr(S->L, s, size - 1);  // remove trailing '\0'
}

static TString* LoadWString(LoadState* S) {
    uint32_t size = LoadSize(S);
    if (size == 0) return NULL;
    size_t bytes = cast(size_t, size) * sizeof(lua_WChar);
    char* s = LoadBytesToBuffer(S, bytes);
    lua_WChar* w = reinterpret_cast<lua_WChar*>(s);
    for (uint32_t i = 0; i < size; i++) {
        const auto* unit = reinterpret_cast<const uint8_t*>(s) + 2 * size_t{i};
        w[i] = static_cast<lua_WChar>(base::LoadUnsigned({unit, 2}, S->order));
    }
    return luaS_newlwstr(S->L, w, size - 1);  // remove trailing zero character
}

// Reads n items into a vector of the function, growing it as the items
// arrive; `size' always holds the allocated length (the collector frees the
// function with it), and unread entries hold `empty'.
template <typename T, typename ReadItem>
static void LoadVector(LoadState* S, T*& vec, int& size, int n, const T& empty, ReadItem readItem) {
    int cap = 0;
    for (int i = 0; i < n; i++) {
        if (i == cap) {
            int newcap = cap == 0 ? (n < 64 ? n : 64) : (cap > n / 2 ? n : cap * 2);
            luaM_reallocvector(S->L, vec, cap, newcap, T);
            for (int j = cap; j < newcap; j++) vec[j] = empty;
            size = cap = newcap;
        }
        vec[i] = readItem();
    }
}

static Proto* LoadFunction(LoadState* S, TString* p);

static void LoadLines(LoadState* S, Proto* f) {
    int n = LoadInt(S);
    LoadVector(S, f->lineinfo, f->sizelineinfo, n, 0, [S] { return LoadInt(S); });
}

static void LoadLocals(LoadState* S, Proto* f) {
    int n = LoadInt(S);
    LocVar empty = {NULL, 0, 0};
    LoadVector(S, f->locvars, f->sizelocvars, n, empty, [S] {
        LocVar v;
        v.varname = LoadString(S);
        v.startpc = LoadRawInt(S);
        v.endpc = LoadRawInt(S);
        return v;
    });
}

static void LoadUpvalues(LoadState* S, Proto* f) {
    int n = LoadInt(S);
    if (n != 0 && n != f->nups) {
        luaG_runerror(S->L, "bad nupvalues in %s: read %d; expected %d", S->name, n, f->nups);
    }
    TString* none = NULL;
    LoadVector(S, f->upvalues, f->sizeupvalues, n, none, [S] { return LoadString(S); });
}

static void LoadConstants(LoadState* S, Proto* f) {
    int n = LoadInt(S);
    TObject nil;
    setnilvalue(&nil);
    LoadVector(S, f->k, f->sizek, n, nil, [S] {
        TObject o;
        int t = LoadByte(S);
        switch (t) {
            case LUA_TNUMBER: setnvalue(&o, LoadNumber(S)); break;
            case LUA_TSTRING: {
                TString* s = LoadString(S);
                if (s) {
                    setsvalue(&o, s);
                } else {
                    setnilvalue(&o);
                }
                break;
            }
            case LUA_TWSTRING: {
                TString* s = LoadWString(S);
                if (s) {
                    setwsvalue(&o, s);
                } else {
                    setnilvalue(&o);
                }
                break;
            }
            case LUA_TNIL: setnilvalue(&o); break;
            default: luaG_runerror(S->L, "bad constant type (%d) in %s", t, S->name);
        }
        return o;
    });
    n = LoadInt(S);
    Proto* none = NULL;
    TString* source = f->source;
    LoadVector(S, f->p, f->sizep, n, none, [S, source] { return LoadFunction(S, source); });
}

static void LoadCode(LoadState* S, Proto* f) {
    int n = LoadInt(S);
    LoadVector(S, f->code, f->sizecode, n, Instruction(0), [S] {
        return cast(Instruction, LoadWord(S, 4));
    });
}

// A chunk holds standard instructions only. The interpreter's variants of
// an instruction are chosen after loading, from what its operands are; one
// named in the chunk itself would skip that choice and read its operands
// the way the variant assumes (a register as a constant, say).
static bool HoldsStandardCode(const Proto* f) {
    for (int pc = 0; pc < f->sizecode; pc++) {
        if (cast(int, GET_OPCODE(f->code[pc])) >= NUM_OPCODES) return false;
    }
    return true;
}

static Proto* LoadFunction(LoadState* S, TString* p) {
    if (++S->depth > LUA_MAXPARSERLEVEL) luaG_runerror(S->L, "functions nested too deeply in %s", S->name);
    Proto* f = luaF_newproto(S->L);
    f->source = LoadString(S);
    if (f->source == NULL) f->source = p ? p : luaS_newliteral(S->L, "=?");
    f->lineDefined = LoadInt(S);
    f->nups = cast(lu_byte, LoadByte(S));
    f->numparams = cast(lu_byte, LoadByte(S));
    f->is_vararg = cast(lu_byte, LoadByte(S));
    f->maxstacksize = cast(lu_byte, LoadByte(S));
    LoadLines(S, f);
    LoadLocals(S, f);
    LoadUpvalues(S, f);
    LoadConstants(S, f);
    LoadCode(S, f);
    if (!HoldsStandardCode(f) || !luaG_checkcode(f)) luaG_runerror(S->L, "bad code in %s", S->name);
    S->depth--;
    return f;
}

static void LoadSignature(LoadState* S) {
    const char* s = LUA_SIGNATURE;
    while (*s != 0) {
        if (ezgetc(S) != char2int(*s++)) luaG_runerror(S->L, "bad signature in %s", S->name);
    }
}

static void TestSize(LoadState* S, int s, const char* what) {
    int r = LoadByte(S);
    if (r != s) {
        luaG_runerror(S->L, "virtual machine mismatch in %s: size of %s is %d but read %d", S->name, what, s, r);
    }
}

#define V(v) v / 16, v % 16

static void LoadHeader(LoadState* S) {
    LoadSignature(S);
    int version = LoadByte(S);
    if (version > VERSION) {
        luaG_runerror(S->L, "%s too new: read version %d.%d; expected at most %d.%d", S->name, V(version), V(VERSION));
    }
    if (version < VERSION0) {  // check last major change
        luaG_runerror(S->L, "%s too old: read version %d.%d; expected at least %d.%d", S->name, V(version),
                      V(VERSION0));
    }
    S->order = LoadByte(S) == LUA_CHUNK_LITTLE_ENDIAN ? base::ByteOrder::kLittleEndian : base::ByteOrder::kBigEndian;
    // The layout is fixed: 32-bit int, size and instruction, double numbers.
    TestSize(S, 4, "int");
    TestSize(S, 4, "size_t");
    TestSize(S, 4, "Instruction");
    TestSize(S, SIZE_OP, "OP");
    TestSize(S, SIZE_A, "A");
    TestSize(S, SIZE_B, "B");
    TestSize(S, SIZE_C, "C");
    TestSize(S, 8, "number");
    lua_Number x = LoadNumber(S);
    lua_Number tx = TEST_NUMBER;
    if (!(std::isfinite(x) && std::trunc(x) == std::trunc(tx))) luaG_runerror(S->L, "unknown number format in %s", S->name);
}

Proto* luaU_undump(lua_State* L, ZIO* Z, Mbuffer* buff) {
    LoadState S;
    const char* s = zname(Z);
    if (*s == '@' || *s == '=') S.name = s + 1;
    else if (*s == LUA_SIGNATURE[0]) S.name = "binary string";
    else S.name = s;
    S.L = L;
    S.Z = Z;
    S.b = buff;
    S.order = base::ByteOrder::kLittleEndian;
    S.depth = 0;
    LoadHeader(&S);
    return LoadFunction(&S, NULL);
}

}  // namespace lua
