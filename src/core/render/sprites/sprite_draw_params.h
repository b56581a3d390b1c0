#pragma once

#include <cstdint>

#include "base/math/color_f.h"
#include "base/math/matrix3.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/render/renderer/draw_params.h"

// The 2-D draw record of a sprite: its transform, alpha, flips, optional
// source rectangle and centre, colour and blend mode. Its flag bits and
// blend values are those of the renderer's TDrawParams, which a sprite's
// texture is drawn with.
struct TSpriteDrawParams {
  enum Flag : uint32_t {
    kFlipX = TDrawParams::kFlipHorizontal,
    kFlipY = TDrawParams::kFlipVertical,
    kSourceRect = TDrawParams::kSourceGiven,  // `source` gives the part of the texture drawn
    kCentre = TDrawParams::kCentreGiven,      // `centre` gives the point the transform turns about
  };
  // Blend mode taken from the parent record.
  static constexpr int32_t kInheritBlend = TDrawParams::kKeepBlend;

  TMatrix3 matrix;
  float alpha = 1.0f;
  uint32_t flags = 0;
  int32_t blendMode = kInheritBlend;
  TVec2 centre;
  TRect source;
  TColorF colour{1.0f, 1.0f, 1.0f, 1.0f};

  // This record under a parent: the own transform first, then the
  // parent's; alphas multiply; the parent's flips toggle ours; an inherited
  // blend mode becomes the parent's. Colour, centre and source stay ours.
  // The same record as the renderer's texture draws take it.
  TDrawParams ToDrawParams() const {
    TDrawParams out;
    out.transform = matrix;
    out.centre = centre;
    out.colour = colour;
    out.alpha = alpha;
    out.source = source;
    out.flags = flags;
    out.blend = blendMode;
    return out;
  }

  TSpriteDrawParams Under(const TSpriteDrawParams& parent) const {
    TSpriteDrawParams out = *this;
    TMatrix3::Multiply(out.matrix, matrix, parent.matrix);
    out.alpha = alpha * parent.alpha;
    out.flags ^= parent.flags & (kFlipX | kFlipY);
    if (out.blendMode == kInheritBlend) out.blendMode = parent.blendMode;
    return out;
  }
};
