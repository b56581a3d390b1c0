// The Lua packages "platform", "localizer" and "file".
#include <vector>

#include "core/platform/events/engine_keys.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/file.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/services/platform_packages.h"
#include "framework/core/values/localizer.h"

namespace {

// Starts a table of functions not tied to an object and runs `fill` on it;
// the table ends as the global `name`.
template <typename Fill>
void PublishTable(lua_State* L, const char* name, Fill fill) {
  // The new table is on top of the stack, and its absolute index goes to the method table. `fill`
  // must leave the stack as it found it, because the table has to be on top again when it is
  // stored as the global.
  lua_newtable(L);
  VLuaMethodTable functions(L, lua_gettop(L), 0);
  fill(functions);
  LuaSetGlobal(L, name);
}

// A free function lets Bind work without an object; the store is looked up at each call.
void SetEngineConfig(TString key, TString value) { TSettingsStore::Global().SetConfig(key, value); }

// Reads in binary mode, so line ends reach the script unchanged. `file` is a local and lasts only
// for this call.
TString ReadTextFile(TString name) {
  TFile file;
  if (!file.Open(name, kFileReadBinary)) return TString("");
  // A negative size is treated as 0, which keeps the buffer size below from wrapping to a huge
  // number.
  const int size = std::max(file.GetSize(), 0);
  // One byte more than the file leaves room for the terminator: a 5-byte file gets 6 bytes, and
  // the text ends at bytes[5].
  std::vector<char> bytes(static_cast<size_t>(size) + 1, '\0');
  const int read = size > 0 ? file.Read(bytes.data(), size) : 0;
  // The terminator goes after what was really read. If only 3 of 5 bytes arrive it is set at
  // bytes[3]; a failed, negative read puts it at bytes[0] and gives an empty text.
  bytes[static_cast<size_t>(std::max(read, 0))] = '\0';
  return TString(bytes.data());  // the text ends at the first zero byte
}

// These thin wrappers give the file layer's calls plain signatures for Bind, with arguments taken
// by value, and hide from the binding any differing names or results.
TString GetCWD() { return file::GetCWD(); }
bool Exists(TString name) { return FileExists(name); }
bool DeleteFile(TString name) { return file::Delete(name); }
void ScanFolderForResources(TString folder, TString prefix) { IndexAssetFolder(folder, prefix); }
void ScanForResources() { BuildAssetIndex(); }
void ShutDownFileSystem() { ClearAssetIndex(); }

// For the script reference.
constexpr VLuaDoc kPlatformDocs[] = {
    {"SetDisplay", "(width: integer, height: integer, fullScreen: boolean) -> nothing",
     "Sets the display's size and mode (state.SCREEN_WIDTH and SCREEN_HEIGHT stay 800 and 600)."},
    {"ShowCursor", "(show: boolean) -> nothing",
     "Shows or hides the system's mouse cursor over the game."},
    {"SetConfig", "(key: string, value: string) -> nothing",
     "Sets an engine setting (as settings.xml and options= give them), not hadex.SetConfig's."},
    {"Exit", "(code: integer) -> nothing",
     "Ends the game once the frame is done; the game's process exits with 0 whatever the code."},
    {"GetTime", "() -> integer", "Milliseconds of the platform's clock."},
    {"KEYS", ": table",
     "The codes of the named keys, as key events give them: kBackspace 8, kTab 9, "
     "kEnter 13, kEscape 27, kUp -128, kDown -127, kLeft -126, kRight -125, kPaste -124 (Insert), "
     "kPageUp -123, kPageDown -122, kDelete -1. The other keys give a code of their own: a "
     "letter or digit key that of its upper-case character (\"H\" 72, \"7\" 55), Space 32, the "
     "F keys 112 (F1) to 123 (F12; F2 is 113), Home 36, End 35, a sign or a key of the number "
     "pad with Num Lock on that of its character (\"+\" 43, \"-\" 45, \".\" 46, \"7\" 55; "
     "without Num Lock the pad's keys are the arrows, Home, End and the others)."},
};

constexpr VLuaDoc kLocalizerDocs[] = {
    {"Number", "(amount: integer) -> string",
     "The amount written as the language writes numbers (digit groups)."},
    {"Currency", "(amount: integer) -> string", "The amount written as the language writes money."},
};

constexpr VLuaDoc kFileDocs[] = {
    {"GetCWD", "() -> string", "The process's current folder."},
    {"Exists", "(name: string) -> boolean", "Whether the file layer finds a file of that name."},
    {"Delete", "(name: string) -> boolean", "Deletes a file of the user or common data folder."},
    {"ScanFolderForResources", "(folder: string, prefix: string) -> nothing",
     "Enters the folder's files (and packs) into the asset index under the prefix."},
    {"ScanForResources", "() -> nothing", "Indexes the game's assets and data folders again."},
    {"ShutDownFileSystem", "() -> nothing", "Empties the asset index."},
    {"ReadTextFile", "(name: string) -> string",
     "The whole file as text (\"\" when it cannot be read)."},
    {"GetFiles", "(folder: string, [recursive: boolean]) -> table",
     "The names of the folder's files, and of its subfolders' unless recursive is false. In a data "
     "folder (\"user:\", \"common:\") a subfolder reached through a link out of the data folder, "
     "or round to a folder above, is listed only when named itself (\"user:synced\")."},
};

}  // namespace

