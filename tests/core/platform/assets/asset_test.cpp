#include "core/platform/assets/asset.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/platform/assets/asset_manager.h"
#include "test_assets.h"

namespace {

TEST(TAssetTest, KindTestAcceptsOwnTokenAndBasesOnly) {
  Journal journal;
  auto plain = std::make_shared<TAsset>();
  auto picture = std::make_shared<Picture>(&journal, "p");
  auto moving = std::make_shared<MovingPicture>(&journal, "m");
  auto noise = std::make_shared<Noise>();

  EXPECT_STREQ(plain->GetClassName(), "TAsset");
  EXPECT_TRUE(plain->IsKindOf(TAsset::TypeId()));
  EXPECT_FALSE(plain->IsKindOf(Picture::TypeId()));
  EXPECT_TRUE(moving->IsKindOf(MovingPicture::TypeId()));
  EXPECT_TRUE(moving->IsKindOf(Picture::TypeId()));
  EXPECT_TRUE(moving->IsKindOf(TAsset::TypeId()));
  EXPECT_FALSE(picture->IsKindOf(MovingPicture::TypeId()));
  EXPECT_FALSE(noise->IsKindOf(Picture::TypeId()));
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
  EXPECT_EQ(moving.use_count(), 2);
  EXPECT_EQ(AssetCast<Picture>(noise.get()), nullptr);
  EXPECT_EQ(AssetCast<Picture>(nullptr), nullptr);

  // The texture look-up is the same cast, for the renderer's texture class.
  EXPECT_EQ(TAssetManager::GetTexture<Picture>(std::shared_ptr<TAsset>(moving)).get(), moving.get());
  EXPECT_EQ(TAssetManager::GetTexture<Picture>(std::shared_ptr<TAsset>(noise)), nullptr);
  EXPECT_EQ(TAssetManager::GetTexture<Picture>(std::shared_ptr<TAsset>()), nullptr);

  // An asset that no shared pointer owns cannot be handed out as one.
  Noise onStack;
  EXPECT_EQ(AssetCast<Noise>(&onStack), nullptr);
}

}  // namespace
