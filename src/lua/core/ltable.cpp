// Tables: a hybrid of an array part for the keys 1..n and a hash part that
// is a chained scatter table with Brent's variation. The main invariant: a
// colliding node not in its main position sits in a free node, and every
// chain starts at its main position. Rehashing makes the array part as large
// as possible while keeping it more than half full.
#include "lua/core/ltable.h"

#include <cstring>

#include "lua/core/ldebug.h"
#include "lua/core/ldo.h"
#include "lua/core/lgc.h"
#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"

namespace lua {

// Max size of array part is 2^MAXBITS.
#define MAXBITS 24

#define toobig(x) ((((x) - 1) >> MAXBITS) != 0)

#define hashpow2(t, n) (gnode(t, lmod((n), sizenode(t))))

#define hashstr(t, str) hashpow2(t, (str)->tsv.hash)
#define hashboolean(t, p) hashpow2(t, p)

// For other types, it is better to avoid modulus by power of 2, as they
// tend to have many 2 factors.
#define hashmod(t, n) (gnode(t, ((n) % ((sizenode(t) - 1) | 1))))

#define hashpointer(t, p) hashmod(t, IntPoint(p))

// Hash for numbers: the sum of the two 32-bit halves of the double plus one
// (the addition makes -0 and 0 fall together).
static Node* hashnum(const Table* t, lua_Number n) {
    uint32_t a[sizeof(lua_Number) / sizeof(uint32_t)];
    n += 1;  // normalize number (avoid -0)
    memcpy(a, &n, sizeof(a));
    for (size_t i = 1; i < sizeof(a) / sizeof(a[0]); i++) a[0] += a[i];
    return hashmod(t, cast(lu_hash, a[0]));
}

// Main position of a key, that is, the index of its hash value in the table.
Node* luaH_mainposition(const Table* t, const TObject* key) {
    switch (ttype(key)) {
        case LUA_TNUMBER: return hashnum(t, nvalue(key));
        case LUA_TSTRING:
        case LUA_TWSTRING: return hashstr(t, tsvalue(key));
        case LUA_TBOOLEAN: return hashboolean(t, cast(unsigned int, bvalue(key)));
        case LUA_TLIGHTUSERDATA: return hashpointer(t, pvalue(key));
        default: return hashpointer(t, gcvalue(key));
    }
}

// Returns the index for `key' if `key' is an appropriate key to live in the
// array part of the table, -1 otherwise.
static int arrayindex(const TObject* key) {
    if (ttisnumber(key)) {
        int k;
        if (luai_numisint(nvalue(key), &k) && k >= 1 && !toobig(k)) return k;
    }
    return -1;  // `key' did not match some condition
}

// Returns the index of a `key' for table traversals. First goes all
// elements in the array part, then elements in the hash part. The beginning
// and end of a traversal are signalled by -1.
static int luaH_index(lua_State* L, Table* t, StkId key) {
    int i;
    if (ttisnil(key)) return -1;  // first iteration
    i = arrayindex(key);
    if (0 <= i && i <= t->sizearray) {  // is `key' inside array part?
        return i - 1;  // yes; that's the index (corrected to C)
    } else {
        const TObject* v = luaH_get(t, key);
        if (v == luaO_nilobject) luaG_runerror(L, "invalid key for `next'");
        i = cast(int, (reinterpret_cast<const lu_byte*>(v) - reinterpret_cast<const lu_byte*>(gval(gnode(t, 0)))) /
                          static_cast<ptrdiff_t>(sizeof(Node)));
        return i + t->sizearray;  // hash elements are numbered after array ones
    }
}

int luaH_next(lua_State* L, Table* t, StkId key) {
    int i = luaH_index(L, t, key);  // find original element
    for (i++; i < t->sizearray; i++) {  // try first array part
        if (!ttisnil(&t->array[i])) {  // a non-nil value?
            setnvalue(key, cast(lua_Number, i + 1));
            setobj2s(key + 1, &t->array[i]);
            return 1;
        }
    }
    for (i -= t->sizearray; i < sizenode(t); i++) {  // then hash part
        if (!ttisnil(gval(gnode(t, i)))) {  // a non-nil value?
            setobj2s(key, gkey(gnode(t, i)));
            setobj2s(key + 1, gval(gnode(t, i)));
            return 1;
        }
    }
    return 0;  // no more elements
}

// Rehash

static void computesizes(int nums[], int ntotal, int* narray, int* nhash) {
    int i;
    int a = nums[0];  // number of elements smaller than 2^i
    int na = a;  // number of elements to go to array part
    int n = (na == 0) ? -1 : 0;  // (log of) optimal size for array part
    for (i = 1; a < *narray && *narray >= twoto(i - 1); i++) {
        if (nums[i] > 0) {
            a += nums[i];
            if (a > twoto(i - 1)) {  // more than half elements in use?
                n = i;
                na = a;
            }
        }
    }
    lua_assert(na <= *narray && *narray <= ntotal);
    *nhash = ntotal - na;
    *narray = (n == -1) ? 0 : twoto(n);
    lua_assert(na <= *narray && na >= *narray / 2);
}

static void numuse(const Table* t, int* narray, int* nhash) {
    int nums[MAXBITS + 1];
    int i, lg;
    int totaluse = 0;
    // count elements in array part
    for (i = 0, lg = 0; lg <= MAXBITS; lg++) {  // for each slice [2^(lg-1) to 2^lg)
        int ttlg = twoto(lg);  // 2^lg
        if (ttlg > t->sizearray) {
            ttlg = t->sizearray;
            if (i >= ttlg) break;
        }
        nums[lg] = 0;
        for (; i < ttlg; i++) {
            if (!ttisnil(&t->array[i])) {
                nums[lg]++;
                totaluse++;
            }
        }
    }
    for (; lg <= MAXBITS; lg++) nums[lg] = 0;  // reset other counts
    *narray = totaluse;  // all previous uses were in array part
    // count elements in hash part
    i = sizenode(t);
    while (i--) {
        Node* n = &t->node[i];
        if (!ttisnil(gval(n))) {
            int k = arrayindex(gkey(n));
            if (k >= 0) {  // is `key' an appropriate array index?
                nums[luaO_log2(k - 1) + 1]++;  // count as such
                (*narray)++;
            }
            totaluse++;
        }
    }
    computesizes(nums, totaluse, narray, nhash);
}

static void setarrayvector(lua_State* L, Table* t, int size) {
    luaM_reallocvector(L, t->array, t->sizearray, size, TObject);
    for (int i = t->sizearray; i < size; i++) setnilvalue(&t->array[i]);
    t->sizearray = size;
}

static void setnodevector(lua_State* L, Table* t, int lsize) {
    if (lsize > MAXBITS) luaG_runerror(L, "table overflow");
    int size = twoto(lsize);
    if (lsize == 0) {  // no elements to hash part?
        t->node = G(L)->dummynode;  // use common `dummynode'
        lua_assert(ttisnil(gkey(t->node)));  // assert invariants:
        lua_assert(ttisnil(gval(t->node)));
        lua_assert(t->node->next == NULL);  // (`dummynode' must be empty)
    } else {
        Node* nodes = luaM_newvector(L, size, Node);
        for (int i = 0; i < size; i++) {
            nodes[i].next = NULL;
            setnilvalue(gkey(&nodes[i]));
            setnilvalue(gval(&nodes[i]));
        }
        t->node = nodes;
    }
    t->lsizenode = cast(lu_byte, lsize);
    t->firstfree = gnode(t, size - 1);  // first free position to be used
}

// Gives the table an array part of nasize slots and a hash part of 2^nhsize
// nodes. Both new parts are allocated before anything changes, so that a
// failing allocation leaves the table as it was. A growing array part is
// reallocated (the allocator may extend it where it is), a shrinking one is
// copied, since the slots it loses are re-inserted from the old block.
static void resize(lua_State* L, Table* t, int nasize, int nhsize) {
    if (nhsize > MAXBITS) luaG_runerror(L, "table overflow");
    int oldasize = t->sizearray;
    int oldhsize = t->lsizenode;
    TObject* oldarray = t->array;
    TObject* newarray = oldarray;
    if (nasize < oldasize) newarray = luaM_newvector(L, nasize, TObject);
    Node* newnode = G(L)->dummynode;
    if (nhsize > 0) {
        try {
            newnode = luaM_newvector(L, twoto(nhsize), Node);
        } catch (...) {
            if (newarray != oldarray) luaM_freearray(L, newarray, nasize, TObject);
            throw;
        }
    }
    if (nasize > oldasize) {
        try {
            luaM_reallocvector(L, newarray, oldasize, nasize, TObject);
        } catch (...) {
            if (nhsize > 0) luaM_freearray(L, newnode, twoto(nhsize), Node);
            throw;
        }
        for (int i = oldasize; i < nasize; i++) setnilvalue(&newarray[i]);
        oldarray = newarray;  // grown where it was: nothing to copy or free
    }
    // From here on nothing can fail.
    Node* nodes = t->node;  // old hash part
    Node temp[1];
    if (oldhsize == 0) {  // old hash is `dummynode': copy it to `temp'
        lua_assert(t->node == G(L)->dummynode);
        temp[0] = t->node[0];
        nodes = temp;
        setnilvalue(gkey(G(L)->dummynode));  // restate invariant
        setnilvalue(gval(G(L)->dummynode));
        lua_assert(G(L)->dummynode->next == NULL);
    }
    if (newarray != oldarray) {
        int keep = nasize < oldasize ? nasize : oldasize;
        for (int i = 0; i < keep; i++) setobj(&newarray[i], &oldarray[i]);
        for (int i = keep; i < nasize; i++) setnilvalue(&newarray[i]);
    }
    if (nhsize > 0) {
        for (int i = 0; i < twoto(nhsize); i++) {
            newnode[i].next = NULL;
            setnilvalue(gkey(&newnode[i]));
            setnilvalue(gval(&newnode[i]));
        }
    }
    t->array = newarray;
    t->sizearray = nasize;
    t->node = newnode;
    t->lsizenode = cast(lu_byte, nhsize);
    t->firstfree = gnode(t, twoto(nhsize) - 1);
    // re-insert elements from the vanishing slice of the array part
    for (int i = nasize; i < oldasize; i++) {
        if (!ttisnil(&oldarray[i])) setobjt2t(luaH_setnum(L, t, i + 1), &oldarray[i]);
    }
    // re-insert elements of the old hash part
    for (int i = twoto(oldhsize) - 1; i >= 0; i--) {
        Node* old = nodes + i;
        if (!ttisnil(gval(old))) setobjt2t(luaH_set(L, t, gkey(old)), gval(old));
    }
    if (newarray != oldarray) luaM_freearray(L, oldarray, oldasize, TObject);
    if (oldhsize) luaM_freearray(L, nodes, twoto(oldhsize), Node);
}

static void rehash(lua_State* L, Table* t) {
    int nasize, nhsize;
    numuse(t, &nasize, &nhsize);  // compute new sizes for array and hash parts
    resize(L, t, nasize, luaO_log2(nhsize) + 1);
}

Table* luaH_new(lua_State* L, int narray, int lnhash) {
    Table* t = luaM_new(L, Table);
    const TObject* typemeta = &G(L)->mt[LUA_TTABLE];
    t->metatable = ttistable(typemeta) ? hvalue(typemeta) : NULL;
    t->flags = cast(lu_byte, ~0);
    t->watched = 0;
    t->weakbymeta = 0;
    // an empty table first, so that a failing allocation below leaves nothing half made
    t->array = NULL;
    t->sizearray = 0;
    t->lsizenode = 0;
    t->node = G(L)->dummynode;
    t->firstfree = t->node;
    t->gclist = NULL;
    try {
        setarrayvector(L, t, narray);
        setnodevector(L, t, lnhash);
    } catch (...) {
        luaM_freearray(L, t->array, t->sizearray, TObject);
        luaM_freelem(L, t);
        throw;
    }
    luaC_link(L, valtogco(t), LUA_TTABLE);
    return t;
}

void luaH_free(lua_State* L, Table* t) {
    if (t->lsizenode) luaM_freearray(L, t->node, sizenode(t), Node);
    luaM_freearray(L, t->array, t->sizearray, TObject);
    luaM_freelem(L, t);
}

// Inserts a new key into a hash table; first, check whether key's main
// position is free. If not, check whether colliding node is in its main
// position or not: if it is not, move colliding node to an empty place and
// put new key in its main position; otherwise (colliding node is in its main
// position), new key goes to an empty position.
static TObject* newkey(lua_State* L, Table* t, const TObject* key) {
    TObject* val;
    Node* mp = luaH_mainposition(t, key);
    if (!ttisnil(gval(mp))) {  // main position is not free?
        Node* othern = luaH_mainposition(t, gkey(mp));  // `mp' of colliding node
        Node* n = t->firstfree;  // get a free place
        if (othern != mp) {  // is colliding node out of its main position?
            // yes; move colliding node into free position
            while (othern->next != mp) othern = othern->next;  // find previous
            othern->next = n;  // redo the chain with `n' in place of `mp'
            *n = *mp;  // copy colliding node into free pos. (mp->next also goes)
            mp->next = NULL;  // now `mp' is free
            setnilvalue(gval(mp));
        } else {  // colliding node is in its own main position
            // new node will go into free position
            n->next = mp->next;  // chain new position
            mp->next = n;
            mp = n;
        }
    }
    setobj2t(gkey(mp), key);
    lua_assert(ttisnil(gval(mp)));
    for (;;) {  // correct `firstfree'
        if (ttisnil(gkey(t->firstfree))) return gval(mp);  // OK; table still has a free place
        else if (t->firstfree == t->node) break;  // cannot decrement from here
        else (t->firstfree)--;
    }
    // no more free places; must create one
    setbvalue(gval(mp), 0);  // avoid new key being removed
    try {
        rehash(L, t);  // grow table
    } catch (...) {
        // The table keeps its old parts; the key that could not be added
        // must not stay behind with its placeholder value.
        setnilvalue(gval(mp));
        if (mp == G(L)->dummynode) setnilvalue(gkey(mp));
        throw;
    }
    val = const_cast<TObject*>(luaH_get(t, key));  // get new position
    lua_assert(ttisboolean(val));
    setnilvalue(val);
    return val;
}

// Generic search function.
static const TObject* luaH_getany(Table* t, const TObject* key) {
    if (ttisnil(key)) return luaO_nilobject;
    Node* n = luaH_mainposition(t, key);
    do {  // check whether `key' is somewhere in the chain
        if (luaO_rawequalObj(gkey(n), key)) return gval(n);  // that's it
        n = n->next;
    } while (n);
    return luaO_nilobject;
}

const TObject* luaH_getnumhash(Table* t, int key) {
    lua_Number nk = cast(lua_Number, key);
    Node* n = hashnum(t, nk);
    do {  // check whether `key' is somewhere in the chain
        if (ttisnumber(gkey(n)) && nvalue(gkey(n)) == nk) return gval(n);  // that's it
        n = n->next;
    } while (n);
    return luaO_nilobject;
}

const TObject* luaH_getwstr(Table* t, TString* key) {
    Node* n = hashstr(t, key);
    do {  // check whether `key' is somewhere in the chain
        if (ttiswstring(gkey(n)) && tsvalue(gkey(n)) == key) return gval(n);  // that's it
        n = n->next;
    } while (n);
    return luaO_nilobject;
}

const TObject* luaH_get(Table* t, const TObject* key) {
    switch (ttype(key)) {
        case LUA_TSTRING: return luaH_getstr(t, tsvalue(key));
        case LUA_TWSTRING: return luaH_getwstr(t, tsvalue(key));
        case LUA_TNUMBER: {
            int k;
            if (luai_numisint(nvalue(key), &k)) return luaH_getnum(t, k);  // use specialized version
            return luaH_getany(t, key);
        }
        default: return luaH_getany(t, key);
    }
}

TObject* luaH_set(lua_State* L, Table* t, const TObject* key) {
    const TObject* p = luaH_get(t, key);
    luaH_written(L, t);
    if (p != luaO_nilobject) return const_cast<TObject*>(p);
    if (ttisnil(key)) luaG_runerror(L, "table index is nil");
    else if (ttisnumber(key) && nvalue(key) != nvalue(key)) luaG_runerror(L, "table index is NaN");
    return newkey(L, t, key);
}

TObject* luaH_setnum(lua_State* L, Table* t, int key) {
    const TObject* p = luaH_getnum(t, key);
    if (p != luaO_nilobject) return const_cast<TObject*>(p);
    TObject k;
    setnvalue(&k, cast(lua_Number, key));
    return newkey(L, t, &k);
}

}  // namespace lua
