// The string table: one hash table of interned byte strings and wide strings.
#include "lua/core/lstring.h"

#include <cstring>

#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"

namespace lua {

void luaS_freeall(lua_State* L) {
    lua_assert(G(L)->strt.nuse == 0);
    luaM_freearray(L, G(L)->strt.hash, G(L)->strt.size, StringBucket);
}

static void rehashStrings(lua_State* L, StringBucket* newhash, int newsize) {
    stringtable* tb = &G(L)->strt;
    for (int i = 0; i < newsize; i++) {
        newhash[i].head = NULL;
        newhash[i].filter = 0;
    }
    // rehash; the strings lie anywhere in memory, so the first string of a
    // list some buckets ahead is fetched while the current list moves
    constexpr int kAhead = 16;
    for (int i = 0; i < tb->size; i++) {
        if (i + kAhead < tb->size && tb->hash[i + kAhead].head != NULL)
            __builtin_prefetch(tb->hash[i + kAhead].head, 1);
        GCObject* p = tb->hash[i].head;
        while (p) {  // for each node in the list
            GCObject* next = p->gch.next;  // save next
            lu_hash h = gcotots(p)->tsv.hash;
            int h1 = lmod(h, newsize);  // new position
            lua_assert(cast(int, h % newsize) == lmod(h, newsize));
            p->gch.next = newhash[h1].head;  // chain it
            newhash[h1].head = p;
            newhash[h1].filter |= stringFilterBit(h);
            p = next;
        }
    }
    luaM_freearray(L, tb->hash, tb->size, StringBucket);
    tb->size = newsize;
    tb->hash = newhash;
}

void luaS_resize(lua_State* L, int newsize) { rehashStrings(L, luaM_newvector(L, newsize, StringBucket), newsize); }

void luaS_tryresize(lua_State* L, int newsize) {
    void* block = luaM_tryrealloc(L, NULL, 0, cast(lu_mem, newsize) * sizeof(StringBucket));
    if (block != NULL) rehashStrings(L, static_cast<StringBucket*>(block), newsize);
}

// Hash of a text of l characters: at most 32 characters take part, sampled
// from the end backwards.
template <typename Char>
static lu_hash hashText(const Char* str, size_t l) {
    lu_hash h = cast(lu_hash, l);  // seed
    size_t step = (l >> 5) + 1;  // if string is too long, don't hash all its chars
    for (size_t l1 = l; l1 >= step; l1 -= step) {  // compute hash
        h = h ^ ((h << 5) + (h >> 2) + cast(lu_hash, str[l1 - 1]));
    }
    return h;
}

static void linkString(lua_State* L, TString* ts, lu_hash h) {
    stringtable* tb = &G(L)->strt;
    StringBucket* bucket = &tb->hash[lmod(h, tb->size)];
    ts->tsv.next = bucket->head;  // chain new entry
    bucket->head = valtogco(ts);
    bucket->filter |= stringFilterBit(h);
    tb->nuse++;
    if (tb->nuse > cast(ls_nstr, tb->size) && tb->size <= MAX_INT / 2) {
        luaS_resize(L, tb->size * 2);  // too crowded
    }
}

static TString* newlstr(lua_State* L, const char* str, size_t l, lu_hash h) {
    TString* ts = cast(TString*, luaM_malloc(L, sizestring(l)));
    ts->tsv.len = l;
    ts->tsv.hash = h;
    ts->tsv.marked = 0;
    ts->tsv.tt = LUA_TSTRING;
    ts->tsv.reserved = 0;
    if (l) memcpy(ts + 1, str, l * sizeof(char));
    (reinterpret_cast<char*>(ts + 1))[l] = '\0';  // ending 0
    linkString(L, ts, h);
    return ts;
}

static TString* newlwstr(lua_State* L, const lua_WChar* str, size_t l, lu_hash h) {
    TString* ts = cast(TString*, luaM_malloc(L, sizewstring(l)));
    ts->tsv.len = l;
    ts->tsv.hash = h;
    ts->tsv.marked = 0;
    ts->tsv.tt = LUA_TWSTRING;
    ts->tsv.reserved = 0;
    if (l) memcpy(ts + 1, str, l * sizeof(lua_WChar));
    (reinterpret_cast<lua_WChar*>(ts + 1))[l] = 0;  // ending 0
    linkString(L, ts, h);
    return ts;
}

TString* luaS_newlstr(lua_State* L, const char* str, size_t l) {
    if (l >= MAX_SIZET - sizeof(TString)) luaM_realloc(L, NULL, 0, MAX_SIZET);  // too big
    lu_hash h = hashText(reinterpret_cast<const unsigned char*>(str), l);
    const StringBucket& bucket = G(L)->strt.hash[lmod(h, G(L)->strt.size)];
    if ((bucket.filter & stringFilterBit(h)) == 0) return newlstr(L, str, l, h);  // surely not there
    for (GCObject* o = bucket.head; o != NULL; o = o->gch.next) {
        TString* ts = gcotots(o);
        // (the full hash first: it rules out almost every other string of the
        // same length without comparing bytes)
        if (ts->tsv.hash == h && ts->tsv.tt == LUA_TSTRING && ts->tsv.len == l &&
            (l == 0 || memcmp(str, getstr(ts), l) == 0)) {
            return ts;
        }
    }
    return newlstr(L, str, l, h);  // not found
}

TString* luaS_newlwstr(lua_State* L, const lua_WChar* str, size_t l) {
    if (l >= (MAX_SIZET - sizeof(TString)) / 2) luaM_realloc(L, NULL, 0, MAX_SIZET);  // too big
    lu_hash h = hashText(str, l);
    const StringBucket& bucket = G(L)->strt.hash[lmod(h, G(L)->strt.size)];
    if ((bucket.filter & stringFilterBit(h)) == 0) return newlwstr(L, str, l, h);  // surely not there
    for (GCObject* o = bucket.head; o != NULL; o = o->gch.next) {
        TString* ts = gcotots(o);
        if (ts->tsv.hash == h && ts->tsv.tt == LUA_TWSTRING && ts->tsv.len == l &&
            (l == 0 || memcmp(str, getwstr(ts), l * sizeof(lua_WChar)) == 0)) {
            return ts;
        }
    }
    return newlwstr(L, str, l, h);  // not found
}

Udata* luaS_newudata(lua_State* L, size_t s) {
    if (s & 1) s++;  // even sizes only: bit 0 of len marks a boxed pointer
    Udata* u = cast(Udata*, luaM_malloc(L, sizeudata(s)));
    u->uv.marked = (1 << 1);  // is not finalized
    u->uv.tt = LUA_TUSERDATA;
    u->uv.len = s;
    u->uv.metatable = hvalue(&G(L)->mt[LUA_TUSERDATA]);
    // chain it on udata list
    u->uv.next = G(L)->rootudata;
    G(L)->rootudata = valtogco(u);
    return u;
}

}  // namespace lua
