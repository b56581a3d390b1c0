/*
 * Checks how an asset map turns names into loaded assets, using small files of several kinds that
 * the fixture writes before each test. The fixture's cache is installed as the global asset
 * manager, so a test can add a name through the map and then look in the cache for the key and
 * type it produced. Failures are checked through the log text and through what the map holds
 * afterwards.
 */
#include "core/particles/asset_map/asset_map.h"

#include "../../render/texture/texture_fixture.h"
#include "core/platform/script/script_code.h"
#include "core/render/anim/animated_texture.h"
#include "core/render/content/model.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "ogg_tone.h"

namespace {

class TAssetMapTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay();
    RegisterOggDataSource();
    TAssetManager::SetInstance(&cache);
    AddSolidPng("fx/smoke.png", 4, 4, 0xFFFFFFFFu);
    AddSolidPng("fx/both.png", 4, 4, 0xFFFFFFFFu);
    // Shares its base name with both.png, so "fx/both" without an extension has two candidates;
    // the tests expect the animation to win.
    AddFile(
        "fx/both.xml",
        R"(<sequence><img name="smoke.png"/><framelist><frame w="4" h="4"/></framelist></sequence>)");
    AddFile("fx/upper.PNG", "not looked at");
    AddFile("scripts/init.lua", "x = 1\n");
    // The lengths are given explicitly because the data holds zero bytes, at the first of which a
    // plain literal would end. The whole mesh is 8 + 48 + 6 = 62 bytes.
    std::string mesh("TRIS\x03\x00\x01\x00", 8);
    mesh += std::string(3 * 16, '\0');
    mesh += std::string("\x00\x00\x01\x00\x02\x00", 6);
    AddFile("shapes/tri.mesh", mesh);
    OggTone tone;
    tone.seconds = 0.1;
    const std::vector<uint8_t> ogg = EncodeOggTone(tone);
    AddFile("sounds/hit.ogg", std::string(ogg.begin(), ogg.end()));
    map = std::make_unique<TAssetMap>(*context, nullptr);
  }
  void TearDown() override {
    // The map goes first, while the asset manager is still installed and the fixture's context
    // still stands.
    map.reset();
    TAssetManager::SetInstance(nullptr);
    TextureFixture::TearDown();
  }
  // Searches the whole log, so a line written earlier in the same test also counts.
  bool LoggedText(const std::string& text) const {
    return ReadLog().find(text) != std::string::npos;
  }

  std::unique_ptr<TAssetMap> map;
};

// The cache key depends on the kind: "fx\smoke" becomes "fx/smoke:tex", the animation ends in
// "::", and the sound's "?group=2" stays in the name and adds ";0;2".
TEST_F(TAssetMapTest, NamesFindTheirKindByExtension) {
  struct Case {
    const char* name;
    base::TypeToken kind;
    const char* cacheKey;
  } cases[] = {
      {"fx\\smoke", TTexture::TypeId(), "fx/smoke:tex"},
      {"fx/smoke.png", TTexture::TypeId(), "fx/smoke.png:tex"},
      {"fx/both", TAnimatedTexture::TypeId(), "fx/both::"},
      {"scripts/init", TScriptCode::TypeId(), "scripts/init"},
      {"shapes/tri", TModel::TypeId(), "shapes/tri"},
      {"sounds/hit?group=2", TSound::TypeId(), "sounds/hit?group=2;0;2"},
  };
  for (const Case& c : cases) {
    // With a null asset the map has to find a file itself; the final false lets failures reach the
    // log.
    map->AddAsset(c.name, nullptr, false);
    ASSERT_TRUE(map->HasAsset(c.name)) << c.name;
    std::shared_ptr<TAsset> cached = cache.Find(c.cacheKey);
    ASSERT_TRUE(cached) << c.name;
    EXPECT_TRUE(cached->IsKindOf(c.kind)) << c.name;
  }
  EXPECT_TRUE(map->HasAsset("fx/smoke")) << "backslashes and slashes name the same entry";
  EXPECT_EQ(TAssetMap::MakeKey("sounds/hit?group=2", "?group=2"),
            TString("sounds/hit?group=2;0;2"));
  auto sound = AssetCast<TSound>(cache.Find("sounds/hit?group=2;0;2").get());
  EXPECT_EQ(sound->GetGroup(), 2);
}

TEST_F(TAssetMapTest, TexturesComeOutOnlyForTextureKinds) {
  map->AddAsset("fx/smoke", nullptr, false);
  map->AddAsset("fx/both", nullptr, false);
  map->AddAsset("sounds/hit", nullptr, false);
  EXPECT_TRUE(map->GetTexture("fx/smoke"));
  EXPECT_TRUE(map->GetTexture("fx/both")) << "an animation is a texture";
  EXPECT_FALSE(map->GetTexture("sounds/hit"));
  // The sound is in the map but is no texture, so the answer is empty without the message a
  // missing name gets below.
  EXPECT_FALSE(LoggedText("Texture asset not found: sounds/hit"));

  EXPECT_FALSE(map->GetTexture("fx/other"));
  EXPECT_TRUE(LoggedText("Texture asset not found: fx/other (auto load set to false)"));
  // The same name failed a moment ago; with autoLoad on and the file now written, GetTexture loads
  // it without AddAsset, so the earlier miss does not stick.
  map->autoLoad = true;
  AddSolidPng("fx/other.png", 4, 4, 0xFFFFFFFFu);
  EXPECT_TRUE(map->GetTexture("fx/other"));
}

TEST_F(TAssetMapTest, FailuresAreLoggedUnlessQuiet) {
  // The quiet calls come first because the check after them wants no TAssetMap line anywhere in
  // the log.
  map->AddAsset("fx/none", nullptr, true);
  map->AddAsset("fx/upper.PNG", nullptr, true);
  EXPECT_EQ(ReadLog().find("TAssetMap"), std::string::npos);
  map->AddAsset("fx/none", nullptr, false);
  map->AddAsset("fx/upper.PNG", nullptr, false);
  EXPECT_TRUE(
      LoggedText("TAssetMap::AddAsset: Failed to find asset fx/none with any standard extension"));
  // A name with its extension gets a different message: the file exists but its text is no image,
  // and the failed load leaves no entry behind.
  EXPECT_TRUE(LoggedText("TAssetMap::AddAsset: Error loading fx/upper.PNG"));
  EXPECT_FALSE(map->HasAsset("fx/upper.PNG"));
}

TEST_F(TAssetMapTest, AGivenAssetReplacesTheEntryWithoutLookingForFiles) {
  map->AddAsset("fx/smoke", nullptr, false);
  std::shared_ptr<TTexture> other = TTexture::CreateRenderTarget(*context, 8, 8, false);
  // A non-null asset takes over the existing entry; the comparison below is of pointers, so it
  // must be this very object.
  map->AddAsset("fx/smoke", other, false);
  EXPECT_EQ(map->GetTexture("fx/smoke"), other);
  // No such file was written, so the entry can only come from the asset passed in.
  map->AddAsset("nowhere/at/all", other, false);
  EXPECT_TRUE(map->HasAsset("nowhere/at/all"));
}

}  // namespace
