#include "framework/core/binding/lua_utilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/files/file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/log/script_error_log.h"
#include "core/platform/script/lua_file_layer.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/framework_platform.h"
#include "lua/lauxlib.h"
#include "lua/luaerrorplace.h"

TString LuaTraceback(lua_State* L, int level) {
  // Gathered in a buffer that grows by doubling: a trace of thousands of
  // levels (an error caught deep in a recursion) costs its length.
  std::string text = "stack trace:\n";
  lua_Debug frame;
  for (int at = level; lua_getstack(L, at, &frame); ++at) {
    lua_getinfo(L, "Sn", &frame);
    const std::string_view kind = frame.what ? frame.what : "";
    if (kind == "tail") continue;
    if (kind == "C") {
      if (frame.name) text += TString::Format("\t('C') in function '%s'\n", frame.name).CStr();
    } else {
      text += TString::Format("\t('%s') %s:%i: in function '%s'\n", frame.what, frame.short_src,
                              frame.linedefined, frame.name ? frame.name : "?")
                  .CStr();
    }
    if (kind == "main") break;
  }
  return TString::FromBytes(text.data(), text.size());
}

TString LuaErrorText(lua_State* L, int index) {
  int line = 0;
  // Read before the value's own "__tostring" runs, which may raise errors
  // of its own.
  const char* source = lua_errorplace(L, index, &line);
  const TString place = source ? TString::Format("%s:%d: ", source, line) : TString();
  const TString text = LuaErrorValueText(L, index);
  // An error object's own text may name its place already.
  if (place.IsEmpty() || ParseLuaError(text).line > 0) return text;
  return place + text;
}

TString LuaErrorWithTraceback(lua_State* L, int index) {
  return TString::Format("%s\n%s", LuaErrorText(L, index).CStr(), LuaTraceback(L, 0).CStr());
}

namespace {

bool IsErrorText(lua_State* L, int index) {
  const int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Replaces the error value on top by its text, placed and with the stack
// trace when "vlua_traceback" is on; a text the language placed itself,
// with the trace off, is left as raised.
void MakeErrorReport(lua_State* L) {
  const bool trace = TSettingsStore::Global().IsEnabled("vlua_traceback");
  if (!trace && IsErrorText(L, -1) && lua_errorplace(L, -1, nullptr) == nullptr) return;
  const TString text = trace ? LuaErrorWithTraceback(L, -1) : LuaErrorText(L, -1);
  lua_pop(L, 1);
  lua_pushlstring(L, text.CStr(), text.Length());
}

}  // namespace

int LuaTracebackHandler(lua_State* L) {
  MakeErrorReport(L);
  return 1;
}

int LuaScriptPCallHandler(lua_State* L) {
  // An error object that is no text (a table the script raised to catch
  // it) reaches the script's own pcall as it was raised.
  if (IsErrorText(L, -1)) MakeErrorReport(L);
  return 1;
}

int LuaPCall(lua_State* L, int nargs, int nresults, bool logError) {
  const int handler = lua_gettop(L) - nargs;
  lua_pushcfunction(L, LuaTracebackHandler);
  lua_insert(L, handler);
  const int status = lua_pcall(L, nargs, nresults, handler);
  lua_remove(L, handler);
  ScriptErrorLog& errors = ScriptErrorLog::Global();
  if (status != 0 && logError) {
    const TString error = LuaErrorText(L, -1);
    errors.Add(error.IsEmpty() ? TString("(error object is an empty text)") : error);
  } else {
    // Counts of repeated errors are written once their second is over.
    errors.Flush();
  }
  return status;
}

TString LuaErrorWithConsequence(const TString& error, const TString& words) {
  const std::string_view text(error.CStr(), error.Length());
  const size_t trace = std::min(text.find("\nstack trace:"), text.size());
  return TString::FromBytes(text.data(), trace) + " " + words +
         TString::FromBytes(text.data() + trace, text.size() - trace);
}

namespace {

// Runs the chunk that was just loaded (status of the load given). A chunk
// that does not load or fails is reported here once, with its file and
// line (ReportLuaError), unless the caller takes the error to report it
// itself. Either way the log gets the "Runscript Error: %s" line.
bool RunLoadedChunk(lua_State* L, int loadStatus, TString* errorOut) {
  const bool reportHere = errorOut == nullptr;
  int status = loadStatus;
  if (status == 0) {
    status = LuaPCall(L, 0, 0, reportHere);
  } else if (reportHere) {
    ReportLuaError(LuaErrorMessageText(L, -1));
  }
  if (status == 0) return true;
  const TString error = LuaErrorMessageText(L, -1);
  if (errorOut) *errorOut = error;
  Log("Runscript Error: %s", error.CStr());
  lua_pop(L, 1);
  return false;
}

}  // namespace

int LuaLoadScriptFile(lua_State* L, const TString& path, const TString& chunkName) {
  TFile file;
  if (!file.Open(path, kFileReadBinary)) return LUA_ERRFILE;
  if (!AcceptScriptFileSize(path, file.GetSize())) {
    errno = EFBIG;
    return LUA_ERRFILE;
  }
  std::vector<char> bytes(static_cast<size_t>(std::max(file.GetSize(), 0)));
  const int read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<int>(bytes.size()));
  // A script that reads short (its pack cut while the game runs) is not
  // run cut: it fails as a file that cannot be read.
  if (file.ReadFailed() || read < static_cast<int>(bytes.size())) {
    errno = EIO;
    return LUA_ERRFILE;
  }
  file.Close();
  const TString& name = chunkName.IsEmpty() ? path : chunkName;
  return luaL_loadbuffer(L, bytes.data(), static_cast<size_t>(std::max(read, 0)), name.CStr());
}

