#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "renderer_scenes.h"

namespace scenewinfixtures {

// One drawing of the scene window's routines on a 24 x 24 display over the
// display fixtures' background, with the arguments as plain values, and the
// renderer scene (2-D triangles in pixels, blend mode, texture) that the
// drawing must come out as, written from the routines' rules: corners under
// the draw state's transform, colour times tint, flips swapping texture
// coordinates, the outline's band.
struct SceneQuadPicture {
  enum class Call {
    kFillRect,
    kFrameRect,
    kTextureQuad,  // the display fixtures' 4 x 4 checker texture
    kWindowTexture,  // a 2-D window frozen into a texture, then drawn
  };

  std::string name;
  Call call = Call::kFillRect;
  // Rectangle (left, top, right, bottom) of fills and outlines; for the
  // window: its position and size (x, y, width, height).
  int32_t rect[4] = {};
  float colour[4] = {1, 1, 1, 1};
  // The draw state: tint, translation, uniform scale, flips, centre (when
  // set) and blend mode.
  float tint[4] = {1, 1, 1, 1};
  float translation[2] = {};
  float scale = 1.0f;
  bool flipHorizontal = false;
  bool flipVertical = false;
  bool centreSet = false;
  float centre[2] = {};
  int32_t blend = 0;
  // Outline thickness and side; for the window: the rectangle its child
  // fills, in window coordinates, with `colour`.
  int32_t thickness = 1;
  bool inside = false;
  int32_t childRect[4] = {};

  displayfixtures::RendererScene expected;
};

std::vector<SceneQuadPicture> SceneQuadPictures();

inline std::string FixtureName(const SceneQuadPicture& picture) { return "scenewin_" + picture.name + ".png"; }

}  // namespace scenewinfixtures
