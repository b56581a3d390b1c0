#include "core/platform/files/data_folders.h"
#include "core/platform/script/script_code.h"

#include "core/platform/log/content_error.h"
#include "core/platform/script/lua_file_layer.h"

#include <filesystem>
#include <memory>
#include <string>

#include "lua/lauxlib.h"
#include "pack_writer.h"
#include "script_fixture.h"

namespace {

class ScriptCodeTest : public ScriptTest {
 protected:
  // Runs the chunk in the script's state; answers the status.
  static int RunChunk(TScript& script, const TScriptCode& code, int results = 0) {
    lua_State* L = script.GetState();
    const int status = luaL_loadbuffer(L, code.GetChunk(), code.GetSize(), "chunk");
    if (status != 0) return status;
    return script.RunFunction(0, results);
  }

  // The fixture scripts as an "assets" folder, or in a pack inside it.
  void InstallFixtures(bool inPack) {
    if (inPack) {
      packmaker::PackWriter pack;
      ASSERT_TRUE(pack.AddFolder(ENGINE_SOURCE_DIR "/tests/core/platform/script/data"));
      std::filesystem::create_directories(Path("assets"));
      ASSERT_TRUE(pack.Write(Path("assets/scripts.lvp")));
    } else {
      std::filesystem::copy(ENGINE_SOURCE_DIR "/tests/core/platform/script/data", Path("assets"),
                            std::filesystem::copy_options::recursive);
    }
    BuildAssetIndex();
  }
};

TEST_F(ScriptCodeTest, ScriptFilesRunFromTheAssetsFolderAndFromAPack) {
  for (const bool inPack : {false, true}) {
    SCOPED_TRACE(inPack ? "pack" : "assets folder");
    ClearAssetIndex();
    std::filesystem::remove_all(Path("assets"));
    InstallFixtures(inPack);
    if (!inPack) {
      ASSERT_TRUE(std::filesystem::exists(Path("assets/scripts/greeting.lua")));
    }

    // Through the compiled-chunk asset.
    TString error;
    const std::shared_ptr<TScriptCode> code = TScriptCode::Load("scripts/greeting.lua", "", &error);
    ASSERT_TRUE(code) << error.CStr();
    TScript script;
    script.SetGlobal("where", inPack ? "pack" : "folder");
    ASSERT_EQ(RunChunk(script, *code, 1), 0);
    EXPECT_EQ(script.PopNumber(), 42);
    EXPECT_EQ(Global(script.GetState(), "greeting"), std::string("hello from ") + (inPack ? "pack" : "folder"));

    // Through dofile and require inside a script, resolved by the file layer:
    // the walker requires its helper, returns a function and so becomes the
    // coroutine.
    script.DoLuaString("return dofile( 'scripts/walker.lua' )");
    EXPECT_EQ(Global(script.GetState(), "steps"), "1;");
    EXPECT_TRUE(script.IsYielded());
    while (script.IsScheduled()) script.Animate();
    EXPECT_EQ(Global(script.GetState(), "steps"), "1;2;3;done;");
    EXPECT_EQ(LogCount("Lua error"), 0) << LogText();
  }
}

TEST_F(ScriptCodeTest, NamePrefixesAndLineEndsAreTheFileLayers) {
  Put("here.lua", "value = 'current folder'\r\nreturn 1\r\n");
  Put("user/saved.lua", "value = 'user folder'");
  Put("assets/wide.lua", std::string("\xFF\xFE" "v\0=\0" "5\0", 8));
  SetDataFolders(Path("user").c_str(), "", "");
  BuildAssetIndex();
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"::here.lua", "current folder"},
      {"user:saved.lua", "user folder"},
      {"WIDE.LUA", nullptr},  // UTF-16 text, any letter case
  };
  TScript script;
  for (const auto& c : cases) {
    const std::shared_ptr<TScriptCode> code = TScriptCode::Load(c.name, "");
    ASSERT_TRUE(code) << c.name;
    ASSERT_EQ(RunChunk(script, *code), 0) << c.name;
    if (c.value != nullptr) {
      EXPECT_EQ(Global(script.GetState(), "value"), c.value) << c.name;
    }
  }
  EXPECT_EQ(Global(script.GetState(), "v"), "5");

  TString error;
  EXPECT_FALSE(TScriptCode::Load("::../outside.lua", "", &error));
  EXPECT_EQ(std::string(error.CStr()).rfind("cannot read ::../outside.lua: ", 0), 0u) << error.CStr();
  EXPECT_FALSE(TScriptCode::Load("missing.lua", "", &error));
  EXPECT_EQ(std::string(error.CStr()), "cannot read missing.lua: No such file or directory");
}

TEST_F(ScriptCodeTest, AFileIsCompiledOncePerNameWhileItsChunkIsHeld) {
  Put("assets/once.lua", "value = 'first'");
  BuildAssetIndex();
  std::shared_ptr<TScriptCode> first = TScriptCode::Load("once.lua", "");
  ASSERT_TRUE(first);
  EXPECT_TRUE(mAssets.HasEntry("once.lua"));

  // A changed file is not read again while the chunk lives.
  Put("assets/once.lua", "value = 'second'");
  std::shared_ptr<TScriptCode> again = TScriptCode::Load("once.lua", "ignored path");
  EXPECT_EQ(again, first);
  TScript script;
  ASSERT_EQ(RunChunk(script, *again), 0);
  EXPECT_EQ(Global(script.GetState(), "value"), "first");

  // Once nothing holds it, the next load compiles the file anew.
  first.reset();
  again.reset();
  std::shared_ptr<TScriptCode> fresh = TScriptCode::Load("once.lua", "");
  ASSERT_TRUE(fresh);
  ASSERT_EQ(RunChunk(script, *fresh), 0);
  EXPECT_EQ(Global(script.GetState(), "value"), "second");
}

