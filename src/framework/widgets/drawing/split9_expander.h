#pragma once

#include <array>
#include <memory>

#include "base/math/vec2.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/nodes/draw_state.h"

class ISceneRenderer;
class TTexture;
class VLuaTable;

// Draws an image stretched to any size while its four margins keep their
// size: the image is cut into a 3 x 3 grid by a left, top, right and bottom
// margin (in image pixels); corners stay as they are, edges stretch along
// their length and the centre both ways. A target smaller than two margins
// together shrinks both margins alike, showing the outer part of each corner
// at its natural scale. Parts are stretched, never tiled or rounded.
class VSplit9Expander {
 public:
  // The three vertical strips drawn: columns 0-1, 2-3 and 4-5 of the grid,
  // each eight vertices (rows 0 to 3, left vertex then right).
  using Strips = std::array<VSceneQuadDraw, 3>;
  // What the grid is cut from: the image's size, the size of the surface
  // that holds it (texture coordinate 1) and where the image starts on it
  // (an animation's frame: its place on the sheet).
  struct ImageSize {
    float width = 0.0f;
    float height = 0.0f;
    float surfaceWidth = 0.0f;
    float surfaceHeight = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
  };

  explicit VSplit9Expander(const TVec2& topLeft = TVec2(), const TVec2& bottomRight = TVec2())
      : mTopLeft(topLeft), mBottomRight(bottomRight) {}
  virtual ~VSplit9Expander() = default;

  // Reads the margins: "split9" = {x1, y1, x2, y2} when it is a table (an
  // element that is not a number keeps its margin), else the keys "x1",
  // "y1", "x2" and "y2" (absent keys keep theirs).
  void Apply(const VLuaTable& table);
  // Draws the texture nine-sliced over width x height of the node's space,
  // centred on its origin unless the drawing state gives a centre, cut to
  // the state's source rectangle when it has one. An animation is cut from
  // its current frame (the source rectangle counted within the frame), and
  // draws nothing while no frame is current. Nothing without a texture.
  void Layout(ISceneRenderer* renderer, const std::shared_ptr<TTexture>& texture, float width, float height,
              const VDrawSpec& drawState) const;
  // The strips Layout draws; false when there is nothing to draw (an image
  // surface without size, or a drawing state whose alpha is not above 0).
  bool BuildStrips(const ImageSize& image, float width, float height, const VDrawSpec& drawState, Strips& out) const;

  TVec2 GetTopLeft() const { return mTopLeft; }
  TVec2 GetBottomRight() const { return mBottomRight; }

 private:
  TVec2 mTopLeft;      // x1, y1: left and top margins
  TVec2 mBottomRight;  // x2, y2: right and bottom margins
};
