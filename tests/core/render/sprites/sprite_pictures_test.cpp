// Sprites drawn on the memory display, compared with the pictures that
// tools/textfixtures writes (regenerate them only after a look by eye).
#include <gtest/gtest.h>

#include <string>

#include "sprite_scenes.h"
#include "support/reference_picture.h"
#include "text_scenes.h"

namespace {

using host::display::memory::Picture;

TEST(SpritePictures, ScenesMatchTheirReferencePictures) {
  for (const auto& scene : textfixtures::SpriteScenes()) {
    SCOPED_TRACE(scene.name);
    const std::string path = std::string(ENGINE_SOURCE_DIR "/tests/core/render/sprites/data") +
                             "/" + textfixtures::FixtureName(scene);
    // The back buffer keeps no alpha.
    test_support::ExpectMatchesReference(textfixtures::DrawSpriteScene(scene), path, scene.tolerance,
                                         test_support::PictureAlpha::kIgnored);
  }
}

}  // namespace