bool LuaRunScriptFile(lua_State* L, const TString& path, TString* errorOut, int* openErrorOut) {
  if (openErrorOut) *openErrorOut = 0;
  if (!L) return false;
  errno = 0;
  const int status = LuaLoadScriptFile(L, path);
  if (status == LUA_ERRFILE) {
    if (openErrorOut) *openErrorOut = errno != 0 ? errno : ENOENT;
    const TString error = TString::Format("Failed to open script file: %s", path.CStr());
    Log("Runscript Error: %s", error.CStr());
    if (errorOut) *errorOut = error;
    return false;
  }
  return RunLoadedChunk(L, status, errorOut);
}

bool LuaRunBuffer(lua_State* L, const char* text, size_t length, TString* errorOut) {
  if (!L) return false;
  const TString name = TString::FromBytes(text, length);
  int status = luaL_loadbuffer(L, text, length, name.CStr());
  if (status == 0) status = LuaPCall(L, 0, 0, true);
  if (status == 0) return true;
  if (errorOut) *errorOut = LuaErrorMessageText(L, -1);
  lua_pop(L, 1);
  return false;
}

bool LuaRunString(lua_State* L, const TString& text, TString* errorOut) {
  return LuaRunBuffer(L, text.CStr(), text.Length(), errorOut);
}

bool LuaRunEngineText(lua_State* L, const TString& text, const TString& chunkName) {
  if (!L) return false;
  const TString& name = chunkName.IsEmpty() ? text : chunkName;
  const int status = LuaLoadEngineChunk(L, {text.CStr(), text.Length()}, name.CStr());
  if (status != 0) {
    Log("Runscript Error: %s", LuaErrorMessageText(L, -1).CStr());
  } else if (LuaPCall(L, 0, 0, true) == 0) {
    return true;
  }
  lua_pop(L, 1);
  return false;
}

