#include "framework/core/services/asset_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../state_fixture.h"
#include "core/platform/assets/asset_manager.h"
#include "framework/core/binding/lua_table.h"

namespace {

// A texture that knows the file it was made from.
class FakeTexture : public TAsset {
 public:
  explicit FakeTexture(const TString& file) : file(file) {}
  TString file;
};

// Loaders over the engine's cache: a live asset of the same key is answered
// again, a new one is made otherwise; names starting "missing" fail. Every
// call is recorded.
class CachingLoaders : public IAssetLoaders {
 public:
  std::shared_ptr<TAsset> LoadTexture(const TString& image, const TString& mask, uint32_t flags) override {
    calls.push_back("texture " + std::string(image.CStr()) + " " + mask.CStr() + " " + std::to_string(flags));
    return Cached(image + "+" + mask, image);
  }
  std::shared_ptr<TAsset> LoadAnimatedTexture(const TString& anim, const TString& image, const TString& mask) override {
    calls.push_back("anim " + std::string(anim.CStr()) + " " + image.CStr() + " " + mask.CStr());
    return Cached(AnimatedTextureKey(anim, image, mask), image);
  }
  std::shared_ptr<TAsset> LoadSound(const TString& file, bool memory, int32_t group) override {
    calls.push_back("sound " + std::string(file.CStr()) + " " + (memory ? "memory" : "stream") + " " +
                    std::to_string(group));
    return Cached(file, file);
  }
  TString TextureSourceName(const TAsset& texture) override {
    return static_cast<const FakeTexture&>(texture).file;
  }
  bool Alive(const char* key) { return cache.Find(key) != nullptr; }

  TAssetManager cache;
  std::vector<std::string> calls;
  int made = 0;

 private:
  std::shared_ptr<TAsset> Cached(const TString& key, const TString& file) {
    if (file.Find("missing") == 0) return nullptr;
    if (auto alive = cache.Find(key)) return alive;
    ++made;
    auto asset = std::make_shared<FakeTexture>(file);
    cache.Add(key, asset);
    return asset;
  }
};

class AssetManagerTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    hadex->SetAssetLoaders(&loaders);
  }
  void TearDown() override {
    hadex->SetAssetLoaders(nullptr);
    StateTest::TearDown();
  }
  VAssetManager& Assets() { return *hadex->GetAssetManager(); }
  size_t ItemsOf(const char* path) {
    const auto group = Assets().GetRoot()->FindChild(path);
    return group ? group->Items().size() : 0;
  }

  CachingLoaders loaders;
};

constexpr const char* kLevelList =
    "<assets><assetgroup name=\"a\"%s><texture image=\"one.png\"/><texture image=\"two.png\"/></assetgroup></assets>";

std::string LevelList(const char* clear) {
  char text[512];
  std::snprintf(text, sizeof text, kLevelList, clear);
  return text;
}

}  // namespace

TEST_F(AssetManagerTest, GroupsHoldTheirAssetsUntilReleased) {
  Put("assets/level.xml", LevelList(""));
  Assets().LoadFile("level.xml");
  EXPECT_EQ(ItemsOf("a"), 2u);
  EXPECT_EQ(Assets().GetOpenGroupCount(), 0u);
  EXPECT_TRUE(Assets().GetDefaultDirectory().IsEmpty());
  EXPECT_TRUE(loaders.Alive("one.png+"));

  // Reading it again with clear: a new group a, nothing loaded twice.
  Put("assets/level.xml", LevelList(" clear=\"true\""));
  auto old = Assets().GetRoot()->FindChild("a");
  Assets().LoadFile("level.xml");
  EXPECT_NE(Assets().GetRoot()->FindChild("a"), old);
  EXPECT_EQ(ItemsOf("a"), 2u);
  EXPECT_EQ(loaders.made, 2);
  old.reset();

  Run(L(), "asset.ReleaseAssets('a')");
  EXPECT_FALSE(loaders.Alive("one.png+"));
  EXPECT_FALSE(loaders.Alive("two.png+"));
}

TEST_F(AssetManagerTest, ElementsOutsideAGroupLoadOnlyIntoAScriptsGroup) {
  Put("assets/loose.xml", "<texture image=\"loose.png\"/>");
  testing::internal::CaptureStderr();
  Assets().LoadFile("loose.xml");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("none is loaded"), std::string::npos);
  EXPECT_TRUE(loaders.calls.empty());
  ASSERT_EQ(Run(L(), "gPath = asset.BeginLoad('menu'); asset.LoadFile('loose.xml'); asset.EndLoad()"), "");
  EXPECT_EQ(Global(L(), "gPath"), "|menu");
  EXPECT_EQ(ItemsOf("menu"), 1u);
  // The convenience globals only build the calls.
  ASSERT_EQ(Run(L(), "local steps = { BeginAssetLoad('intro', true), LoadAssetFile('loose.xml'), EndAssetLoad() }"
                     "for i = 1, 3 do steps[i]() end"),
            "");
  EXPECT_EQ(ItemsOf("intro"), 1u);
  EXPECT_EQ(Assets().GetOpenGroupCount(), 0u);
}