// A file that does not compile is named where the player and the author
// look, with the compiler's file and line, once however often it is loaded.
TEST_F(ScriptCodeTest, AFailedCompileIsReportedAndTriedAgainNextTime) {
  ForgetContentErrors();
  Put("assets/scripts/broken.lua", Fixture("scripts/broken.lua"));
  BuildAssetIndex();
  TString error;
  int status = 0;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(TScriptCode::Load("scripts/broken.lua", "", &error, &status));
  EXPECT_EQ(std::string(error.CStr()), "scripts/broken.lua:2: unexpected symbol near `='");
  EXPECT_EQ(status, LUA_ERRSYNTAX);
  EXPECT_TRUE(mAssets.HasEntry("scripts/broken.lua"));
  EXPECT_FALSE(TScriptCode::Load("scripts/broken.lua", ""));  // no error text wanted
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "scripts/broken.lua:2: unexpected symbol near `='\n");
  EXPECT_EQ(LogCount("scripts/broken.lua:2: unexpected symbol"), 1) << LogText();
  // A file that is not there is the caller's to say.
  EXPECT_FALSE(TScriptCode::Load("scripts/missing.lua", "", nullptr, &status));
  EXPECT_EQ(status, LUA_ERRFILE);

  Put("assets/scripts/broken.lua", "x = 1");
  EXPECT_TRUE(TScriptCode::Load("scripts/broken.lua", ""));
}

// A file far larger than any script is named once and not read; the
// loader fails as for a file it cannot read.
TEST_F(ScriptCodeTest, AScriptFileLargerThanTheCapIsRefusedUnread) {
  Put("assets/scripts/huge.lua", "x = 1\n");
  // A hole: nothing of that size is written or read.
  std::filesystem::resize_file(Path("assets/scripts/huge.lua"), kMaxScriptFileBytes + 1);
  BuildAssetIndex();
  testing::internal::CaptureStderr();
  TString error;
  EXPECT_FALSE(TScriptCode::Load("scripts/huge.lua", "", &error));
  EXPECT_EQ(std::string(error.CStr()), "cannot read scripts/huge.lua: File too large");
  EXPECT_EQ(ReportLuaError(error), false) << "the file was named already";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "scripts/huge.lua: the script file is larger than 16777216 bytes and is not read\n");
}

// A folder standing where a script should be is said to be one, not a file
// that is missing.
TEST_F(ScriptCodeTest, AFolderInAScriptsPlaceIsSaidToBeOne) {
  std::filesystem::create_directories(Path("assets/scripts/folder.lua/inside"));
  BuildAssetIndex();
  TString error;
  EXPECT_FALSE(TScriptCode::Load("scripts/folder.lua", "", &error));
  EXPECT_EQ(std::string(error.CStr()), "cannot read scripts/folder.lua: Is a directory");
  EXPECT_FALSE(TScriptCode::Load("scripts/gone.lua", "", &error));
  EXPECT_EQ(std::string(error.CStr()), "cannot read scripts/gone.lua: No such file or directory");
}

TEST_F(ScriptCodeTest, EmptyNameAndMissingManager) {
  const std::size_t entries = mAssets.GetEntryCount();
  EXPECT_FALSE(TScriptCode::Load("", ""));
  EXPECT_EQ(mAssets.GetEntryCount(), entries);

  // Without an asset manager every load compiles.
  Put("assets/plain.lua", "return 5");
  BuildAssetIndex();
  TAssetManager::SetInstance(nullptr);
  const std::shared_ptr<TScriptCode> a = TScriptCode::Load("plain.lua", "");
  const std::shared_ptr<TScriptCode> b = TScriptCode::Load("plain.lua", "");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::string(a->GetChunk(), a->GetSize()), std::string(b->GetChunk(), b->GetSize()));
}

TEST_F(ScriptCodeTest, ChunkBytesRoundTripThroughFilesAndTheKindTest) {
  Put("assets/source.lua", "function twice( x ) return x + x end; return twice( 21 )");
  BuildAssetIndex();
  const std::shared_ptr<TScriptCode> code = TScriptCode::Load("source.lua", "");
  ASSERT_TRUE(code);
  const std::string bytes(code->GetChunk(), code->GetSize());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], '\x1b');
  EXPECT_NE(bytes.find('\0'), std::string::npos);  // the count, not a NUL, ends the chunk

  // A precompiled file loads like source text.
  Put("assets/compiled.lua", bytes);
  BuildAssetIndex();
  const std::shared_ptr<TScriptCode> reloaded = TScriptCode::Load("compiled.lua", "");
  ASSERT_TRUE(reloaded);
  TScript script;
  ASSERT_EQ(RunChunk(script, *reloaded, 1), 0);
  EXPECT_EQ(script.PopNumber(), 42);

  EXPECT_STREQ(code->GetClassName(), "TScriptCode");
  EXPECT_TRUE(code->IsKindOf(TScriptCode::TypeId()));
  EXPECT_TRUE(code->IsKindOf(TAsset::TypeId()));
  EXPECT_EQ(TScriptCode::FromAsset(std::shared_ptr<TAsset>(code)), code);
  EXPECT_FALSE(TScriptCode::FromAsset(nullptr));
  const auto other = std::make_shared<TAsset>();
  EXPECT_FALSE(TScriptCode::FromAsset(other));
}

}  // namespace
