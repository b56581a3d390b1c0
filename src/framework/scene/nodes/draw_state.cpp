/*
 * Builds, combines, measures, saves and reads the transform, tint, blend, flags, source rectangle
 * and centre that a node is drawn with. Combining yields a new state in which the child's
 * transform acts first and the parent's second; Combine and Apply differ only in the matrix
 * product and share CombineRest for the other fields. Scale and rotation are worked out from the
 * matrix when asked for or written. The source rectangle and centre count only while their flag is
 * set, so whatever stores one also sets its flag.
 */
#include "framework/scene/nodes/draw_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/description/scene_description.h"

VDrawSpec::VDrawSpec(const TVec2& position, const TVec2& scale, float rotation) {
  BuildMatrix(position, scale, rotation);
}

VDrawSpec VDrawSpec::CombineRest(const VDrawSpec& parent, const TMatrix4& product) const {
  VDrawSpec r;
  r.transform = product;
  // Tints multiply down the tree: alpha 0.5 under a parent of 0.5 gives 0.25.
  r.tint = {tint.r * parent.tint.r, tint.g * parent.tint.g, tint.b * parent.tint.b,
            tint.a * parent.tint.a};
  // The node's own blend wins; if the parent inherits as well, the result still says inherit.
  r.blend = blend != kInheritBlend ? blend : parent.blend;
  constexpr uint32_t kFlips = static_cast<uint32_t>(DrawFlag::kFlipHorizontal) |
                              static_cast<uint32_t>(DrawFlag::kFlipVertical);
  // Flips cancel in pairs, so a mirrored node under a mirrored parent is drawn unmirrored. The
  // parent's other flags are masked out: its source rectangle and centre are not passed on, and a
  // flag without its value would mislead the getters.
  r.flags = flags ^ (parent.flags & kFlips);
  r.source = source;
  r.centre = centre;
  return r;
}

// The short product for flat transforms. It reads neither row 2, column 3 nor m[3][2] of either
// matrix, so a move in depth is not carried over; Apply keeps it. For example, a child at x = 10
// under a parent scaled by 2 and placed at x = 5 lands at 10 * 2 + 5 = 25.
VDrawSpec VDrawSpec::Combine(const VDrawSpec& parent) const {
  const auto& a = transform.m;
  const auto& b = parent.transform.m;
  TMatrix4 r;  // identity: r22 = r33 = 1, the rest of the unused elements 0
  r.m[0][0] = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[3][0];
  r.m[0][1] = a[0][0] * b[0][1] + a[0][1] * b[1][1] + a[0][2] * b[3][1];
  r.m[0][2] = a[0][0] * b[0][2] + a[0][1] * b[1][2] + a[0][2];
  r.m[1][0] = a[1][0] * b[0][0] + a[1][1] * b[1][0] + a[1][2] * b[3][0];
  r.m[1][1] = a[1][0] * b[0][1] + a[1][1] * b[1][1] + a[1][2] * b[3][1];
  r.m[1][2] = a[1][0] * b[0][2] + a[1][1] * b[1][2] + a[1][2];
  r.m[3][0] = a[3][0] * b[0][0] + a[3][1] * b[1][0] + b[3][0];
  r.m[3][1] = a[3][0] * b[0][1] + a[3][1] * b[1][1] + b[3][1];
  r.m[3][2] = a[3][0] * b[0][2] + a[3][1] * b[1][2];
  return CombineRest(parent, r);
}

VDrawSpec VDrawSpec::Apply(const VDrawSpec& parent) const {
  return CombineRest(parent, TMatrix4::Multiply(transform, parent.transform));
}

// Scales, then turns (in radians), then moves, for row vectors. Scale (2, 3) with a quarter turn
// gives the rows (0, 2) and (-3, 0), so the point (1, 0) goes to (0, 2) plus the position.
// Elements not named here keep their values.
void VDrawSpec::BuildMatrix(const TVec2& position, const TVec2& scale, float rotation) {
  const float c = std::cos(rotation);
  const float s = std::sin(rotation);
  transform.m[0][0] = scale.x * c;
  transform.m[0][1] = scale.x * s;
  transform.m[1][0] = -scale.y * s;
  transform.m[1][1] = scale.y * c;
  transform.m[3][0] = position.x;
  transform.m[3][1] = position.y;
}

void VDrawSpec::SetTranslation(const TVec2& t) {
  transform.m[3][0] = t.x;
  transform.m[3][1] = t.y;
}

namespace {

// The transform's 2-D part read as scale first, then rotation: the first row
// is sx (cos r, sin r) and the second sy (-sin r, cos r). sx is taken as the
// first row's length and r as its direction, so that a mirrored transform
// (negative determinant) shows as a negative sy; a first row of zeros takes
// the rotation from the second row. Computed in double so that angles close
// to 0 or to a quarter turn keep their precision.
struct ScaleAndTurn {
  double sx = 1.0;
  double sy = 1.0;
  double rotation = 0.0;  // 0 .. 2 pi
};

// The rows (0, 2) and (-3, 0) give sx = 2, a quarter turn and sy = 3. A scale of (-1, 1) does not
// come back as it was set: it reads as (1, -1) with a half turn, which is the same matrix.
ScaleAndTurn Decompose(const TMatrix4& transform) {
  const double m00 = transform.m[0][0];
  const double m01 = transform.m[0][1];
  const double m10 = transform.m[1][0];
  const double m11 = transform.m[1][1];
  ScaleAndTurn out;
  out.sx = std::hypot(m00, m01);
  out.rotation = out.sx != 0.0 ? std::atan2(m01, m00) : std::atan2(-m10, m11);
  // atan2 answers between -pi and pi; a quarter turn backwards becomes three quarters forwards.
  if (out.rotation < 0.0) out.rotation += 2.0 * std::numbers::pi;
  // The second row's length along (-sin r, cos r). Any shear in the matrix is dropped here.
  out.sy = m11 * std::cos(out.rotation) - m10 * std::sin(out.rotation);
  return out;
}

}  // namespace

