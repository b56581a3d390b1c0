#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixture_scenes.h"
#include "host/display/memory/png_file.h"

namespace host::display {
namespace {

// Each scene drawn by the device matches the reference picture drawn by the
// fixture tool's plain rasteriser, channel by channel within the scene's
// tolerance (a wrong fill, filter, address or blend rule is far outside it).
TEST(ReferencePictures, DeviceMatchesTheReferenceRasteriser) {
  for (const auto& scene : displayfixtures::FixtureScenes()) {
    memory::Picture expected;
    const std::string path = std::string(ENGINE_TEST_DATA_DIR) + "/" + displayfixtures::FixtureName(scene);
    ASSERT_TRUE(memory::ReadPng(path, expected)) << path;
    const memory::Picture actual = displayfixtures::DrawOnDevice(scene);
    ASSERT_EQ(actual.width, expected.width) << scene.name;
    ASSERT_EQ(actual.height, expected.height) << scene.name;
    int worst = 0, wx = 0, wy = 0;
    for (uint32_t y = 0; y < actual.height; ++y) {
      for (uint32_t x = 0; x < actual.width; ++x) {
        for (int shift : {24, 16, 8, 0}) {
          const int a = (actual.At(x, y) >> shift) & 0xFF, e = (expected.At(x, y) >> shift) & 0xFF;
          if (std::abs(a - e) > worst) {
            worst = std::abs(a - e);
            wx = static_cast<int>(x);
            wy = static_cast<int>(y);
          }
        }
      }
    }
    EXPECT_LE(worst, scene.tolerance) << scene.name << ": worst at " << wx << "," << wy << " device " << std::hex
                                      << actual.At(wx, wy) << " reference " << expected.At(wx, wy);
    if (worst > scene.tolerance) memory::WritePng("actual_" + displayfixtures::FixtureName(scene), actual);
  }
}

}  // namespace
}  // namespace host::display