namespace {

// Walks one description table; `depth` bounds "parent" chains that loop.
void RunTableFunctions(lua_State* L, int depth,
                       const std::function<void(const TString& error)>* onFailure) {
  if (!lua_istable(L, -1) || depth > 64) return;
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table)) {
    if (lua_type(L, -2) == LUA_TNUMBER && lua_isfunction(L, -1)) {
      lua_pushvalue(L, -1);
      if (LuaPCall(L, 0, 0, false) != 0) {
        if (onFailure != nullptr) (*onFailure)(LuaErrorMessageText(L, -1));
        lua_pop(L, 1);
      }
    } else if (lua_type(L, -2) == LUA_TSTRING && TString(lua_tostring(L, -2)) == "parent" &&
               lua_istable(L, -1)) {
      lua_pushvalue(L, -1);
      RunTableFunctions(L, depth + 1, onFailure);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

}  // namespace

int LuaRunTableFunctions(lua_State* L) {
  RunTableFunctions(L, 0, nullptr);
  return 0;
}

void LuaRunTableFunctions(lua_State* L, const std::function<void(const TString& error)>& onFailure) {
  RunTableFunctions(L, 0, onFailure ? &onFailure : nullptr);
}

int LuaPopInt(lua_State* L, int defaultValue) {
  if (!L || lua_gettop(L) == 0) return defaultValue;
  int value = defaultValue;
  if (lua_isnumber(L, -1)) {
    const double number = lua_tonumber(L, -1);
    if (std::isfinite(number) && number > -2147483649.0 && number < 2147483648.0)
      value = static_cast<int>(number);
  }
  lua_pop(L, 1);
  return value;
}

float LuaPopFloat(lua_State* L, float defaultValue) {
  if (!L || lua_gettop(L) == 0) return defaultValue;
  const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : defaultValue;
  lua_pop(L, 1);
  return value;
}

bool LuaPopBool(lua_State* L, bool defaultValue) {
  if (!L || lua_gettop(L) == 0) return defaultValue;
  const bool value = lua_isboolean(L, -1) ? lua_toboolean(L, -1) != 0 : defaultValue;
  lua_pop(L, 1);
  return value;
}

TString LuaToText(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString("");
  size_t length = 0;
  lua_pushvalue(L, index);  // tostring would turn a number slot into a string
  const char* text = lua_tostring(L, -1);
  length = lua_strlen(L, -1);
  TString result = TString::FromBytes(text, length);
  lua_pop(L, 1);
  return result;
}

void QueueLuaCommand(IMainSceneManager& sceneManager, const TString& statement) {
  sceneManager.QueueCommand(statement);
}

TString ReplaceAll(const TString& text, const TString& from, const TString& to) {
  if (from.IsEmpty()) return text;
  TString result;
  unsigned start = 0;
  for (int at = text.Find(from, 0, start); at >= 0; at = text.Find(from, 0, start)) {
    result += text.Substr(start, static_cast<unsigned>(at) - start);
    result += to;
    start = static_cast<unsigned>(at) + from.Length();
  }
  result += text.Substr(start);
  return result;
}

TString TrimSpaces(const TString& text) {
  unsigned start = 0;
  unsigned end = text.Length();
  while (start < end && text.CharAt(start) == ' ') ++start;
  while (end > start && text.CharAt(end - 1) == ' ') --end;
  return text.Substr(start, end - start);
}

std::vector<TString> SplitString(const TString& text, const TString& delimiter) {
  std::vector<TString> pieces;
  if (delimiter.IsEmpty()) return pieces;
  TString rest = text;
  for (int at = rest.Find(delimiter); at >= 0; at = rest.Find(delimiter)) {
    pieces.push_back(rest.Substr(0, static_cast<unsigned>(at)));
    rest = rest.Substr(static_cast<unsigned>(at) + delimiter.Length());
  }
  pieces.push_back(rest);
  return pieces;
}

std::vector<TString> SplitStringAtChar(const TString& text, char delimiter) {
  return SplitString(text, TString::Format("%c", delimiter));
}

namespace {

int ProtectedGetThunk(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

int ProtectedSetThunk(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

int AbsoluteIndex(lua_State* L, int index) {
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// The key at `index` as a failure names it: a text or a number, cut short;
// empty for any other key.
TString KeyText(lua_State* L, int index) {
  constexpr size_t kMostBytes = 64;
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  lua_pushvalue(L, index);  // tostring would turn a number slot into a text
  const std::string_view text(lua_tostring(L, -1), lua_strlen(L, -1));
  TString key = TString::FromBytes(text.data(), std::min(text.size(), kMostBytes));
  lua_pop(L, 1);
  return key;
}

// Writes the error on top, raised by a metamethod as a protected read or
// write (`access`: "read", "write") of the key at `key` of the table at `table` went
// through it, to the log: once for each different fault (its place, its
// words and the key, numbers aside), as every fault is told apart, so that
// a table whose metamethod fails at each access (a hook's dotted name read
// on every event, a description read at each declaration) writes a line,
// not one per access. An error that names no place is placed where the
// metamethod is defined, when it is a Lua function.
void LogAccessFault(lua_State* L, int table, const char* access, int key) {
  const TString keyText = KeyText(L, key);
  const TString message = LuaErrorMessageText(L, -1);
  ContentError fault =
      ParseLuaError(message.IsEmpty() ? TString("(error object is not a string)") : message);
  if (fault.file.IsEmpty() && lua_getmetatable(L, table)) {
    lua_pushstring(L, std::string_view(access) == "read" ? "__index" : "__newindex");
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
      lua_Debug where;
      // Takes the function off the stack.
      if (lua_getinfo(L, ">S", &where) != 0) {
        fault.file = ScriptFileOfChunk(where.short_src);
        fault.line = where.linedefined;
      }
      lua_pop(L, 1);
    } else {
      lua_pop(L, 2);
    }
  }
  fault.reason =
      (keyText.IsEmpty()
           ? TString::Format("Lua table %s failed: ", access)
           : TString::Format("Lua table %s failed for the key \"%s\": ", access, keyText.CStr())) +
      fault.reason;
  ReportContentError(fault, ContentErrorOutput::kLogOnly);
}

}  // namespace

void LuaProtectedGet(lua_State* L, int table) {
  table = AbsoluteIndex(L, table);
  // Without a metatable a read is the raw read and cannot fail.
  if (!lua_getmetatable(L, table)) {
    lua_rawget(L, table);
    return;
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, ProtectedGetThunk);
  lua_insert(L, -2);
  lua_pushvalue(L, table);
  lua_insert(L, -2);
  // The key's copy below the call names a failure.
  lua_pushvalue(L, -1);
  lua_insert(L, -4);
  if (lua_pcall(L, 2, 1, 0) != 0) {
    LogAccessFault(L, table, "read", -2);
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  lua_remove(L, -2);
}

bool LuaProtectedSet(lua_State* L, int table) {
  table = AbsoluteIndex(L, table);
  const int keyType = lua_type(L, -2);
  if (keyType == LUA_TNIL || (keyType == LUA_TNUMBER && std::isnan(lua_tonumber(L, -2)))) {
    lua_pop(L, 2);
    return false;
  }
  if (!lua_getmetatable(L, table)) {
    lua_rawset(L, table);
    return true;
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, ProtectedSetThunk);
  lua_insert(L, -3);
  lua_pushvalue(L, table);
  lua_insert(L, -3);
  lua_pushvalue(L, -2);
  lua_insert(L, -5);
  if (lua_pcall(L, 3, 0, 0) != 0) {
    LogAccessFault(L, table, "write", -2);
    lua_pop(L, 2);
    return false;
  }
  lua_pop(L, 1);
  return true;
}
