// luachunk: compiles one Lua source file with the engine's own compiler and
// writes the precompiled chunk (the format lua_dump writes and lua_load
// reads back). The build runs it to carry scripts in the programs already
// compiled.
//
//   luachunk source.lua chunkname output
//
// The chunk name is what error messages and tracebacks name the script by.
// A source that does not compile prints the compiler's message to standard
// error and exits 1; nothing is written then.
#include <cstdio>
#include <string>

#include "tool_command_line.h"
#include "tool_input.h"
#include "tool_output.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"

namespace {

int AppendToChunk(lua_State*, const void* bytes, size_t size, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
  return 1;
}

}  // namespace

const tool_command_line::ToolDescription kTool{"luachunk", "<source.lua> <chunkname> <output>",
    "Compiles a Lua source file into a precompiled chunk.\n", 3, 3};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  std::string source;
  if (!tool_input::ReadWhole(argv[1], source)) return 1;

  lua_State* L = lua_open();
  if (L == nullptr) {
    std::fprintf(stderr, "luachunk: not enough memory to open a Lua state\n");
    return 1;
  }
  std::string chunk;
  bool compiled = luaL_loadbuffer(L, source.data(), source.size(), argv[2]) == 0;
  if (!compiled) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "luachunk: %s\n",
                 message != nullptr ? message : "the source does not compile");
  } else if (lua_dump(L, AppendToChunk, &chunk) == 0) {
    std::fprintf(stderr, "luachunk: %s cannot be dumped\n", argv[1]);
    compiled = false;
  }
  lua_close(L);
  if (!compiled) return 1;

  return tool_output::WriteWhole(argv[3], chunk) ? 0 : 1;
}
