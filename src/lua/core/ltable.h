// Tables: an array part for integer keys and a chained scatter hash part.
#ifndef LUA_CORE_LTABLE_H
#define LUA_CORE_LTABLE_H

#include "lua/core/lobject.h"

namespace lua {

#define gnode(t, i) (&(t)->node[i])
#define gkey(n) (&(n)->i_key)
#define gval(n) (&(n)->i_val)

// Lookup of an integer key outside the array part.
const TObject* luaH_getnumhash(Table* t, int key);

// Value of integer key `key', or luaO_nilobject.
inline const TObject* luaH_getnum(Table* t, int key) {
    if (cast(unsigned int, key) - 1u < cast(unsigned int, t->sizearray)) return &t->array[key - 1];
    return luaH_getnumhash(t, key);
}

// Value of the byte-string key `key', or luaO_nilobject.
inline const TObject* luaH_getstr(Table* t, TString* key) {
    Node* n = gnode(t, lmod(key->tsv.hash, sizenode(t)));
    do {  // check whether `key' is somewhere in the chain
        if (ttisstring(gkey(n)) && gcvalue(gkey(n)) == reinterpret_cast<GCObject*>(key)) return gval(n);
        n = n->next;
    } while (n);
    return luaO_nilobject;
}

// Value of the wide-string key `key', or luaO_nilobject.
const TObject* luaH_getwstr(Table* t, TString* key);
TObject* luaH_setnum(lua_State* L, Table* t, int key);
const TObject* luaH_get(Table* t, const TObject* key);
TObject* luaH_set(lua_State* L, Table* t, const TObject* key);
Table* luaH_new(lua_State* L, int narray, int lnhash);
void luaH_free(lua_State* L, Table* t);
int luaH_next(lua_State* L, Table* t, StkId key);

// The node where a key belongs.
Node* luaH_mainposition(const Table* t, const TObject* key);

}  // namespace lua

#endif
