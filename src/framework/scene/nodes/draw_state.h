#pragma once

#include <cstdint>

#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "base/math/vec3.h"

// The flag bits of a draw state.
enum class DrawFlag : uint32_t {
  kFlipHorizontal = 1u << 0,
  kFlipVertical = 1u << 1,
  kSourceRect = 1u << 2,
  kCenter = 1u << 3,
  kLighting = 1u << 4,
  kSnap = 1u << 5,
};

// A tint with alpha, multiplied into what is drawn.
struct VTint {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  bool operator==(const VTint&) const = default;
};

// The drawing state a node carries and hands down its subtree: transform (row
// vectors, translation in the fourth row), tint, source rectangle,
// registration point, flags and blend mode. A plain value.
class VSceneDescription;
class VLuaTable;

class VDrawSpec {
 public:
  // Blend byte meaning "take the parent's".
  static constexpr uint8_t kInheritBlend = 255;
  static constexpr float kTwoPi = 6.2831854820251465f;

  TMatrix4 transform;
  VTint tint;
  TRect source;
  TVec3 centre;
  uint32_t flags = 0;
  uint8_t blend = kInheritBlend;

  VDrawSpec() = default;
  VDrawSpec(const TVec2& position, const TVec2& scale, float rotation);

  void Assign(const VDrawSpec& o) { *this = o; }

  // This (child) state combined with the parent's, 2-D: only the affine part.
  VDrawSpec Combine(const VDrawSpec& parent) const;
  // The same with the full 4 x 4 product, for 3-D spaces.
  VDrawSpec Apply(const VDrawSpec& parent) const;

  // Scale, then rotation (radians, +x towards +y), then translation.
  void BuildMatrix(const TVec2& position, const TVec2& scale, float rotation);
  void SetTranslation(const TVec2& t);
  // The transform read back as BuildMatrix's scale and rotation: the
  // rotation in 0 .. 2 pi and the scale that, with it, rebuilds the same
  // transform (a mirrored transform answers a negative y scale).
  float GetRotation() const;
  TVec2 GetScaleVector() const;

  bool HasFlag(DrawFlag f) const { return (flags & static_cast<uint32_t>(f)) != 0; }
  void SetFlag(DrawFlag f, bool on);
  void SetFlip(bool horizontal, bool vertical);

  TRect GetSourceRect() const;
  void SetSourceRect(const TRect& r);
  void ClearSourceRect() { SetFlag(DrawFlag::kSourceRect, false); }
  TVec3 GetCenter() const;
  void SetCenter(const TVec3& c);
  void ClearCenter() { SetFlag(DrawFlag::kCenter, false); }

  // Reads the appearance keys of a description: "center", "source",
  // "lighting", "vflip", "hflip", "tint", "alpha", "blend". Absent keys keep
  // the current values; a tint never changes the alpha.
  void ReadFromTable(const VLuaTable& table);
  // Writes the keys whose values differ from the defaults.
  void WriteDescription(VSceneDescription& out) const;

  // The blend mode the renderer receives: the byte read as signed, so that
  // "inherit" arrives as -1 (leave the blend state unchanged).
  int8_t RendererBlend() const { return static_cast<int8_t>(blend); }

 private:
  VDrawSpec CombineRest(const VDrawSpec& parent, const TMatrix4& product) const;
};
