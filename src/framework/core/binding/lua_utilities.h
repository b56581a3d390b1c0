#pragma once

#include <functional>
#include <vector>

#include "core/platform/text/string.h"
#include "lua/lua.h"

// Shared services of the framework's Lua layer. Every call from the framework
// into Lua goes through LuaPCall, so no script error escapes into C++; when
// the setting "vlua_traceback" is on, error texts carry a stack trace.

// "stack trace:\n" and one tab-led line per call level from `level` upward.
TString LuaTraceback(lua_State* L, int level);
// The error value at `index` as LuaErrorText gives it, followed by the
// stack trace of `L` from level 0.
TString LuaErrorWithTraceback(lua_State* L, int index);

// The text of the error value at `index` (LuaErrorValueText: a value that
// is no text by its "__tostring", or named by its type), after the file and
// line of the script code that ran where it was raised without a place
// (lua_errorplace: a call nested too deeply from C, a yield across a C
// call, a table given to `error`), as the language places the errors of
// Lua code.
TString LuaErrorText(lua_State* L, int index);

// Error handler of the engine's protected calls: makes the error value a
// text (LuaErrorText), placed where the language raised it without a place,
// and appends the stack trace when "vlua_traceback" is on. Always one
// result.
int LuaTracebackHandler(lua_State* L);
// Error handler of a script's own "pcall": a text error as
// LuaTracebackHandler makes it (placed, with the trace when it is on); any
// other error value (a table) is left as the script raised it, for the
// script to read.
int LuaScriptPCallHandler(lua_State* L);

// Calls the function below `nargs` arguments with the trace handler; on
// failure with `logError` the error is written to the log, the first at its
// file and line also named on standard error, and the same error repeated
// within a second counted (ScriptErrorLog).
// Answers the status; on failure the error text stays on top for the
// caller.
int LuaPCall(lua_State* L, int nargs, int nresults, bool logError);

// A protected call's error text (LuaPCall's) with `words` after its
// message, before the stack trace the handler may have added: what the
// error ended, said in the error's own line.
TString LuaErrorWithConsequence(const TString& error, const TString& words);

// Loads a script file through the file layer as a function on top of the
// stack, named `chunkName` in Lua's messages (the path when empty). Answers
// the load's status, its error text on top instead of the function; or
// LUA_ERRFILE, with nothing pushed, when the file cannot be opened (errno
// then says why) or is larger than kMaxScriptFileBytes (named once; errno
// EFBIG).
int LuaLoadScriptFile(lua_State* L, const TString& path, const TString& chunkName = TString());
// Loads and runs a script file through the file layer. A file that cannot
// be opened is logged as "Runscript Error: %s", and the system's error
// number of the failure is given to `openErrorOut` (when given; 0 when the
// file opened). A script that does not load or fails is reported once
// (ReportLuaError) when `errorOut` is null; else the error is given to
// `errorOut` for the caller to report. Either way it is logged as
// "Runscript Error: %s".
bool LuaRunScriptFile(lua_State* L, const TString& path, TString* errorOut = nullptr,
                      int* openErrorOut = nullptr);
// Loads and runs text (the text is also the chunk name).
bool LuaRunBuffer(lua_State* L, const char* text, size_t length, TString* errorOut = nullptr);
bool LuaRunString(lua_State* L, const TString& text, TString* errorOut = nullptr);
// Loads and runs the engine's own Lua (a library it carries, a text it
// writes) as LuaRunString does, in the engine's view of the globals
// (LuaLoadEngineChunk): what it defines goes past a guard the game set on
// them. `chunkName` names it in messages; empty, the text itself does.
bool LuaRunEngineText(lua_State* L, const TString& text, const TString& chunkName = TString());

// Calls, unprotected from the caller's view (errors are dropped), every
// function at a number key of the table on top, and does the same for a
// table under "parent". The table stays on top.
int LuaRunTableFunctions(lua_State* L);
// The same, telling `onFailure` the error text of each function that fails
// (the others still run).
void LuaRunTableFunctions(lua_State* L, const std::function<void(const TString& error)>& onFailure);

// The top value, popped: a number (or numeric text) truncated toward zero,
// else `defaultValue` (also for a number beyond the 32-bit range). A null
// state or an empty stack answers the default and pops nothing.
int LuaPopInt(lua_State* L, int defaultValue);
// The top value, popped: a number (or numeric text) as a float, else
// `defaultValue`; a null state or an empty stack answers the default.
float LuaPopFloat(lua_State* L, float defaultValue);
// The top value, popped: a boolean's value, else `defaultValue` (also for
// an empty stack).
bool LuaPopBool(lua_State* L, bool defaultValue);
// The text of the value at `index`: strings and numbers, "" otherwise.
TString LuaToText(lua_State* L, int index);

// With a key on top: replaces it by t[key] of the table at stack index
// `table`, read as Lua code reads it (through "__index"). A metamethod that
// fails reads as nil, instead of raising, and is written to the log once for
// each different fault.
void LuaProtectedGet(lua_State* L, int table);
// With a key and a value on top: stores t[key] = value into the table at
// stack index `table` as Lua code does (through "__newindex") and pops both.
// False, with nothing stored, when a metamethod fails (logged as a read's
// failure is) or the key cannot index a table (nil, NaN).
bool LuaProtectedSet(lua_State* L, int table);

// Queues a Lua statement in the main state's command queue ("gCommandQueue"),
// which the scene manager's command loop runs on a later tick.
void QueueLuaCommand(class IMainSceneManager& sceneManager, const TString& statement);

// Every occurrence of `from` replaced by `to`, left to right; an empty
// `from` leaves the text as it is.
TString ReplaceAll(const TString& text, const TString& from, const TString& to);

// Removes leading and trailing blanks (the space character only).
TString TrimSpaces(const TString& text);
// Splits at every occurrence of `delimiter`, keeping empty pieces; an empty
// delimiter gives an empty list.
std::vector<TString> SplitString(const TString& text, const TString& delimiter);
std::vector<TString> SplitStringAtChar(const TString& text, char delimiter);