float VDrawSpec::GetRotation() const {
  const float angle = static_cast<float>(Decompose(transform).rotation);
  // A tiny negative angle plus a full turn can round up to the full turn as a float; the limit
  // keeps it from passing kTwoPi.
  return std::min(angle, kTwoPi);
}

TVec2 VDrawSpec::GetScaleVector() const {
  const ScaleAndTurn parts = Decompose(transform);
  return {static_cast<float>(parts.sx), static_cast<float>(parts.sy)};
}

void VDrawSpec::SetFlag(DrawFlag f, bool on) {
  if (on) {
    flags |= static_cast<uint32_t>(f);
  } else {
    flags &= ~static_cast<uint32_t>(f);
  }
}

void VDrawSpec::SetFlip(bool horizontal, bool vertical) {
  SetFlag(DrawFlag::kFlipHorizontal, horizontal);
  SetFlag(DrawFlag::kFlipVertical, vertical);
}

TRect VDrawSpec::GetSourceRect() const { return HasFlag(DrawFlag::kSourceRect) ? source : TRect(); }

void VDrawSpec::SetSourceRect(const TRect& r) {
  source = r;
  SetFlag(DrawFlag::kSourceRect, true);
}

TVec3 VDrawSpec::GetCenter() const { return HasFlag(DrawFlag::kCenter) ? centre : TVec3(); }

void VDrawSpec::SetCenter(const TVec3& c) {
  centre = c;
  SetFlag(DrawFlag::kCenter, true);
}

void VDrawSpec::WriteDescription(VSceneDescription& out) const {
  const auto& m = transform.m;
  // Values at their defaults are left out, so an untouched state writes nothing.
  if (m[3][0] != 0.0f) out.SetNumber("x", m[3][0]);
  if (m[3][1] != 0.0f) out.SetNumber("y", m[3][1]);
  const float rotation = GetRotation();
  if (rotation != 0.0f) out.SetNumber("rotation", rotation);
  const TVec2 scale = GetScaleVector();
  if (scale.x != 1.0f || scale.y != 1.0f) out.SetNumbers("scale", {scale.x, scale.y});
  if (blend != kInheritBlend) out.SetNumber("blend", RendererBlend());
  if (HasFlag(DrawFlag::kCenter)) out.SetNumbers("center", {centre.x, centre.y});
  if (HasFlag(DrawFlag::kSourceRect)) {
    out.SetNumbers("source", {double(source.left), double(source.top), double(source.right),
                              double(source.bottom)});
  }
  if (HasFlag(DrawFlag::kFlipHorizontal)) out.SetBool("hflip", true);
  if (HasFlag(DrawFlag::kFlipVertical)) out.SetBool("vflip", true);
  if (tint.r != 1.0f || tint.g != 1.0f || tint.b != 1.0f) out.SetNumbers("tint", {tint.r, tint.g, tint.b, tint.a});
  // Written even when "tint" already carries it, because ReadFromTable takes the alpha from this
  // key and not from the tint.
  if (tint.a != 1.0f) out.SetNumber("alpha", tint.a);
}

void VDrawSpec::ReadFromTable(const VLuaTable& table) {
  if (table.HasField("center")) {
    // A "center" that is not a table leaves the stored centre as it is, yet the flag below is
    // still set.
    if (auto c = table.GetTable("center", false); c && c->Push()) {
      float values[3] = {0.0f, 0.0f, 0.0f};
      LuaReadFloatArray(c->GetState(), 3, values);  // pops the table
      centre = {values[0], values[1], values[2]};
    }
    SetFlag(DrawFlag::kCenter, true);
  }
  if (table.HasField("source")) {
    source = table.GetRect("source", source);
    SetFlag(DrawFlag::kSourceRect, true);
  }
  // The current flag is the default, so a missing key changes nothing.
  SetFlag(DrawFlag::kLighting, table.GetBool("lighting", HasFlag(DrawFlag::kLighting)));
  SetFlag(DrawFlag::kFlipVertical, table.GetBool("vflip", HasFlag(DrawFlag::kFlipVertical)));
  SetFlag(DrawFlag::kFlipHorizontal, table.GetBool("hflip", HasFlag(DrawFlag::kFlipHorizontal)));
  // Kept before the tint is replaced: a tint of {1, 0, 0, 0.5} without "alpha" changes the colour
  // but not the opacity.
  const float alpha = tint.a;
  const TLuaColor c = table.GetColor("tint", TLuaColor{tint.r, tint.g, tint.b, tint.a});
  tint = {c.r, c.g, c.b, c.a};
  tint.a = table.GetFloat("alpha", alpha);
  // NaN stands for a missing key and fails the test below, so the blend stays.
  const float b = table.GetFloat("blend", std::numeric_limits<float>::quiet_NaN());
  // Converting a float outside the 32-bit range is undefined, hence the bound of 2^31. The
  // fraction is cut and the low eight bits are kept: 2.9 gives 2, 257 gives 1 and -1 gives 255.
  if (std::isfinite(b) && std::fabs(b) < 2147483648.0f) {
    blend = static_cast<uint8_t>(static_cast<int32_t>(b) & 0xFF);
  }
}
