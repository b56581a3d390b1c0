/*
 * Checks how names given by a game turn into files, from the asset index through to opening,
 * writing, deleting and walking. AssetTree builds one game folder and indexes it as the last step
 * of its set-up; the plain FileLayerTest cases lay out their own files and then call
 * BuildAssetIndex. The manifest, data folders, settings and edition are read from process-wide
 * state, so each must be in place before that call. Lookups can add names to the index, so the
 * order of checks inside a test matters too.
 */
#include <unistd.h>

#include <optional>
#include <vector>

#include "core/platform/files/data_folders.h"
#include "core/platform/files/pack_files.h"
#include "core/platform/files/file.h"
#include "file_layer_fixture.h"
#include "pack_writer.h"

namespace {

// No value means the open failed, which keeps a missing file apart from an empty one. The second
// resize cuts the string to what Read delivered, so a short read shows up as a mismatch.
std::optional<std::string> Contents(const char* name, TFileMode mode = kFileReadBinary) {
  TFile file;
  if (!file.Open(name, mode)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
  bytes.resize(static_cast<std::size_t>(file.Read(bytes.data(), file.GetSize())));
  return bytes;
}

// True only if the open is accepted and the full count is written; a refused name and a short
// write both give false.
bool Write(const char* name, const std::string& bytes) {
  TFile file;
  return file.Open(name, kFileWriteBinary) && file.Write(bytes.data(), static_cast<int>(bytes.size())) ==
                                                  static_cast<int>(bytes.size());
}

// A game folder: loose assets, two packs, a manifest, the data folders and a
// file in the current folder.
class AssetTree : public FileLayerTest {
 protected:
  // The base set-up comes first because Put and Path work inside the folder it prepares. Packs,
  // manifest and data folders must exist before BuildAssetIndex reads them.
  void SetUp() override {
    FileLayerTest::SetUp();
    Put("assets/Scripts/MainLoop.lua", "loose main");
    Put("assets/data/a.png", "loose a");
    Put("assets/data/secret.txt", "secret");
    Put("assets/sounds/a.ogg", "a");
    Put("assets/sounds/b.ogg", "b");
    Put("assets/sounds/x/c.ogg", "c");
    Put("assets/.svn/entries", "svn");
    Put("assets/notes.lvp.txt", "just notes");  // taken for a pack, but has no magic
    // Written before a.lvp, so the order of writing is the reverse of the sorted order.
    // "shared.txt" then tells which of the two decides.
    WritePack("assets/b.lvp", {{"shared.txt", "from b"}, {"data/only_b.png", "pack-b only"}});
    WritePack("assets/a.lvp", {{"data/a.png", "pack-a a"},
                               {"data/only_a.png", "pack-a only"},
                               {"shared.txt", "from a"},
                               {"Data/Tile.PNG", "tile"}});
    // The two names end in different line breaks, and the second carries a folder prefix, so both
    // forms must be understood.
    Put("final.txt", "data/secret.txt\r\nuser:hidden.dat\n");
    Put("user/Prefs.dat", "prefs");
    Put("user/Saves/Slot1.dat", "slot1");
    Put("user/hidden.dat", "hidden");
    Put("common/shared.dat", "common");
    Put("README.txt", "readme");
    // Left empty, so a lookup under "desktop:" fails for want of the file and not of the folder.
    std::filesystem::create_directories(Path("desktop"));
    // One folder is given with a closing slash and the others without; both forms must lead to the
    // same kind of path.
    SetDataFolders(Path("user/").c_str(), Path("common").c_str(), Path("desktop").c_str());
    BuildAssetIndex();
  }

  // Returns void because ASSERT_TRUE leaves the function with a bare return. A failure here ends
  // this function only, and SetUp goes on.
  void WritePack(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries) {
    packmaker::PackWriter writer;
    for (const auto& [name, bytes] : entries) ASSERT_TRUE(writer.AddData(name, bytes));
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    ASSERT_TRUE(writer.Write(Path(relative)));
  }

  // A pack's slot is its position in the list of mounted packs, found here by name so that no test
  // depends on a fixed number. "none" cannot match the number in an index value.
  static std::string SlotOf(const char* pack) {
    const auto& packs = GetMountedPacks();
    for (std::size_t i = 0; i < packs.size(); ++i) {
      if (std::string(packs[i].GetName().CStr()) == pack) return std::to_string(i);
    }
    return "none";
  }
};

TEST_F(AssetTree, NamesResolveInLookUpOrder) {
  const struct {
    const char* name;
    std::optional<std::string> contents;
  } cases[] = {
      {"scripts/mainloop.lua", "loose main"},
      {"Scripts\\MainLoop.LUA", "loose main"},
      {"assets/scripts/mainloop.lua", "loose main"},
      {"ASSETS\\Scripts\\mainloop.lua", "loose main"},
      {"data/a.png", "loose a"},          // a loose file beats a packed one
      {"shared.txt", "from b"},           // the later pack in sorted order wins
      {"data/only_a.png", "pack-a only"},
      {"data/only_b.png", "pack-b only"},
      {"data/tile.png", "tile"},
      {"notes.lvp.txt", "just notes"},
      {"sounds/x/c.ogg", "c"},
      {"data/secret.txt", std::nullopt},  // left out by the manifest
      {"assets/data/secret.txt", std::nullopt},
      {".svn/entries", std::nullopt},
      {"user:prefs.dat", "prefs"},
      {"USER:saves\\SLOT1.dat", "slot1"},
      {"user:hidden.dat", std::nullopt},  // the manifest covers the data folders too
      {"common:shared.dat", "common"},
      {"::readme.txt", "readme"},
      {"::README.TXT", "readme"},
      {"::missing.txt", std::nullopt},
      {"logfile.txt", std::nullopt},      // not indexed: does not resolve at all
      {"final.txt", std::nullopt},
      {"desktop:nothing.png", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Contents(c.name), c.contents) << c.name;
    EXPECT_EQ(FileExists(c.name), c.contents.has_value()) << c.name;
  }
  // An index value for a packed file reads "@slot:offset,size". Only the part up to the colon is
  // compared, such as "@1:" for slot 1, so the layout inside the pack may change.
  const std::string packB = std::string("@").append(SlotOf("::assets/b.lvp")).append(":");
  EXPECT_EQ(std::string(GetAssetIndex().Find("shared.txt")->CStr()).substr(0, packB.size()), packB);
  EXPECT_EQ(std::string(GetAssetIndex().Find("scripts/mainloop.lua")->CStr()), "assets/Scripts/MainLoop.lua");
  // The start enters only the user folder's own files, and Find asks the index alone. This entry
  // is there because the loop above already opened the file through its prefix.
  EXPECT_EQ(std::string(GetAssetIndex().Find("user:saves/slot1.dat")->CStr()), Path("user/Saves/Slot1.dat"));
  EXPECT_EQ(GetAssetIndex().Find("logfile.txt"), nullptr);
  EXPECT_EQ(GetAssetIndex().Find("data/secret.txt"), nullptr);
}

TEST_F(AssetTree, WritingMakesFoldersAndRemembersThePath) {
  // Must come before the ResolvePath call, which makes the name count as existing from then on.
  EXPECT_FALSE(FileExists("user:save.dat"));
  EXPECT_EQ(ResolvePath("user:save.dat", false), TString(Path("user/save.dat").c_str()));
  EXPECT_TRUE(FileExists("user:save.dat"));  // remembered, though nothing was written

  ASSERT_TRUE(Write("user:saves/New/slot2.dat", "two"));
  // Into the existing "Saves"; new levels take the lower-case name.
  EXPECT_EQ(Slurp("user/Saves/new/slot2.dat"), "two");
  // Other case and backslashes must reach the file just written.
  EXPECT_EQ(Contents("USER:Saves\\new\\SLOT2.DAT"), "two");
  ASSERT_TRUE(Write("desktop:shot.png", "png"));
  EXPECT_EQ(Slurp("desktop/shot.png"), "png");
  ASSERT_TRUE(Write("Common:Shared.dat", "changed"));
  EXPECT_EQ(Slurp("common/shared.dat"), "changed");

  EXPECT_FALSE(Write("logfile.txt", "x"));
  EXPECT_FALSE(Write("::readme2.txt", "x"));  // "::" names only existing files
}

// Covers plain climbing, climbing after a step down ("saves/../../x" ends one level above the
// folder), absolute paths after a prefix, and a second prefix hidden behind "assets/".
TEST_F(AssetTree, NamesThatClimbOutOfTheirFolderNeverResolve) {
  for (const char* name : {"user:../x", "user:..\\x", "user:saves/../../x", "common:a/../../x", "desktop:..",
                           "desktop:../x", "::../x", "::../../x", "::/etc/passwd", "user:/x",
                           "assets/::../x", "assets/user:../x"}) {
    // An empty path is how a refused name is reported, whichever way the flag is set.
    EXPECT_EQ(ResolvePath(name, true).Length(), 0u) << name;
    EXPECT_EQ(ResolvePath(name, false).Length(), 0u) << name;
    EXPECT_FALSE(Write(name, "escaped")) << name;
    EXPECT_FALSE(file::Delete(name)) << name;
  }
  // This is where "user:../x" would have landed.
  EXPECT_FALSE(std::filesystem::exists(Path("x")));
  EXPECT_TRUE(FileExists("user:saves/./slot1.dat"));  // inside is fine
}

TEST_F(AssetTree, DeleteTakesOnlyDataFilesAndMemoryNames) {
  EXPECT_FALSE(file::Delete("shared.txt"));            // a pack entry
  EXPECT_FALSE(file::Delete("scripts/mainloop.lua"));  // an asset
  EXPECT_FALSE(file::Delete("user:missing.dat"));
  ASSERT_TRUE(file::Delete("User:Prefs.DAT"));
  // The file must go from the disk, and the next check shows that its name goes from the index as
  // well.
  EXPECT_FALSE(std::filesystem::exists(Path("user/Prefs.dat")));
  EXPECT_FALSE(FileExists("user:prefs.dat"));
  EXPECT_TRUE(file::Delete("common:shared.dat"));

  // The index keeps the address of the block and not its bytes, so the block is static. The size 3
  // leaves out the closing NUL.
  static const char block[] = "mem";
  RegisterMemoryFileAs("mem.bin", block, 3);
  EXPECT_TRUE(file::Delete("MEM.bin"));
  EXPECT_FALSE(FileExists("mem.bin"));
}

TEST_F(AssetTree, WalksFoldersInIndexOrder) {
  // The cursor starts empty and holds the last name found, from which the next call goes on.
  const auto walk = [](const char* folder, bool recursive) {
    std::vector<std::string> names;
    TString cursor;
    while (FindNextAssetFile(folder, cursor, recursive)) names.push_back(cursor.CStr());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(walk("sounds", false), (Names{"sounds/a.ogg", "sounds/b.ogg"}));
  EXPECT_EQ(walk("Sounds", true), (Names{"sounds/a.ogg", "sounds/b.ogg", "sounds/x/c.ogg"}));
  EXPECT_EQ(walk("user:", false), (Names{"user:prefs.dat"}));
  EXPECT_EQ(walk("user:", true), (Names{"user:prefs.dat", "user:saves/slot1.dat"}));
  EXPECT_EQ(walk("textures", false), Names{});
  const Names top = walk("", false);
  // The top level mixes loose files, the packs themselves, packed names and the data folders' own
  // files under their prefixes, in name order. "shared.txt" appears once although two packs hold
  // it.
  EXPECT_EQ(top, (Names{"a.lvp", "b.lvp", "common:shared.dat", "notes.lvp.txt", "shared.txt", "user:prefs.dat"}));
}

// A user folder with links to large trees: one to the whole file system,
// one to a folder outside, and links round to the folder itself and to a
// folder above. The start enters the folder's own files alone. A walk of
// every level below "user:" takes in its real subfolders and leaves the
// links out (each said once in the log); a walk that names a linked folder
// lists it, and a name behind a link is found. (A folder a script indexes
// under a prefix of its own is entered whole, as before.)
TEST_F(FileLayerTest, LinksInTheUserFolderAreNotWalkedThrough) {
  namespace fs = std::filesystem;
  Put("user/prefs.dat", "prefs");
  Put("user/saves/slot1.dat", "slot1");
  Put("user/saves/deeper/x.dat", "x");
  Put("outside/a.txt", "a");
  Put("outside/sub/b.txt", "b");
  fs::create_directory_symlink("/", Path("user/root"));
  // Relative targets count from the folder that holds the link, so this one leads to "user"
  // itself, and so does "up" below, from inside "saves".
  fs::create_directory_symlink(".", Path("user/loop"));
  fs::create_directory_symlink("..", Path("user/saves/up"));
  fs::create_directory_symlink(Path("outside"), Path("user/outside"));
  SetDataFolders(Path("user").c_str(), "", "");
  BuildAssetIndex();
  EXPECT_EQ(GetAssetIndex().Size(), 1u) << "the folder's own file";
  EXPECT_NE(GetAssetIndex().Find("user:prefs.dat"), nullptr);

  const auto walk = [](const char* folder, bool recursive) {
    std::vector<std::string> names;
    TString cursor;
    while (FindNextAssetFile(folder, cursor, recursive)) names.push_back(cursor.CStr());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(walk("user:", false), (Names{"user:prefs.dat"}));
  EXPECT_EQ(walk("", false), (Names{"user:prefs.dat"}));
  EXPECT_EQ(walk("user:", true),
            (Names{"user:prefs.dat", "user:saves/deeper/x.dat", "user:saves/slot1.dat"}));
  // Walking a second time must give the same names, and lets the count below prove that the links
  // are not logged again.
  EXPECT_EQ(walk("user:", true),
            (Names{"user:prefs.dat", "user:saves/deeper/x.dat", "user:saves/slot1.dat"}));
  for (const char* link : {"user:root/", "user:loop/", "user:outside/", "user:saves/up/"})
    EXPECT_EQ(LogCount(std::string("\"") + link + "\" ("), 1) << link << LogText();

  EXPECT_EQ(walk("user:outside", false), (Names{"user:outside/a.txt"}));
  EXPECT_EQ(walk("user:outside/sub", true), (Names{"user:outside/sub/b.txt"}));
  EXPECT_EQ(Contents("user:loop/saves/slot1.dat"), "slot1");
  // The link leads to the root, so the full path without its leading slash is the rest of the
  // name.
  EXPECT_TRUE(FileExists(("user:root/" + Path("outside/a.txt").substr(1)).c_str()));
  // Seven different names have been listed or opened by now; a tree entered through a link would
  // go well past the limit.
  EXPECT_LT(GetAssetIndex().Size(), 10u);

  // A folder a script indexes under a prefix of its own is entered whole:
  // its names are found through the index alone.
  IndexAssetFolder(Path("outside").c_str(), "mods/");
  EXPECT_EQ(Contents("mods/sub/b.txt"), "b");
}

TEST_F(FileLayerTest, EmbeddedGameIndexesNoDataFolders) {
  Put("assets/a.txt", "a");
  Put("user/prefs.dat", "prefs");
  Put("common/shared.dat", "shared");
  SetDataFolders(Path("user").c_str(), Path("common").c_str(), "");
  // Must be set before the index is built, since that is when the data folders are passed over.
  TSettingsStore::Global().SetConfig("activex", "1");
  BuildAssetIndex();
  // Find looks in the index only, and is asked before FileExists, which goes to the folder by its
  // prefix.
  EXPECT_EQ(GetAssetIndex().Find("user:prefs.dat"), nullptr);
  EXPECT_EQ(GetAssetIndex().Find("common:shared.dat"), nullptr);
  EXPECT_TRUE(FileExists("a.txt"));
  EXPECT_TRUE(FileExists("user:prefs.dat"));  // still found by its prefix
  EXPECT_EQ(Contents("common:shared.dat"), "shared");
}

// Spaces, tabs and line breaks part the words, and "-*" drops those before it. Of "a b -* C" only
// C stays excluded, in either case.
TEST_F(FileLayerTest, ManifestWordsAndTheClearingWord) {
  LoadAssetManifest("a b\t-*\r\nC");
  EXPECT_TRUE(IsNotExcludedAsset("a"));
  EXPECT_TRUE(IsNotExcludedAsset("b"));
  EXPECT_FALSE(IsNotExcludedAsset("c"));
  // A null manifest leaves the earlier list as it was.
  LoadAssetManifest(nullptr);
  EXPECT_FALSE(IsNotExcludedAsset("C"));
}

// Each manifest names a different file, so the one that is missing afterwards tells which manifest
// was read.
TEST_F(FileLayerTest, PreviewEditionReadsItsOwnManifest) {
  Put("assets/a.txt", "a");
  Put("assets/b.txt", "b");
  Put("final.txt", "a.txt");
  Put("glimmerly.txt", "b.txt");
  SetPreviewEdition(true);
  BuildAssetIndex();
  // The edition counts while the index is built; switching it back does not change the lookups
  // below.
  SetPreviewEdition(false);
  EXPECT_TRUE(FileExists("a.txt"));
  EXPECT_FALSE(FileExists("b.txt"));
}

// A manifest too long to read is ignored, and said: the files it names are
// in the game.
TEST_F(FileLayerTest, OversizedManifestIsIgnoredInWords) {
  Put("assets/a.txt", "a");
  // Five letters and 100000 spaces make the 100005 bytes in the message. Spaces only part words,
  // so if it were read, a.txt would be left out.
  Put("final.txt", "a.txt" + std::string(100000, ' '));
  testing::internal::CaptureStderr();
  BuildAssetIndex();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "final.txt: the manifest of the files left out of the game is 100005 bytes long, more "
            "than the 99999 read, and is not read: nothing is left out\n");
  EXPECT_TRUE(FileExists("a.txt"));
}

const char kBuiltInCursor[] = "built-in";
// The size 8 is the text without its closing NUL.
void RegisterBuiltInCursor() { RegisterMemoryFileAs("__systemcursor__.png", kBuiltInCursor, 8); }

TEST_F(FileLayerTest, AssetsReplaceBuiltInAssets) {
  SetBuiltInAssetRegistrar(&RegisterBuiltInCursor);
  BuildAssetIndex();
  EXPECT_EQ(Contents("__systemcursor__.png"), "built-in");
  Put("assets/__systemcursor__.png", "from assets");
  // The registrar is still set, so the block and the file compete for one name and the file must
  // win.
  BuildAssetIndex();
  SetBuiltInAssetRegistrar(nullptr);
  EXPECT_EQ(Contents("__systemcursor__.png"), "from assets");
}

TEST_F(FileLayerTest, LinkedFolderLoopsAreEnteredOnce) {
  Put("assets/sub/a.txt", "a");
  // The link leads back to "assets", so "sub/up/sub/a.txt" is a real path on disk, but must not
  // become an asset name.
  ASSERT_EQ(symlink("..", Path("assets/sub/up").c_str()), 0);
  BuildAssetIndex();
  EXPECT_TRUE(FileExists("sub/a.txt"));
  EXPECT_FALSE(FileExists("sub/up/sub/a.txt"));
}

}  // namespace
