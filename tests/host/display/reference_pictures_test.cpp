#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixture_scenes.h"
#include "host/display/memory/png_file.h"
#include "support/reference_picture.h"

namespace host::display {
namespace {

// Each scene drawn by the device matches the reference picture drawn by the
// fixture tool's plain rasteriser, channel by channel within the scene's
// tolerance (a wrong fill, filter, address or blend rule is far outside it).
TEST(ReferencePictures, DeviceMatchesTheReferenceRasteriser) {
  for (const auto& scene : displayfixtures::FixtureScenes()) {
    SCOPED_TRACE(scene.name);
    const std::string path = std::string(ENGINE_SOURCE_DIR "/tests/host/display/data") + "/" +
                             displayfixtures::FixtureName(scene);
    test_support::ExpectMatchesReference(displayfixtures::DrawOnDevice(scene), path, scene.tolerance);
  }
}

}  // namespace
}  // namespace host::display
