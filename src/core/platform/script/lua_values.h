#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/math/clamped_integer.h"

#include "core/platform/text/string.h"
#include "lua/lua.h"

// Small conversions between Lua values and engine values, shared by the
// script host, the wrappers and every engine binding.

// The value at `index` as an engine string (`lua_tostring`, embedded NULs
// cut): empty when it is neither a string nor a number.
TString LuaToEngineString(lua_State* state, int index);

// A script's error value as the engine keeps it for a report: whole up to
// kMaxErrorTextBytes (a message with the trace of its calls); of a longer
// one, the first kCutErrorTextBytes, short enough that a log line holding
// them keeps the note of the cut.
constexpr size_t kMaxErrorTextBytes = 16384;
constexpr size_t kCutErrorTextBytes = 2048;

// The error value at `index` as the text of a report: a string or number as
// its text, cut (at a character boundary) with the cut and the length said
// when it is longer than kMaxErrorTextBytes, since a script may raise a text
// of gigabytes, more than an engine string holds; empty for any other value.
TString LuaErrorMessageText(lua_State* state, int index);

// The text of any error value a script raises: a string or number as
// LuaErrorMessageText gives it; a value with a "__tostring" metamethod (an
// error object of the game's own) as that answers it (called protected: a
// metamethod that fails or answers no text counts as none); anything else
// "(error object is a <type> value)". Never empty but for an empty text.
TString LuaErrorValueText(lua_State* state, int index);

// A script's report (an error, a line handed to "_ALERT") as it is named:
// a text that names no place of its own ("<file>:<line>: ...") is put at
// the file and line of the Lua code running nearest the top of the state's
// calls, when there is one.
TString LuaTextAtScriptPlace(lua_State* state, const TString& text);

// Where the first zero byte of the string at `index` lies (counted from
// 0), or kNoZeroByte: a text without one, or a value that is no string (a
// number's text holds none). An engine string ends at its first zero byte,
// so a script's text holding one (binary data, string.pack) reaches the
// engine cut short.
constexpr size_t kNoZeroByte = static_cast<size_t>(-1);
size_t LuaZeroByteOf(lua_State* state, int index);

// Pushes the string's text.
void LuaPushEngineString(lua_State* state, TString text);

// The top value as text (empty when it is not convertible), popped. An empty
// stack gives an empty string and pops nothing.
TString LuaPopString(lua_State* state);

// The value at `index` as an integer, by the language's number rules (a
// number, or a string that reads as one; anything else is 0): truncated
// toward zero and clamped to the type's range (ClampedInteger), so that
// 1e10 or 1/0 from a script never reaches a plain cast. The one reader of
// integer arguments for every binding, the engine's and the framework's.
template <std::integral Int>
Int LuaToInteger(lua_State* state, int index) {
  return ClampedInteger<Int>(lua_tonumber(state, index));
}
inline int32_t LuaToInt(lua_State* state, int index) { return LuaToInteger<int32_t>(state, index); }

// The top value as a number (0 when it is not convertible), popped. An empty
// stack gives 0 and pops nothing.
double LuaPopNumber(lua_State* state);

// The top value as a flag, by its type: nil is false, a boolean is itself, a
// number is true when not zero; each of those is popped. A string is popped,
// logged ("PopBool used on lua string %s") and false. Any other value is
// logged with its type number, left on the stack, and false.
bool LuaPopBool(lua_State* state);

// A pointer held by the value at `index`: null for nil and for values that are
// not userdata, the stored pointer for light and boxed userdata, the data
// block for other full userdata.
void* LuaGetUserdata(lua_State* state, int index);

// The text as a double-quoted Lua string literal that reads back as exactly
// the same bytes, whatever they are: double quotes, backslashes, line ends,
// NULs and other control bytes are escaped (a single quote needs none). The
// one quoter of the engine and the framework: use it for every string built
// into Lua text, whether run or written to a file.
TString LuaQuoteString(const char* bytes, unsigned count);
TString LuaQuoteString(const TString& text);
std::string LuaQuoteString(const std::string& text);
