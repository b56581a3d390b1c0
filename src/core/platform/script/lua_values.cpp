/*
 * Moves values between a Lua stack and engine types, and turns error values and raw bytes into
 * text fit for a log or for Lua source. The error helpers build on each other: LuaErrorValueText
 * leaves strings and numbers to LuaErrorMessageText and asks other values for their own text. The
 * pop helpers read the top slot before removing it, because a Lua string's bytes are only sure to
 * live while the value is on the stack. The quoting overloads all end in the std::string one.
 */
#include "core/platform/script/lua_values.h"

#include <cstdio>
#include <cstring>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "lua/lauxlib.h"

TString LuaToEngineString(lua_State* state, int index) {
  // lua_tostring rewrites a number's slot as a string, so a number at this index changes type in
  // place.
  const char* text = lua_tostring(state, index);
  return text != nullptr ? TString(text) : TString();
}

TString LuaErrorMessageText(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  lua_pushvalue(state, index);  // tostring would turn a number slot into a string
  const char* text = lua_tostring(state, -1);
  const size_t length = lua_strlen(state, -1);
  size_t kept = length;
  if (length > kMaxErrorTextBytes) {
    // text[kept] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut moves back, so a three-byte character starting at 2047 is left out whole and 2047 bytes
    // are kept.
    kept = kCutErrorTextBytes;
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
  }
  // Copied before the pop, since the text may belong only to the pushed copy and could then be
  // collected.
  TString result = TString::FromBytes(text, kept);
  lua_pop(state, 1);
  if (kept < length) result += TString::Format(" [... the text goes on: %zu bytes in all]", length);
  return result;
}

TString LuaErrorValueText(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) return LuaErrorMessageText(state, index);
  // The pushes below would shift a relative index, so it becomes absolute: -1 with five values on
  // the stack becomes 5. Pseudo-indices do not move and are kept.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
  if (lua_checkstack(state, 3) != 0 && luaL_getmetafield(state, index, "__tostring") != 0) {
    // Protected: the script's own function may fail (or wait, or loop until
    // the watchdog stops it) like any other.
    lua_pushvalue(state, index);
    const int status = lua_pcall(state, 1, 1, 0);
    TString text;
    if (status == 0 && lua_type(state, -1) == LUA_TSTRING) text = LuaErrorMessageText(state, -1);
    // With one result asked for, the call leaves one value either way, the answer or the error, so
    // a single pop restores the stack.
    lua_pop(state, 1);
    if (!text.IsEmpty()) return text;
  }
  return TString::Format("(error object is a %s value)", lua_typename(state, type));
}

TString LuaTextAtScriptPlace(lua_State* state, const TString& text) {
  if (ParseLuaError(text).line > 0) return text;
  lua_Debug frame;
  for (int level = 0; lua_getstack(state, level, &frame); ++level) {
    // C functions have no current line (-1), so the walk goes on outward to the nearest Lua
    // function.
    if (lua_getinfo(state, "Sl", &frame) == 0 || frame.currentline <= 0) continue;
    return TString::Format("%s:%d: %s", frame.short_src, frame.currentline, text.CStr());
  }
  return text;
}

size_t LuaZeroByteOf(lua_State* state, int index) {
  // Numbers are turned away before lua_tostring, which would convert their slot.
  if (lua_type(state, index) != LUA_TSTRING) return kNoZeroByte;
  const char* text = lua_tostring(state, index);
  const void* zero = std::memchr(text, '\0', lua_strlen(state, index));
  return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : kNoZeroByte;
}

void LuaPushEngineString(lua_State* state, TString text) {
  lua_pushlstring(state, text.CStr(), text.Length());
}

TString LuaPopString(lua_State* state) {
  if (lua_gettop(state) == 0) return {};
  TString text = LuaToEngineString(state, -1);
  lua_pop(state, 1);
  return text;
}

double LuaPopNumber(lua_State* state) {
  if (lua_gettop(state) == 0) return 0.0;
  const double value = lua_tonumber(state, -1);
  lua_pop(state, 1);
  return value;
}

bool LuaPopBool(lua_State* state) {
  const int type = lua_type(state, -1);
  switch (type) {
    case LUA_TNIL:
      lua_pop(state, 1);
      return false;
    case LUA_TBOOLEAN: {
      const bool value = lua_toboolean(state, -1) != 0;
      lua_pop(state, 1);
      return value;
    }
    case LUA_TNUMBER: {
      const bool value = lua_tonumber(state, -1) != 0.0;
      lua_pop(state, 1);
      return value;
    }
    // The text is not read as a flag: even "true" gives false.
    case LUA_TSTRING:
      Log("PopBool used on lua string %s", lua_tostring(state, -1));
      lua_pop(state, 1);
      return false;
    default:
      Log("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", type);
      return false;
  }
}

void* LuaGetUserdata(lua_State* state, int index) {
  if (lua_isnil(state, index)) return nullptr;
  return lua_touserdata(state, index);
}

TString LuaQuoteString(const char* bytes, unsigned count) {
  const std::string quoted = LuaQuoteString(std::string(bytes, count));
  return TString(quoted.data(), static_cast<int>(quoted.size()));
}

TString LuaQuoteString(const TString& text) { return LuaQuoteString(text.CStr(), text.Length()); }

std::string LuaQuoteString(const std::string& text) {
  // Built in a growing buffer: the text may be long (a saved value holding
  // a long string), and appending to an engine string copies it each time.
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  for (const char byte : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
    // bytes below; as unsigned they are copied unchanged, which keeps UTF-8 text intact.
    const unsigned char c = static_cast<unsigned char>(byte);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // Always three digits, so that a digit after it is not read as
          // part of the escape.
          char escape[8];
          // Byte 1 before the character 2 becomes \0012, read back as those two bytes, while \12
          // would be a line feed.
          std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(c));
          quoted += escape;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  quoted += '"';
  return quoted;
}