int LuaFileGetFiles(lua_State* L) {
  // Made before the argument is checked, so that the early return hands back an empty table and a
  // script can loop over the result without testing it.
  lua_newtable(L);
  if (!lua_isstring(L, 1)) return 1;
  const TString folder(lua_tostring(L, 1));
  // Only a real boolean is heeded: GetFiles("a", false) stays in the folder, while a missing, nil
  // or numeric second argument lists sub-folders.
  const bool recursive = lua_isboolean(L, 2) ? lua_toboolean(L, 2) != 0 : true;
  // An absolute index, still right while each name is pushed above the table.
  const int table = lua_gettop(L);
  // Both the position and the result: it starts empty, and each successful search leaves the found
  // name in it, from which the next search goes on. It must not be altered within the loop.
  TString cursor;
  int index = 0;
  while (FindNextAssetFile(folder, cursor, recursive)) {
    lua_pushlstring(L, cursor.CStr(), cursor.Length());
    // Counts up before storing, so the first name is entry 1, as Lua arrays expect. lua_rawseti
    // pops the name, so a long list does not grow the stack.
    lua_rawseti(L, table, ++index);
  }
  return 1;
}

// Binds the platform's methods by pointer, so the platform object must outlive the use scripts
// make of this table. Only SetConfig goes elsewhere, to the engine's settings store.
int OpenPlatformPackage(lua_State* L, IFrameworkPlatform& platform) {
  PublishTable(L, "platform", [&platform](VLuaMethodTable& functions) {
    IFrameworkPlatform* host = &platform;
    const auto docs = functions.Document(kPlatformDocs);
    functions.Bind("SetDisplay", host, &IFrameworkPlatform::SetDisplay);
    functions.Bind("ShowCursor", host, &IFrameworkPlatform::ShowCursor);
    functions.Bind("SetConfig", &SetEngineConfig);
    functions.Bind("Exit", host, &IFrameworkPlatform::Exit);
    functions.Bind("GetTime", host, &IFrameworkPlatform::GetTime);
    lua_State* state = functions.GetState();
    // KEYS is a plain table set by hand, not through Bind, so it is announced separately to the
    // method table.
    functions.NoteField("KEYS");
    // The key goes on first and the nested table above it. Once that table is filled, the closing
    // rawset at -3 stores it in the function table, which must therefore be right below "KEYS".
    lua_pushstring(state, "KEYS");
    lua_newtable(state);
// Adds one key to the table on top of the stack: the entry kTab with code 9 pushes "kTab" and 9,
// and rawset pops both, leaving the table ready for the next. The # turns the constant's name into
// the script's key.
#define PLATFORM_KEY_ENTRY(name, code) \
  lua_pushstring(state, #name);        \
  lua_pushnumber(state, code);         \
  lua_rawset(state, -3);
    ENGINE_KEY_CODES(PLATFORM_KEY_ENTRY)
#undef PLATFORM_KEY_ENTRY
    lua_rawset(state, -3);
  });
  return 0;
}

int OpenLocalizerPackage(lua_State* L, IStringTable& strings) {
  LuaGetGlobal(L, "localizer");
  // Anything but nil counts as present, even false, so a localizer that scripts or the game set
  // earlier is kept.
  const bool present = !lua_isnil(L, -1);
  // Popped before the early return as well, so the stack is level on both paths.
  lua_pop(L, 1);
  if (present) return 0;
  PublishTable(L, "localizer", [&strings](VLuaMethodTable& functions) {
    // The two functions below outlive this call, so they copy a pointer to the string table
    // instead of referring to a local. The string table itself must last as long as they can be
    // called.
    IStringTable* table = &strings;
    const auto docs = functions.Document(kLocalizerDocs);
    functions.AddRaw("Number", [table](lua_State* state) {
      // The last argument picks the form: false for a plain number, true in Currency for money.
      // The amount is read as an integer.
      lua_binding::Push(state, FormatLocalizedAmount(*table, lua_binding::ReadInt(state, 1), false));
      return 1;
    });
    functions.AddRaw("Currency", [table](lua_State* state) {
      lua_binding::Push(state, FormatLocalizedAmount(*table, lua_binding::ReadInt(state, 1), true));
      return 1;
    });
  });
  return 0;
}

// Needs no object: the entries are free functions over the file layer, and the global is replaced
// each time this runs.
int OpenFilePackage(lua_State* L) {
  PublishTable(L, "file", [](VLuaMethodTable& functions) {
    const auto docs = functions.Document(kFileDocs);
    functions.Bind("GetCWD", &GetCWD);
    functions.Bind("Exists", &Exists);
    functions.Bind("Delete", &DeleteFile);
    functions.Bind("ScanFolderForResources", &ScanFolderForResources);
    functions.Bind("ScanForResources", &ScanForResources);
    functions.Bind("ShutDownFileSystem", &ShutDownFileSystem);
    functions.Bind("ReadTextFile", &ReadTextFile);
    // GetFiles reads its optional argument and builds a table on the stack, so it is added as a
    // plain Lua function and not through Bind.
    functions.AddFunction("GetFiles", LuaFileGetFiles);
  });
  return 0;
}