TEST_F(AssetManagerTest, ListsApplyDirectoriesCaseAndAttributes) {
  Put("assets/list.xml",
      "<assetgroup name=\"g\"><defaultdirectory dir=\"images\"/>"
      "<TEXTURE image=\"a.png\" mask=\"b.png\" flags=\"3\"/>"
      "<Sound file=\"s.ogg\"/><SOUND file=\"t.ogg\" memory=\"False\" type=\"1001\"/><sound file=\"u.ogg\" memory=\"false\"/>"
      "<animatedtexture anim=\"walk.xml\" image=\"walk.png\"/>"
      "<texture image=\"missing.png\"/><unknown image=\"x.png\"><texture image=\"inner.png\"/></unknown>"
      "<assets><texture image=\"nested.png\"/></assets><texture image=\"after.png\"/>"
      "</assetgroup>");
  Assets().LoadFile("list.xml");
  const std::vector<std::string> expected{
      "texture images/a.png images/b.png 3", "sound images/s.ogg memory 0", "sound images/t.ogg memory 1001",
      "sound images/u.ogg stream 0",         "anim images/walk.xml images/walk.png ",
      "texture images/missing.png  0",       "texture images/nested.png  0",
      "texture after.png  0"};
  EXPECT_EQ(loaders.calls, expected);
  // A nested "assets" closes only itself: what follows still goes to g.
  const auto g = Assets().GetRoot()->FindChild("g");
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g->FindItem("after.png"), nullptr);
  EXPECT_NE(g->FindItem("images/a.png"), nullptr);  // a "/" key stays in the group
  EXPECT_EQ(Assets().GetOpenGroupCount(), 0u);
}

TEST_F(AssetManagerTest, TextureSourcesAreRecordedForNewTexturesOnly) {
  ASSERT_EQ(Run(L(), "gImage = { dir = 'gfx', image = 'b.png', mask = 'm.png' }"), "");
  lua_getglobal(L(), "gImage");
  const auto description = VLuaTable::FromStack(L());
  std::shared_ptr<TAsset> texture;
  Assets().BeginLoad("scene", false);
  ASSERT_TRUE(Assets().LoadFromTable(description, texture));
  Assets().EndLoad();
  EXPECT_EQ(loaders.calls.back(), "texture gfx/b.png gfx/m.png 0");
  EXPECT_EQ(Assets().GetTextureSource(texture).mask, "gfx/m.png");

  std::shared_ptr<TAsset> untouched = texture;
  lua_newtable(L());
  EXPECT_FALSE(Assets().LoadFromTable(VLuaTable::FromStack(L()), untouched));
  EXPECT_EQ(untouched, texture);

  const auto again = Assets().LoadTexture("gfx/b.png", "other.png", 0);  // alive: no new record
  (void)again;
  Assets().ReleaseAssets("nothing");  // no such group, but every record goes
  EXPECT_TRUE(Assets().GetTextureSource(texture).image.IsEmpty());
  EXPECT_TRUE(loaders.Alive("gfx/b.png+gfx/m.png"));  // still held by the group and here
}

