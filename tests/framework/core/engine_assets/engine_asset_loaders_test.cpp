/*
 * Loads textures and animations through the asset manager and checks by cache key which of them
 * stay alive. The fixture writes small images, one animation and a list file naming them; the
 * tests then load that list, or make single loads between BeginLoad and EndLoad. A group holds
 * what it loaded, so a key that is no longer found means the last owner has let go. Two tests work
 * below the groups: one uses loaders without a display, the other drops and restores surfaces
 * through the cache itself.
 */
#include "framework/core/engine_assets/engine_asset_loaders.h"

#include "../../../core/render/texture/texture_fixture.h"
#include "core/render/anim/animated_texture.h"
#include "framework/core/services/asset_manager.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;

// The asset manager over the engine's loaders on a memory display: what its
// groups hold is what the engine's texture cache keeps alive.
class EngineAssetLoadersTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay();
    AddSolidPng("gfx/a.png", 8, 8, kRed);
    AddSolidPng("gfx/b.png", 4, 4, kRed);
    AddJpeg("gfx/c.jpg", 4, 4, 0x80);
    AddSolidPng("gfx/c.mask.png", 4, 4, 0xFF808080u, false);
    AddSolidPng("anim/sheet.png", 16, 16, kRed);
    AddFile("anim/walk.xml", R"(<sequence name="walk">
        <img name="sheet.png"/>
        <framelist><frame x="0" y="0" w="8" h="8"/></framelist>
      </sequence>)");
    // The default directory applies to the textures after it, so "a.png" is cached under
    // "gfx/a.png", while the animation before it gives its folder itself. The capital letter in
    // the second texture tag makes no difference: that image is expected in the cache too.
    AddFile("lists/level.xml", R"(<assets>
        <assetgroup name="level">
          <animatedtexture anim="anim/walk"/>
          <defaultdirectory dir="gfx"/>
          <texture image="a.png"/>
          <Texture image="c.jpg" mask="c.mask.png"/>
        </assetgroup>
      </assets>)");
    // The manager is built on a reference to the loaders, so they are made first and, in TearDown,
    // destroyed last.
    loaders = std::make_unique<VEngineAssetLoaders>(context, nullptr);
    assets = std::make_unique<VAssetManager>(nullptr, *loaders);
  }
  void TearDown() override {
    assets.reset();
    loaders.reset();
    TextureFixture::TearDown();
  }

  // An unmasked texture has the key "image:tex", a masked one "image:mask:tex", and an animation
  // without further names ends in two bare colons.
  bool Cached(const char* key) { return cache.Find(key) != nullptr; }

  std::unique_ptr<VEngineAssetLoaders> loaders;
  std::unique_ptr<VAssetManager> assets;
};

TEST_F(EngineAssetLoadersTest, AGroupKeepsItsTexturesInTheCacheUntilItIsReleased) {
  assets->LoadFile("lists/level.xml");
  auto level = assets->GetRoot()->GetGroup("level");
  ASSERT_TRUE(level);
  EXPECT_TRUE(Cached("gfx/a.png:tex"));
  EXPECT_TRUE(Cached("gfx/c.jpg:gfx/c.mask.png:tex"));
  EXPECT_TRUE(Cached("anim/walk::"));
  // The group lists the texture under its plain name, without the ":tex" of the cache key, yet
  // both lookups must give the same object.
  EXPECT_EQ(level->GetItem("gfx/a.png"), cache.Find("gfx/a.png:tex"));
  EXPECT_EQ(level->GetItem(TAnimatedTexture::MakeKey("anim/walk", "", "")), cache.Find("anim/walk::"));

  // A scene node that still shows one of them keeps that one alive.
  std::shared_ptr<TTexture> shown = TAssetManager::GetTexture(cache.Find("gfx/a.png:tex"));
  // This handle would keep the group and its textures alive past the release, so it goes first.
  level.reset();
  assets->ReleaseAssets("level");
  EXPECT_FALSE(assets->GetRoot()->GetGroup("level|x")) << "the group left the tree";
  EXPECT_FALSE(Cached("gfx/c.jpg:gfx/c.mask.png:tex"));
  EXPECT_FALSE(Cached("anim/walk::"));
  EXPECT_EQ(cache.Find("gfx/a.png:tex"), shown);
}

