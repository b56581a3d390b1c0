#pragma once

#include <cstdint>
#include <string>

#include "host/display/memory/png_file.h"

// The comparison of a drawn picture with its reference PNG that every
// picture test makes: channel by channel within a tolerance, the worst
// difference and where it is reported on failure, and the drawn picture
// written beside the test ("actual_<name>") so it can be looked at or taken
// as the new reference.
namespace test_support {

// Whether the alpha channel takes part: a back buffer keeps none.
enum class PictureAlpha { kCompared, kIgnored };

// The largest difference of one channel between two pictures of one size,
// and the first pixel where it occurs.
struct PictureDifference {
  int worst = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};

PictureDifference ComparePictures(const host::display::memory::Picture& actual,
                                  const host::display::memory::Picture& expected, PictureAlpha alpha);

// Reads the reference picture at `referencePath` and expects `actual` to
// have its size and to lie within `tolerance` of it on every channel. On a
// failure the drawn picture is written as "actual_<file name>" in the
// current folder (the test's working folder).
void ExpectMatchesReference(const host::display::memory::Picture& actual, const std::string& referencePath,
                            int tolerance, PictureAlpha alpha = PictureAlpha::kCompared);

}  // namespace test_support
