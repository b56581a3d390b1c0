// Writer of precompiled chunks (always the 32-bit little-endian layout of a
// 4-byte int and size, 4-byte instructions and 8-byte numbers).
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/bytes/byte_order.h"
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

// Numbers of every width are written little-endian, whatever this machine's order.
static void DumpWord(uint64_t x, size_t width, DumpState* D) {
    uint8_t bytes[8];
    base::StoreUnsigned({bytes, width}, x, base::ByteOrder::kLittleEndian);
    DumpBlock(bytes, width, D);
}

// A vector of integers, little-endian, in one call to the writer.
template <typename T>
static void DumpWords(const T* items, size_t n, DumpState* D) {
    std::vector<uint8_t> bytes(n * sizeof(T));
    for (size_t i = 0; i < n; i++) {
        base::StoreUnsigned({bytes.data() + i * sizeof(T), sizeof(T)}, static_cast<std::make_unsigned_t<T>>(items[i]),
                            base::ByteOrder::kLittleEndian);
    }
    DumpBlock(bytes.data(), bytes.size(), D);
}

static void DumpInt(int x, DumpState* D) { DumpWord(static_cast<uint32_t>(x), 4, D); }

static void DumpSize(size_t x, DumpState* D) { DumpWord(cast(uint32_t, x), 4, D); }

static void DumpNumber(lua_Number x, DumpState* D) { DumpWord(std::bit_cast<uint64_t>(double{x}), 8, D); }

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
        DumpWords(getwstr(s), size, D);
    }
}

static void DumpFunction(const Proto* f, const TString* p, DumpState* D);

static void DumpCode(const Proto* f, DumpState* D) {
    DumpInt(f->sizecode, D);
    std::vector<Instruction> code(f->code, f->code + f->sizecode);  // loaded code may hold variants
    for (Instruction& i : code) i = luaP_standard(i);
    DumpWords(code.data(), code.size(), D);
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
    DumpWords(f->lineinfo, cast(size_t, f->sizelineinfo), D);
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
    DumpByte(LUA_CHUNK_LITTLE_ENDIAN, D);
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
