// Sprites drawn on the memory display, compared with the pictures that
// tools/textfixtures writes (regenerate them only after a look by eye).
#include <gtest/gtest.h>

#include <string>

#include "sprite_scenes.h"
#include "text_scenes.h"

namespace {

using host::display::memory::Picture;

TEST(SpritePictures, ScenesMatchTheirReferencePictures) {
  for (const auto& scene : textfixtures::SpriteScenes()) {
    Picture expected;
    const std::string path =
        std::string(ENGINE_TEST_DATA_DIR) + "/" + textfixtures::FixtureName(scene);
    ASSERT_TRUE(host::display::memory::ReadPng(path, expected)) << path;
    const Picture actual = textfixtures::DrawSpriteScene(scene);
    ASSERT_EQ(actual.width, expected.width) << scene.name;
    ASSERT_EQ(actual.height, expected.height) << scene.name;
    // The back buffer keeps no alpha.
    const int worst = textfixtures::WorstDifference(actual, expected, false);
    EXPECT_LE(worst, scene.tolerance) << scene.name;
    if (worst > scene.tolerance)
      host::display::memory::WritePng("actual_" + textfixtures::FixtureName(scene), actual);
  }
}

}  // namespace