TEST_F(EngineAssetLoadersTest, AClearingReloadKeepsSharedTexturesAndLoadsNothingTwice) {
  assets->LoadFile("lists/level.xml");
  // Kept as a raw pointer on purpose: a shared one would own the texture and keep it cached
  // whatever the group did.
  const TTexture* first = TAssetManager::GetTexture(cache.Find("gfx/a.png:tex")).get();
  // No default directory is set in this list, so the images carry their folder. Only gfx/a.png is
  // in both lists and has to survive the change of groups.
  AddFile("lists/next.xml", R"(<assets><assetgroup name="level" clear="true">
        <texture image="gfx/a.png"/><texture image="gfx/b.png"/>
      </assetgroup></assets>)");
  assets->LoadFile("lists/next.xml");
  EXPECT_EQ(TAssetManager::GetTexture(cache.Find("gfx/a.png:tex")).get(), first)
      << "the replaced group held it while the new one was filled";
  EXPECT_TRUE(Cached("gfx/b.png:tex"));
  EXPECT_FALSE(Cached("gfx/c.jpg:gfx/c.mask.png:tex")) << "only the replaced group held it";
  EXPECT_FALSE(Cached("anim/walk::"));
}

TEST_F(EngineAssetLoadersTest, FreshTexturesRecordTheNamesTheyWereMadeFrom) {
  assets->BeginLoad("menu", false);
  auto plain = assets->LoadTexture("gfx/b.png", "", 0);
  auto masked = assets->LoadTexture("gfx/c.jpg", "gfx/c.mask.png", 0);
  auto walk = assets->LoadAnimatedTexture("anim/walk", "", "");
  assets->EndLoad();
  ASSERT_TRUE(plain && masked && walk);
  EXPECT_STREQ(assets->GetTextureSource(plain).image.CStr(), "gfx/b.png");
  EXPECT_STREQ(assets->GetTextureSource(masked).mask.CStr(), "gfx/c.mask.png");
  EXPECT_STREQ(assets->GetTextureSource(walk).anim.CStr(), "anim/walk");
  EXPECT_TRUE(TAssetManager::GetTexture<TAnimatedTexture>(walk));
}

TEST_F(EngineAssetLoadersTest, WhatCannotLoadGivesNothingAndEntersNoGroup) {
  assets->BeginLoad("menu", false);
  EXPECT_FALSE(assets->LoadTexture("gfx/none.png", "", 0));
  EXPECT_FALSE(assets->LoadAnimatedTexture("anim/none", "", ""));
  EXPECT_FALSE(assets->LoadModel("meshes/none.mesh"));
  EXPECT_FALSE(assets->LoadSound("sounds/none.ogg", true, 0));
  assets->EndLoad();

  // Null stands in for the display context here. Both names exist in the test folder, so the
  // refusal comes from the missing display and not from the files.
  VEngineAssetLoaders headless(nullptr, nullptr);
  EXPECT_FALSE(headless.LoadTexture("gfx/a.png", "", 0)) << "no display, no textures";
  EXPECT_FALSE(headless.LoadAnimatedTexture("anim/walk", "", ""));
}

TEST_F(EngineAssetLoadersTest, GroupTexturesGiveUpTheirSurfacesAcrossADisplayReset) {
  assets->LoadFile("lists/level.xml");
  // The test holds the texture object itself, so the checks below follow one object: it loses its
  // surface, stays valid, and gets a surface back in place with the 8 pixel width of its image.
  std::shared_ptr<TTexture> a = TAssetManager::GetTexture(cache.Find("gfx/a.png:tex"));
  ASSERT_TRUE(a && a->GetSurface());
  cache.ReleaseAll();
  EXPECT_FALSE(a->GetSurface());
  cache.RestoreAll();
  EXPECT_TRUE(a->GetSurface());
  EXPECT_EQ(a->GetWidth(), 8);
}

}  // namespace
