#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/events/easing_curves.h"

// The kinds of transform track, declared once: name and value. Scripts see
// the same list in the Lua table TRANSFORM_TYPE.
#define TRANSFORM_TYPE_LIST(X) \
  X(kScale, 0)                 \
  X(kRotate, 1)                \
  X(kTranslate, 2)             \
  X(kRadialTranslate, 3)       \
  X(kAlpha, 4)                 \
  X(kTint, 5)                  \
  X(kBlend, 6)                 \
  X(kGlow, 7)

enum class TransformType : int32_t {
#define TRANSFORM_TYPE_ENUM(name, value) name = value,
  TRANSFORM_TYPE_LIST(TRANSFORM_TYPE_ENUM)
#undef TRANSFORM_TYPE_ENUM
};

// How a track moves from its start to its end, declared once; the Lua table
// INTERP_TYPE holds the same names.
#define INTERP_TYPE_LIST(X) \
  X(kConstant, 0)           \
  X(kLinear, 1)             \
  X(kSin, 2)                \
  X(kCos, 3)                \
  X(kInterpFunc, 4)

enum class InterpType : int32_t {
#define INTERP_TYPE_ENUM(name, value) name = value,
  INTERP_TYPE_LIST(INTERP_TYPE_ENUM)
#undef INTERP_TYPE_ENUM
};

// One keyframed contribution to a draw state over a normalised time 0 to 1:
// nothing before `start`, the full shape from `end` on. Owned by one effect
// or mesh vertex and not changed after it is set up.
struct VTransformTrack {
  static constexpr size_t kMaxValues = 3;

  TransformType type = TransformType::kScale;
  // Kept as the integer read, so that unknown kinds evaluate as linear.
  int32_t interp = static_cast<int32_t>(InterpType::kConstant);
  int32_t count = 0;
  // Cycles over the track for kSin and kCos.
  float param = 1.0f;
  float start = 0.0f;
  float end = 0.0f;
  std::array<float, kMaxValues> values{};
  std::unique_ptr<KSimpleInterpolate> easing;
};

using VTrackPtr = std::unique_ptr<VTransformTrack>;
// Tracks by type, each list in the order the tracks were added.
using VTrackSet = std::map<TransformType, std::vector<VTrackPtr>>;
