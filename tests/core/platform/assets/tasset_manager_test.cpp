/*
 * Checks run-time kinds of assets, the cast built on them, and the manager that finds assets by
 * name. A small family of test classes stands in for real assets; its pictures log their release
 * and restore calls in a journal owned by the test. The manager only observes: tests hold the
 * shared pointers, and an asset dies when they let go, leaving an empty entry. ReleaseAll drops
 * such entries while RestoreAll passes over them.
 */
#include "core/platform/assets/tasset_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the assets of a test did, in order: "release:<tag>", "restore:<tag>".
using Journal = std::vector<std::string>;

// A three-level family like the engine's textures and sounds: picture,
// moving picture (a picture), noise (not a picture).
class Picture : public TAsset {
  // Takes the class and its direct base, which is how the kind test can climb from a class to its
  // ancestors. The constructor below is called from outside, so the macro has to leave access
  // public.
  DECLARE_KIND(Picture, TAsset)

  Picture(Journal* journal, std::string tag) : mJournal(journal), mTag(std::move(tag)) {}
  void Release() override { mJournal->push_back("release:" + mTag); }
  void Restore() override { mJournal->push_back("restore:" + mTag); }

 private:
  // Not owned. Tests declare the journal before their pictures, so it is destroyed after them.
  Journal* mJournal;
  std::string mTag;
};

// Inherits the constructor, Release and Restore, so its journal lines look just like a Picture's.
class MovingPicture : public Picture {
  DECLARE_KIND(MovingPicture, Picture)

  using Picture::Picture;
};

// A sibling of Picture that shares only the TAsset base; it is there to make kind tests and casts
// fail.
class Noise : public TAsset {
  DECLARE_KIND(Noise, TAsset)
};

TEST(TAssetTest, KindTestAcceptsOwnTokenAndBasesOnly) {
  Journal journal;
  auto plain = std::make_shared<TAsset>();
  auto picture = std::make_shared<Picture>(&journal, "p");
  auto moving = std::make_shared<MovingPicture>(&journal, "m");
  auto noise = std::make_shared<Noise>();

  EXPECT_STREQ(plain->GetClassName(), "TAsset");
  EXPECT_TRUE(plain->IsKindOf(TAsset::TypeId()));
  // The test goes upwards only: an object is of its own kind and its bases' kinds, not of a kind
  // derived from it.
  EXPECT_FALSE(plain->IsKindOf(Picture::TypeId()));
  EXPECT_TRUE(moving->IsKindOf(MovingPicture::TypeId()));
  EXPECT_TRUE(moving->IsKindOf(Picture::TypeId()));
  EXPECT_TRUE(moving->IsKindOf(TAsset::TypeId()));
  EXPECT_FALSE(picture->IsKindOf(MovingPicture::TypeId()));
  EXPECT_FALSE(noise->IsKindOf(Picture::TypeId()));
  // Each class has a token of its own, and asking again gives the same one, so tokens can be
  // compared for equality.
  EXPECT_NE(Picture::TypeId(), MovingPicture::TypeId());
  EXPECT_EQ(Picture::TypeId(), Picture::TypeId());

  // The base's release and restore do nothing and may be called any time.
  plain->Release();
  plain->Restore();
}

TEST(TAssetTest, CastFollowsKindTestAndSharesOwnership) {
  Journal journal;
  auto moving = std::make_shared<MovingPicture>(&journal, "m");
  auto noise = std::make_shared<Noise>();

  std::shared_ptr<Picture> asPicture = AssetCast<Picture>(moving.get());
  ASSERT_EQ(asPicture.get(), moving.get());
  // The cast result is a second owner in the same count as the original pointer, not a separate
  // count over the same object.
  EXPECT_EQ(moving.use_count(), 2);
  EXPECT_EQ(AssetCast<Picture>(noise.get()), nullptr);
  // A null asset and one of the wrong kind both give an empty pointer, so callers need a single
  // check.
  EXPECT_EQ(AssetCast<Picture>(nullptr), nullptr);

  // The texture look-up is the same cast, for the renderer's texture class.
  EXPECT_EQ(TAssetManager::GetTexture<Picture>(std::shared_ptr<TAsset>(moving)).get(), moving.get());
  EXPECT_EQ(TAssetManager::GetTexture<Picture>(std::shared_ptr<TAsset>(noise)), nullptr);
  EXPECT_EQ(TAssetManager::GetTexture<Picture>(std::shared_ptr<TAsset>()), nullptr);

  // An asset that no shared pointer owns cannot be handed out as one.
  Noise onStack;
  // The kind matches here, yet the result is empty rather than an exception, because no shared
  // count exists to join.
  EXPECT_EQ(AssetCast<Noise>(&onStack), nullptr);
}

TEST(TAssetManagerTest, FindReturnsLiveAssetWithoutKeepingItAlive) {
  Journal journal;
  TAssetManager manager;
  auto picture = std::make_shared<Picture>(&journal, "p");
  manager.Add("images/a.png", picture);

  EXPECT_EQ(manager.Find("images/a.png").get(), picture.get());
  // Neither Add nor the finished Find left a reference behind; the test is still the sole owner.
  EXPECT_EQ(picture.use_count(), 1);

  picture.reset();
  EXPECT_EQ(manager.Find("images/a.png"), nullptr);
  // The name outlives its asset, and adding a replacement under it makes Find work again.
  EXPECT_TRUE(manager.HasEntry("images/a.png"));

  auto replacement = std::make_shared<Picture>(&journal, "q");
  manager.Add("images/a.png", replacement);
  EXPECT_EQ(manager.Find("images/a.png").get(), replacement.get());
}