// Groups nest as deep as the list's reader reads them: each is read, and
// its assets go to their group. Past the reader's own bound the file is
// named once, with its place.
TEST_F(AssetManagerTest, GroupsNestToAnyDepthTheReaderReads) {
  const auto nested = [](int depth) {
    std::string text = "<assets>";
    for (int i = 0; i < depth; ++i) text += "<assetgroup name=\"x\">";
    text += "<texture image=\"deep.png\"/>";
    for (int i = 0; i < depth; ++i) text += "</assetgroup>";
    return text + "<assetgroup name=\"after\"><texture image=\"after.png\"/></assetgroup></assets>";
  };
  Put("assets/deep.xml", nested(200));
  testing::internal::CaptureStderr();
  Assets().LoadFile("deep.xml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Assets().GetOpenGroupCount(), 0u);
  EXPECT_EQ(loaders.calls, (std::vector<std::string>{"texture deep.png  0", "texture after.png  0"}));
  std::shared_ptr<VAssetGroup> group = Assets().GetRoot();
  for (int i = 0; i < 200 && group; ++i) group = group->FindChild("x");
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group->FindItem("deep.png"), nullptr);
  ASSERT_NE(Assets().GetRoot()->FindChild("after"), nullptr);
  EXPECT_NE(Assets().GetRoot()->FindChild("after")->FindItem("after.png"), nullptr);

  Put("assets/deeper.xml", nested(300));
  testing::internal::CaptureStderr();
  Assets().LoadFile("deeper.xml");
  Assets().LoadFile("deeper.xml");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("deeper.xml:1:", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(Assets().GetOpenGroupCount(), 0u);
}

TEST_F(AssetManagerTest, HostileListsAndCallsAreContained) {
  Assets().LoadFile("no-such-list.xml");
  Assets().EndLoad();  // nothing open: nothing happens
  ASSERT_EQ(Run(L(), "asset.BeginLoad('a|b|c', true); asset.EndLoad(); asset.Dump(); asset.BeginLoad('', true)"
                     "asset.EndLoad()"),
            "");
  EXPECT_EQ(Assets().GetRoot()->FindChild("a"), nullptr);  // the clearing root load replaced the tree
  EXPECT_NE(LogText().find("TEXTURES CACHED"), std::string::npos);
}

// A damaged list is named once, on standard error and in the log, with its
// place; what the reader made of it is loaded.
TEST_F(AssetManagerTest, ADamagedListIsNamedOnceWithItsPlace) {
  const struct {
    const char* file;
    std::string text;
    const char* said;  // the line on standard error begins with it
  } cases[] = {
      {"cut.xml", "<assets>\n<assetgroup name=\"a\">\n<texture image=\"one.png\"/>\n<texture ima",
       "cut.xml:4:"},
      {"binary.xml", std::string("<assets>\n\x01\x02\xff\0<x", 13), "binary.xml:2:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Put(std::string("assets/") + c.file, c.text);
    const size_t before = LogText().size();
    testing::internal::CaptureStderr();
    Assets().LoadFile(c.file);
    Assets().LoadFile(c.file);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const std::string line = said.substr(0, said.find('\n'));
    const std::string log = LogText().substr(before);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  }
  EXPECT_EQ(ItemsOf("a"), 1u) << "the texture before the damage is loaded";
}

// A list that yields nothing at all cannot be what its author meant: an
// empty one, a folder in its place, one without an asset, one whose assets
// have no group to go to. Each is named once, on standard error and in the
// log, as a damaged one is; a list made only to clear a group, one of empty
// groups (placeholders) and a missing one are not.
TEST_F(AssetManagerTest, AListThatYieldsNothingIsNamedOnce) {
  const struct {
    const char* file;
    std::string text;  // null text: a folder in its place
    bool folder;
    const char* said;
  } cases[] = {
      {"empty.xml", "", false, "empty.xml: the asset list is empty: it names no asset\n"},
      {"blank.xml", " \r\n\t\n", false, "blank.xml: the asset list is empty: it names no asset\n"},
      {"misspelt.xml",
       "<assets><assetgroup name=\"a\"><textures image=\"a.png\"/></assetgroup></assets>", false,
       "misspelt.xml: the asset list names no asset: it is damaged or not an asset list\n"},
      {"words.xml", "no list here", false,
       "words.xml: the asset list names no asset: it is damaged or not an asset list\n"},
      {"loose.xml", "<texture image=\"a.png\"/><sound file=\"b.ogg\"/>", false,
       "loose.xml: the asset list's 2 assets stand outside any <assets> or <assetgroup> element "
       "while no group is open: none is loaded\n"},
      {"folder.xml", "", true,
       "folder.xml: the asset list is a folder, not a file, and is not read\n"},
      {"clearing.xml", "<assets><assetgroup name=\"a\" clear=\"true\"/></assets>", false, ""},
      // Groups kept as placeholders (a level's, before its assets are listed).
      {"placeholder.xml",
       "<assets>\n<!-- level 2 comes later -->\n<assetgroup "
       "name=\"level2\"></assetgroup>\n</assets>",
       false, ""},
      {"bare-group.xml", "<assetgroup name=\"level2\"></assetgroup>", false, ""},
      {"no-such-list.xml", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.folder) {
      Put(std::string("assets/") + c.file + "/inside.png", "x");
    } else if (std::string(c.file) != "no-such-list.xml") {
      Put(std::string("assets/") + c.file, c.text);
    }
    ClearAssetIndex();
    IndexAssetFolder("assets", "");
    const size_t before = LogText().size();
    testing::internal::CaptureStderr();
    Assets().LoadFile(c.file);
    Assets().LoadFile(c.file);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, c.said);
    if (*c.said != '\0') {
      const std::string log = LogText().substr(before);
      const std::string line = said.substr(0, said.size() - 1);
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    }
  }
  EXPECT_TRUE(loaders.calls.empty());
}

TEST(AssetGroups, PathsUseTheBarAndKeepHeldGroups) {
  const auto root = VAssetGroup::Create("", '|', "");
  EXPECT_EQ(root->GetGroup("level1|menu"), nullptr);  // level1 missing: nothing made
  root->GetGroup("level1");
  EXPECT_EQ(std::string(root->GetGroup("level1|menu")->GetPath().CStr()), "level1|menu");
  EXPECT_EQ(root->GetGroup("other|menu"), nullptr);
}
