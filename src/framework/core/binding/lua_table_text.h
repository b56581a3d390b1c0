#pragma once

#include <cstddef>
#include <string>

#include "core/platform/script/lua_values.h"

#include "core/platform/text/string.h"

struct lua_State;

// Lua tables as Lua source text and back.
//
// The writer follows the table's bookkeeping sub-table "__vlua_metrics":
// "__vlua_prec" (decimals), "__vlua_func" (write as the argument of a
// function of that name), "__vlua_stdcall" (write as a call in parentheses),
// "__vlua_lstr" (long-string form), "__vlua_name" (name when none is given),
// "__vlua_exclude" with "__vlua_inverse" (string keys left out or kept).
//
// Every string the writer embeds as a literal is escaped, so the text reads
// back as the same string and, run as Lua, never runs code carried inside a
// string. String keys that are not plain names are written ["key"]=. A table
// that contains itself is written once; the repeated reference is left out.
// Tables are written however deep they nest, and read back however deep.
//
// A table held at several places is written whole at each, so the text of
// one held twice at every level doubles with each level: the writer gives
// up on a text longer than its bound rather than hold the game writing it.

// Whether `key` can stand as a name in Lua text (a letter or "_", then
// letters, digits and "_"), and is no word the language keeps for itself
// ("end", "continue", ...): a key that is not must be written ["key"]=.
bool IsLuaName(const std::string& key);

// The bound of LuaValueToText: far above the text of any table a game keeps.
inline constexpr size_t kMaxTableTextBytes = size_t{16} << 20;

// The table on top of L (left there) as text; empty when the top is no table
// and, said in the log, when the text would be longer than
// kMaxTableTextBytes.
TString LuaValueToText(lua_State* L, const TString& name, bool pretty, bool noFilter, int depth,
                       int precision);
// The same with the bound given: false, with `text` empty, when the text
// would be longer than `maxBytes` bytes (the writer stops there); true
// otherwise, with `text` empty when the top is no table.
bool LuaValueToBoundedText(lua_State* L, const TString& name, bool pretty, bool noFilter,
                           int depth, int precision, size_t maxBytes, TString* text);
// The stored form of the table on top of L (left there): the compact text
// in which a saved table is kept, which LuaTextToTable reads back as the
// table it was. Where the shown form above writes no number key (its
// reader numbers the values by their place) and writes numbers to their
// precision, the stored form keeps every key and every number: a number key
// outside the sequence from 1 is written with its key ("[5]=1"), as is a
// true or false key, and a number with the digits that read back as the
// same number (a whole number as its digits, any other with an exponent:
// "5e-03"). Strings are quoted literals, as always; the bookkeeping's
// exclude list applies, its precision, function, call and long-string forms
// do not. A string "true" or "false" carries an escape ("\116rue"), so
// that it reads back as the string, not the boolean. A pair that no text
// keeps (a function, a thread or an engine object as its value; a table, a
// function or an object as its key; a table inside itself) is left out, so
// that the table it is read back into keeps what it holds there;
// `leftOut` (when given) counts them and describes the first. False, with
// `text` empty, when the text would be longer than `maxBytes`; true
// otherwise, with `text` empty when the top is no table.
struct StoredTextLeftOut {
  size_t count = 0;
  std::string first;  // its key and what it is: "\"describe\", a function"
};
bool LuaValueToStoredText(lua_State* L, size_t maxBytes, TString* text,
                          StoredTextLeftOut* leftOut = nullptr);
// The value on top of L, with its key below it, as "key=value" (or the value
// alone for a number key, which `keyIsNumber` then reports).
TString LuaValueToDisplayText(lua_State* L, int precision, bool longStrings,
                              bool* keyIsNumber = nullptr);
// Reads the compact text form into a new table pushed onto L; false, with the
// stack as it was, for text that is not a complete table. Runs no Lua. Both
// forms read: a value without its key takes the next place of its table's
// sequence from 1; a fraction without an exponent (as the shown form, and
// every save before the stored form, wrote it) reads at single precision,
// every other number whole; "true" and "false", bare or quoted, are the
// booleans, except a quoted one holding an escape, which is the string.
bool LuaTextToTable(lua_State* L, const TString& text);
bool LuaTextToTable(lua_State* L, const char* text, size_t length);
// LuaQuoteString (the text as a quoted Lua string literal that reads back
// as exactly the text) comes from the engine's script host.