TEST(TAssetManagerTest, FindOfUnknownNameLeavesEmptyEntryUntilReleaseAll) {
  Journal journal;
  TAssetManager manager;
  EXPECT_EQ(manager.Find("never/added"), nullptr);
  // The failed Find itself created this entry. RestoreAll keeps it, and ReleaseAll is the sweep
  // that removes it.
  EXPECT_TRUE(manager.HasEntry("never/added"));

  manager.RestoreAll();
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_TRUE(manager.HasEntry("never/added"));

  manager.ReleaseAll();
  EXPECT_FALSE(manager.HasEntry("never/added"));
  EXPECT_EQ(manager.GetEntryCount(), 0u);
}

TEST(TAssetManagerTest, AddOfEmptyPointerMakesFindEmpty) {
  Journal journal;
  TAssetManager manager;
  auto picture = std::make_shared<Picture>(&journal, "p");
  manager.Add("scripts/broken.lua", picture);
  manager.Add("scripts/broken.lua", nullptr);
  EXPECT_EQ(manager.Find("scripts/broken.lua"), nullptr);
  // The picture is untouched by the overwrite; only the entry has forgotten it.
  EXPECT_EQ(picture.use_count(), 1);
}

TEST(TAssetManagerTest, NamesAreKeysAsGiven) {
  Journal journal;
  TAssetManager manager;
  auto lower = std::make_shared<Picture>(&journal, "lower");
  auto upper = std::make_shared<Picture>(&journal, "upper");
  manager.Add("a.png", lower);
  manager.Add("A.PNG", upper);
  EXPECT_EQ(manager.Find("a.png").get(), lower.get());
  EXPECT_EQ(manager.Find("A.PNG").get(), upper.get());
  // A path with a folder in front is another key, even when the rest of the name matches.
  EXPECT_EQ(manager.Find("assets/a.png"), nullptr);
}

// Entries are added out of order to show that the sweep follows the names: a comes before c
// although c was added first.
TEST(TAssetManagerTest, ReleaseAllReleasesLiveInNameOrderAndErasesDead) {
  Journal journal;
  TAssetManager manager;
  auto c = std::make_shared<Picture>(&journal, "c");
  auto a = std::make_shared<MovingPicture>(&journal, "a");
  auto dead = std::make_shared<Picture>(&journal, "dead");
  manager.Add("c", c);
  manager.Add("b-dead", dead);
  manager.Add("a", a);
  // This lookup is made for its side effect, an empty entry that never had an asset.
  manager.Find("d-empty");
  manager.Add("e-dead", std::make_shared<Picture>(&journal, "gone"));  // last entry, dies at once
  dead.reset();

  manager.ReleaseAll();
  EXPECT_THAT(journal, ElementsAre("release:a", "release:c"));
  EXPECT_TRUE(manager.HasEntry("a"));
  EXPECT_TRUE(manager.HasEntry("c"));
  // Five entries went in and the three without a live asset are gone, including the last one in
  // the table.
  EXPECT_EQ(manager.GetEntryCount(), 2u);
  EXPECT_EQ(a.use_count(), 1);

  journal.clear();
  // Released assets stay registered, so the restore sweep reaches the same two in the same order.
  manager.RestoreAll();
  EXPECT_THAT(journal, ElementsAre("restore:a", "restore:c"));
}

TEST(TAssetManagerTest, RestoreAllSkipsDeadEntriesAndKeepsThem) {
  Journal journal;
  TAssetManager manager;
  auto kept = std::make_shared<Picture>(&journal, "kept");
  manager.Add("kept", kept);
  manager.Add("dropped", std::make_shared<Picture>(&journal, "dropped"));

  manager.RestoreAll();
  EXPECT_THAT(journal, ElementsAre("restore:kept"));
  // Unlike ReleaseAll, RestoreAll does not tidy up: the dead entry is skipped but kept.
  EXPECT_TRUE(manager.HasEntry("dropped"));
}

TEST(TAssetManagerTest, RemoveErasesOnlyThatEntry) {
  Journal journal;
  TAssetManager manager;
  auto target = std::make_shared<Picture>(&journal, "t");
  manager.Add("render-target", target);
  manager.Add("other", target);
  manager.Remove("render-target");
  // Removing a name that was never added is allowed and changes nothing.
  manager.Remove("not-there");
  EXPECT_FALSE(manager.HasEntry("render-target"));
  EXPECT_EQ(manager.Find("other").get(), target.get());
}

TEST(TAssetManagerTest, DestructionDropsEntriesWithoutTouchingAssets) {
  Journal journal;
  auto picture = std::make_shared<Picture>(&journal, "p");
  {
    TAssetManager manager;
    manager.Add("p", picture);
  }
  // The destructor forgets the entries without calling Release, so assets may outlive the manager
  // unchanged.
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_EQ(picture.use_count(), 1);
}

TEST(TAssetManagerTest, InstanceIsTheInstalledManagerUntilItGoes) {
  // Needs a process in which no manager is installed yet; the test ends with none installed
  // either.
  EXPECT_EQ(TAssetManager::Get(), nullptr);
  {
    TAssetManager manager;
    TAssetManager::SetInstance(&manager);
    EXPECT_EQ(TAssetManager::Get(), &manager);
  }
  // The installed manager clears the instance as it is destroyed, with no SetInstance(nullptr) by
  // the caller.
  EXPECT_EQ(TAssetManager::Get(), nullptr);

  TAssetManager other;
  TAssetManager::SetInstance(&other);
  // Passing null uninstalls a manager that is still alive.
  TAssetManager::SetInstance(nullptr);
  EXPECT_EQ(TAssetManager::Get(), nullptr);
}

}  // namespace
