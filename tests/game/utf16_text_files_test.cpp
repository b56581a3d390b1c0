// Text files saved as UTF-16 where the game reads bytes: a string table,
// the settings, a level and a script are refused as they always were, and
// named once, with the file, for what they are; a UTF-8 byte-order mark is
// read as ever, and so is a script in UTF-16 little-endian with its mark,
// which the language reads.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../framework/core/framework_fixture.h"
#include "base/text/utf16_text.h"
#include "core/platform/log/content_error.h"
#include "core/platform/settings/file/settings_file.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/text/string_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "game/match_three/level.h"

namespace {

using Utf16TextFilesTest = FrameworkTest;

// The ASCII text in UTF-16 of the byte order given, with its mark or
// without.
std::string Utf16(std::string_view text, base::Utf16ByteOrder order, bool marked) {
  const bool big = order == base::Utf16ByteOrder::kBigEndian;
  std::string bytes = marked ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (const char c : text) {
    bytes += big ? '\0' : c;
    bytes += big ? c : '\0';
  }
  return bytes;
}

TEST_F(Utf16TextFilesTest, EachKindIsNamedAsUtf16WhereItIsRefused) {
  // Reads the file; answers whether the reader took it.
  using Reader = std::function<bool(const char* file)>;
  const struct {
    const char* file;
    const char* what;  // the reader's word for the file
    std::string text;
    Reader read;
  } kinds[] = {
      {"strings.xml", "string table",
       "<Workbook><Table><Row><Cell><Data>title</Data></Cell><Cell><Data>Qev</Data></Cell></Row>"
       "</Table></Workbook>\n",
       [](const char* file) {
         TStringTable table(TSettingsStore::Global());
         table.LoadFile(file);
         return table.Find("title") != nullptr;
       }},
      {"settings.xml", "settings file", "<settings>\r\n  <vsync>0</vsync>\r\n</settings>\r\n",
       [](const char* file) {
         TSettingsStore store;
         return LoadSettingsFile(store, file) && store.GetConfig("vsync") == "0";
       }},
      {"levels/level1.xml", "file",
       "<level><boardname>boards/b.txt</boardname><goal object=\"red\" amount=\"3\"/></level>\n",
       [](const char* file) {
         R3Level level;
         level.LoadFromFile(file, nullptr);
         return level.GetBoardname() == "boards/b.txt";
       }},
      {"scripts/values.lua", "script", "-- the values\nanswer = 42\n",
       [](const char* file) {
         LuaWorld lua;
         return LuaRunScriptFile(lua.get(), file) &&
                FrameworkTest::Global(lua.get(), "answer") == "42";
       }},
  };
  Put("assets/boards/b.txt", "10:10:30:30,0:0:1:0");
  using enum base::Utf16ByteOrder;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.file);
    for (const char* utf8 : {"", "\xEF\xBB\xBF"}) {
      Put(std::string("assets/") + kind.file, utf8 + kind.text);
      testing::internal::CaptureStderr();
      EXPECT_TRUE(kind.read(kind.file)) << "UTF-8" << (*utf8 ? " with its mark" : "");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    for (const base::Utf16ByteOrder order : {kLittleEndian, kBigEndian}) {
      for (const bool marked : {true, false}) {
        const base::Utf16Text utf16{order, marked};
        SCOPED_TRACE(base::Utf16NotReadReason(utf16, "text"));
        ForgetContentErrors();
        Put(std::string("assets/") + kind.file, Utf16(kind.text, order, marked));
        // The language reads a chunk marked FF FE as UTF-16 little-endian.
        const bool read =
            std::string_view(kind.file).ends_with(".lua") && order == kLittleEndian && marked;
        testing::internal::CaptureStderr();
        EXPECT_EQ(kind.read(kind.file), read);
        // A second reading names nothing new.
        kind.read(kind.file);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string place =
            std::string(kind.file) + (std::string_view(kind.what) == "script" ? ":1" : "");
        EXPECT_EQ(said, read ? ""
                             : place + ": " + base::Utf16NotReadReason(utf16, kind.what) +
                                   (std::string_view(kind.what) == "settings file"
                                        ? "; the game runs on its defaults\n"
                                        : "\n"));
      }
    }
  }
}

}  // namespace
