#pragma once

#include "fixture_scenes.h"

namespace displayfixtures {

// Draws a scene the plain way, pixel by pixel in double precision, straight
// from the rules: pixel centres on whole coordinates, the top-left fill
// convention, texel centres at half coordinates, exact filter weights and
// blend factors. Slow and simple; the expected pictures come from here.
host::display::memory::Picture RenderReference(const Scene& scene);

}  // namespace displayfixtures
