#pragma once

#include <cstddef>

#include "core/platform/script/lua_values.h"
#include "core/platform/text/string.h"
#include "lua/lua.h"

// A text a script hands over to be kept (a value's text or name, a player's
// name, the language) is kept whole or not at all. An engine text ends at
// its first zero byte, so a text holding one (binary data, string.pack)
// would be kept cut short, in the run and in the saved preferences, without
// a word: the call refuses it and what was kept stays as it was. The
// refusal is said once, at the line of the script that made the call:
//   <call>: <what> is refused: its byte <n> of <length> is a zero byte,
//   where the engine's texts end, so it could not be kept whole; <kept>
// (<n> counted from 1, as string.byte counts).

// What a refusal says beside the byte's place: what was refused ("the text
// for \"save.slot\"") and what stays ("\"save.slot\" keeps the text it
// held").
struct KeptTextRefusal {
  TString what;
  TString kept;
};

// While it lives, a refusal whose state runs no Lua code of its own (a
// declaration table, held on the world's main state, read while a script's
// thread declares) is placed at the Lua code of `caller`, the thread of the
// script that made the call.
class KeptTextCaller {
 public:
  explicit KeptTextCaller(lua_State* caller);
  ~KeptTextCaller();
  KeptTextCaller(const KeptTextCaller&) = delete;
  KeptTextCaller& operator=(const KeptTextCaller&) = delete;

 private:
  lua_State* mPrevious;
};

// Says the refusal of the text at `index` of `L`, whose first zero byte is
// at `zeroAt` (from 0), at the place of `L`'s nearest Lua code that runs
// from a script file (else its nearest Lua code; else the caller's, see
// KeptTextCaller): named once for the fault.
void SayKeptTextRefused(lua_State* L, int index, size_t zeroAt, const char* call,
                        const KeptTextRefusal& words);
// The same at a place of the caller's choosing (an empty file: no place).
void SayKeptTextRefusedAt(const TString& file, int line, lua_State* L, int index, size_t zeroAt,
                          const char* call, const KeptTextRefusal& words);

// Whether the text at `index` may be kept: true unless it is a string
// holding a zero byte, whose refusal is then said (`words` is asked only
// then, so that a call that keeps its text builds no words).
template <typename Words>
bool AcceptKeptText(lua_State* L, int index, const char* call, Words&& words) {
  const size_t zeroAt = LuaZeroByteOf(L, index);
  if (zeroAt == kNoZeroByte) return true;
  SayKeptTextRefused(L, index, zeroAt, call, words());
  return false;
}
