#pragma once

#include <cstdint>

#include "base/math/color_f.h"
#include "base/math/matrix3.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"

// The record of one 2-D texture draw, built on the stack by the caller: where
// and how the image goes (transform, centre, colour, alpha), which part of it
// (source rectangle) and with which blend mode.
struct TDrawParams {
  // Flag bits.
  static constexpr uint32_t kFlipHorizontal = 0x1;
  static constexpr uint32_t kFlipVertical = 0x2;
  static constexpr uint32_t kSourceGiven = 0x4;
  static constexpr uint32_t kCentreGiven = 0x8;
  // Blend mode that leaves the renderer's current mode.
  static constexpr int32_t kKeepBlend = -1;

  // A 2-D affine matrix whose third row is the translation.
  TMatrix3 transform;
  // The point of the image that the transform places (with kCentreGiven).
  TVec2 centre;
  TColorF colour{1.0f, 1.0f, 1.0f, 1.0f};
  // The opacity that becomes the vertices' alpha (colour.a is not used).
  float alpha = 1.0f;
  // The part of the image to draw (with kSourceGiven).
  TRect source;
  uint32_t flags = 0;
  int32_t blend = kKeepBlend;

  TDrawParams() = default;
  // Positioned at `position`, uniformly scaled by `scale` (the matrix is
  // only scaled when it is not exactly 1).
  TDrawParams(const TVec2& position, float alphaValue, float scale, uint32_t flagBits)
      : alpha(alphaValue), flags(flagBits) {
    if (scale != 1.0f) {
      transform.Scale(scale);
    }
    transform.m[2][0] = position.x;
    transform.m[2][1] = position.y;
    transform.m[2][2] = 1.0f;
  }
};
