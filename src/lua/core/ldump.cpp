// Writer of precompiled chunks (always the 32-bit little-endian layout of a
// 4-byte int and size, 4-byte instructions and 8-byte numbers).
#include <cstring>

#include "lua/core/lobject.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua/core/lundump.h"

namespace lua {

namespace {

struct DumpState {
    lua_State* L;
    lua_Chunkwriter write;
    void* data;
};

}  // namespace

// Every item goes to the writer in one call. The writer's answer is not read:
// chunk writers of this API answer 1 as a matter of course.
static void DumpBlock(const void* b, size_t size, DumpState* D) {
    (*D->write)(D->L, b, size, D->data);
}

static void DumpByte(int y, DumpState* D) {
    char x = cast(char, y);
    DumpBlock(&x, sizeof(x), D);
}

static void DumpInt(int x, DumpState* D) {
    int32_t v = x;
    DumpBlock(&v, sizeof(v), D);
}

static void DumpSize(size_t x, DumpState* D) {
    uint32_t v = cast(uint32_t, x);
    DumpBlock(&v, sizeof(v), D);
}

static void DumpNumber(lua_Number x, DumpState* D) {
    double v = x;
    DumpBlock(&v, sizeof(v), D);
}

static void DumpString(const TString* s, DumpState* D) {
    if (s == NULL) {
        DumpSize(0, D);
    } else {
        size_t size = s->tsv.len + 1;  // include trailing '\0'
        DumpSize(size, D);
        DumpBlock(getstr(s), size, D);
    }
}

static void DumpWString(const TString* s, DumpState* D) {
    if (s == NULL) {
        DumpSize(0, D);
    } else {
        size_t size = s->tsv.len + 1;  // include the trailing zero character
        DumpSize(size, D);
        DumpBlock(getwstr(s), size * sizeof(lua_WChar), D);
    }
}

static void DumpFunction(const Proto* f, const TString* p, DumpState* D);

static void DumpCode(const Proto* f, DumpState* D) {
    DumpInt(f->sizecode, D);
    DumpBlock(f->code, cast(size_t, f->sizecode) * sizeof(Instruction), D);
}

static void DumpLocals(const Proto* f, DumpState* D) {
    int n = f->sizelocvars;
    DumpInt(n, D);
    for (int i = 0; i < n; i++) {
        DumpString(f->locvars[i].varname, D);
        DumpInt(f->locvars[i].startpc, D);
        DumpInt(f->locvars[i].endpc, D);
    }
}

static void DumpLines(const Proto* f, DumpState* D) {
    DumpInt(f->sizelineinfo, D);
    DumpBlock(f->lineinfo, cast(size_t, f->sizelineinfo) * sizeof(int), D);
}

static void DumpUpvalues(const Proto* f, DumpState* D) {
    int n = f->sizeupvalues;
    DumpInt(n, D);
    for (int i = 0; i < n; i++) DumpString(f->upvalues[i], D);
}

static void DumpConstants(const Proto* f, DumpState* D) {
    int n = f->sizek;
    DumpInt(n, D);
    for (int i = 0; i < n; i++) {
        const TObject* o = &f->k[i];
        DumpByte(ttype(o), D);
        switch (ttype(o)) {
            case LUA_TNUMBER: DumpNumber(nvalue(o), D); break;
            case LUA_TSTRING: DumpString(tsvalue(o), D); break;
            case LUA_TWSTRING: DumpWString(tsvalue(o), D); break;
            case LUA_TNIL: break;
            default: break;  // the tag alone (the compiler makes no other constants)
        }
    }
    n = f->sizep;
    DumpInt(n, D);
    for (int i = 0; i < n; i++) DumpFunction(f->p[i], f->source, D);
}

static void DumpFunction(const Proto* f, const TString* p, DumpState* D) {
    DumpString((f->source == p) ? NULL : f->source, D);
    DumpInt(f->lineDefined, D);
    DumpByte(f->nups, D);
    DumpByte(f->numparams, D);
    DumpByte(f->is_vararg, D);
    DumpByte(f->maxstacksize, D);
    DumpLines(f, D);
    DumpLocals(f, D);
    DumpUpvalues(f, D);
    DumpConstants(f, D);
    DumpCode(f, D);
}

static void DumpHeader(DumpState* D) {
    DumpBlock(LUA_SIGNATURE, strlen(LUA_SIGNATURE), D);
    DumpByte(VERSION, D);
    DumpByte(luaU_endianness(), D);
    DumpByte(4, D);  // int
    DumpByte(4, D);  // size_t
    DumpByte(4, D);  // Instruction
    DumpByte(SIZE_OP, D);
    DumpByte(SIZE_A, D);
    DumpByte(SIZE_B, D);
    DumpByte(SIZE_C, D);
    DumpByte(8, D);  // number
    DumpNumber(TEST_NUMBER, D);
}

void luaU_dump(lua_State* L, const Proto* Main, lua_Chunkwriter w, void* data) {
    DumpState D;
    D.L = L;
    D.write = w;
    D.data = data;
    DumpHeader(&D);
    DumpFunction(Main, NULL, &D);
}

}  // namespace lua
