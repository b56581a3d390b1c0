/*
 * Checks the asset manager as a table of names that refers to assets without owning them. Tests
 * hold the only shared pointers, so dropping one kills the asset while its entry stays behind,
 * empty. The pictures write each release and restore into a journal, which shows which assets a
 * sweep reached and in what order. ReleaseAll also clears out dead entries; RestoreAll leaves
 * them.
 */
#include "core/platform/assets/asset_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_assets.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(TAssetManagerTest, FindReturnsLiveAssetWithoutKeepingItAlive) {
  Journal journal;
  TAssetManager manager;
  auto picture = std::make_shared<Picture>(&journal, "p");
  manager.Add("images/a.png", picture);

  EXPECT_EQ(manager.Find("images/a.png").get(), picture.get());
  // The pointer Find returned is gone by the end of the statement above, so only the test's own
  // reference counts.
  EXPECT_EQ(picture.use_count(), 1);

  picture.reset();
  EXPECT_EQ(manager.Find("images/a.png"), nullptr);
  // Find reports the dead asset as null but does not erase its name; a later Add fills the same
  // entry again.
  EXPECT_TRUE(manager.HasEntry("images/a.png"));

  auto replacement = std::make_shared<Picture>(&journal, "q");
  manager.Add("images/a.png", replacement);
  EXPECT_EQ(manager.Find("images/a.png").get(), replacement.get());
}

// Looking up a name is not free of side effects: a miss inserts an empty entry. HasEntry is what
// tells such an entry from an absent one, as Find gives null for both.
TEST(TAssetManagerTest, FindOfUnknownNameLeavesEmptyEntryUntilReleaseAll) {
  Journal journal;
  TAssetManager manager;
  EXPECT_EQ(manager.Find("never/added"), nullptr);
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
  // Adding null under a known name overwrites the entry, although the picture itself is still
  // alive.
  manager.Add("scripts/broken.lua", nullptr);
  EXPECT_EQ(manager.Find("scripts/broken.lua"), nullptr);
  EXPECT_EQ(picture.use_count(), 1);
}

// Names are compared exactly, with no folding of case and no folder prefix added or removed.
TEST(TAssetManagerTest, NamesAreKeysAsGiven) {
  Journal journal;
  TAssetManager manager;
  auto lower = std::make_shared<Picture>(&journal, "lower");
  auto upper = std::make_shared<Picture>(&journal, "upper");
  manager.Add("a.png", lower);
  manager.Add("A.PNG", upper);
  EXPECT_EQ(manager.Find("a.png").get(), lower.get());
  EXPECT_EQ(manager.Find("A.PNG").get(), upper.get());
  EXPECT_EQ(manager.Find("assets/a.png"), nullptr);
}

TEST(TAssetManagerTest, ReleaseAllReleasesLiveInNameOrderAndErasesDead) {
  Journal journal;
  TAssetManager manager;
  auto c = std::make_shared<Picture>(&journal, "c");
  auto a = std::make_shared<MovingPicture>(&journal, "a");
  auto dead = std::make_shared<Picture>(&journal, "dead");
  manager.Add("c", c);
  manager.Add("b-dead", dead);
  manager.Add("a", a);
  manager.Find("d-empty");
  // The temporary pointer is the sole owner, so this entry is dead as soon as the statement ends.
  // Being last in name order, it makes the sweep erase at the very end of the table.
  manager.Add("e-dead", std::make_shared<Picture>(&journal, "gone"));  // last entry, dies at once
  dead.reset();

  manager.ReleaseAll();
  EXPECT_THAT(journal, ElementsAre("release:a", "release:c"));
  EXPECT_TRUE(manager.HasEntry("a"));
  EXPECT_TRUE(manager.HasEntry("c"));
  // Of five entries, b-dead, d-empty and e-dead are erased; a and c remain.
  EXPECT_EQ(manager.GetEntryCount(), 2u);
  // The sweep keeps no reference to an asset after it has called Release.
  EXPECT_EQ(a.use_count(), 1);

  journal.clear();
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
  EXPECT_TRUE(manager.HasEntry("dropped"));
}

TEST(TAssetManagerTest, RemoveErasesOnlyThatEntry) {
  Journal journal;
  TAssetManager manager;
  auto target = std::make_shared<Picture>(&journal, "t");
  manager.Add("render-target", target);
  // One asset may stand under two names; removing one leaves the other usable, and removing an
  // unknown name does nothing.
  manager.Add("other", target);
  manager.Remove("render-target");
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
  // Destroying the manager is not a ReleaseAll: the picture gets no Release call.
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_EQ(picture.use_count(), 1);
}

TEST(TAssetManagerTest, InstanceIsTheInstalledManagerUntilItGoes) {
  EXPECT_EQ(TAssetManager::Get(), nullptr);
  {
    TAssetManager manager;
    TAssetManager::SetInstance(&manager);
    EXPECT_EQ(TAssetManager::Get(), &manager);
  }
  // A manager that is still installed takes itself out when destroyed, so Get never returns a
  // dangling pointer here.
  EXPECT_EQ(TAssetManager::Get(), nullptr);

  TAssetManager other;
  TAssetManager::SetInstance(&other);
  TAssetManager::SetInstance(nullptr);
  EXPECT_EQ(TAssetManager::Get(), nullptr);
}

}  // namespace
