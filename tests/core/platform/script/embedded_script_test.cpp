/*
 * Checks that Lua files embedded in the program match their sources on disk and can be found and
 * run. A table of cases pairs each set of scripts with the source folder of its files, and the
 * first test compares the embedded text with the file read at run time. The other tests use the
 * fixture set alone: its order and look-up by name, then compiling one script straight from the
 * embedded bytes.
 */
#include "core/platform/script/embedded_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/platform/script/script_host_chunks.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"

const EmbeddedScripts& EmbeddingFixtures();

namespace {

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends untranslated, which a byte-for-byte comparison needs.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EmbeddingCase {
  const char* label;
  const EmbeddedScripts& (*scripts)();
  const char* folder;  // below the source tree
  const char* name;
};

const EmbeddingCase kCases[] = {
    {"one output line", EmbeddingFixtures, "tests/core/platform/script", "embedded/sixteen_bytes.lua"},
    {"every byte value", EmbeddingFixtures, "tests/core/platform/script", "embedded/every_byte.lua"},
    {"empty file", EmbeddingFixtures, "tests/core/platform/script", "embedded/empty.lua"},
    {"host DumpTable", ScriptHostChunks, "src/core/platform/script", "chunks/dump_table.lua"},
    {"host GetClosure", ScriptHostChunks, "src/core/platform/script", "chunks/get_closure.lua"},
};

TEST(EmbeddedScriptTest, HoldsEachFileByteForByteFollowedByANul) {
  for (const EmbeddingCase& c : kCases) {
    const EmbeddedScript* script = c.scripts().Find(c.name);
    ASSERT_NE(script, nullptr) << c.label;
    const std::string file = ReadFile(std::string(ENGINE_SOURCE_DIR) + "/" + c.folder + "/" + c.name);
    EXPECT_EQ(script->text, file) << c.label;
    // The size does not count the closing NUL, so it sits at index size(); for the empty file that
    // is index 0.
    EXPECT_EQ(script->text.data()[script->text.size()], '\0') << c.label;
  }
}

TEST(EmbeddedScriptTest, ListsTheFilesInTheirOrderAndFindsNoOther) {
  const auto all = EmbeddingFixtures().All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, "embedded/sixteen_bytes.lua");
  EXPECT_EQ(all[2].name, "embedded/empty.lua");
  // A name must match with its folder: the bare file name finds nothing though
  // "embedded/sixteen_bytes.lua" is listed, and a name from the host's set is not found here.
  EXPECT_EQ(EmbeddingFixtures().Find("sixteen_bytes.lua"), nullptr);
  EXPECT_EQ(EmbeddingFixtures().Find("chunks/dump_table.lua"), nullptr);
}

TEST(EmbeddedScriptTest, CompilesAndRunsWhenLoaded) {
  lua_State* L = lua_open();
  const EmbeddedScript* script = EmbeddingFixtures().Find("embedded/sixteen_bytes.lua");
  ASSERT_NE(script, nullptr);
  ASSERT_EQ(luaL_loadbuffer(L, script->text.data(), script->text.size(), "sixteen"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
  EXPECT_STREQ(lua_tostring(L, -1), "0123456");
  lua_close(L);
}

}  // namespace
