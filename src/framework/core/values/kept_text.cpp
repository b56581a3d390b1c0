#include "framework/core/values/kept_text.h"

#include <string_view>

#include "core/platform/log/content_error.h"

namespace {

// The thread of the script whose call is being made (KeptTextCaller).
lua_State* gCaller = nullptr;

// The nearest Lua code of `L`'s running calls that runs from a script file:
// the engine's own chunks in between (a declarator's closure) are passed
// over. Without one, the nearest Lua code with a line. False when `L` runs
// no Lua code with a line.
bool ScriptPlace(lua_State* L, TString& file, int& line) {
  line = 0;
  lua_Debug frame;
  for (int level = 0; lua_getstack(L, level, &frame); ++level) {
    if (lua_getinfo(L, "Sl", &frame) == 0 || frame.currentline <= 0) continue;
    const TString chunk = ScriptFileOfChunk(frame.short_src);
    // A chunk run from a file: "@<path>", or its path as the chunk's name
    // (which ScriptFileOfChunk takes out of the brackets).
    const bool fromFile =
        frame.source[0] == '@' || std::string_view(chunk.CStr()) != frame.short_src;
    if (fromFile || line == 0) {
      file = chunk;
      line = frame.currentline;
    }
    if (fromFile) break;
  }
  return line > 0;
}

}  // namespace

KeptTextCaller::KeptTextCaller(lua_State* caller) : mPrevious(gCaller) { gCaller = caller; }

KeptTextCaller::~KeptTextCaller() { gCaller = mPrevious; }

void SayKeptTextRefused(lua_State* L, int index, size_t zeroAt, const char* call,
                        const KeptTextRefusal& words) {
  TString file;
  int line = 0;
  if (!ScriptPlace(L, file, line) && gCaller != nullptr && gCaller != L)
    ScriptPlace(gCaller, file, line);
  SayKeptTextRefusedAt(file, line, L, index, zeroAt, call, words);
}

void SayKeptTextRefusedAt(const TString& file, int line, lua_State* L, int index, size_t zeroAt,
                          const char* call, const KeptTextRefusal& words) {
  const TString reason = TString::Format(
      "%s: %s is refused: its byte %zu of %zu is a zero byte, where the engine's texts end, so "
      "it could not be kept whole; %s",
      call, words.what.CStr(), zeroAt + 1, lua_strlen(L, index), words.kept.CStr());
  ReportContentError(ContentError{file, line, 0, reason});
}
