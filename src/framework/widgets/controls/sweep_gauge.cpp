/*
 * Draws a gauge as a fan of textured triangles around the image's centre, covering the angles
 * between the start and the current one, and turns an optional needle to that angle. ApplyValue
 * turns the value into an angle, RebuildSweep lays out the fan with RimPoint, and OnDraw sends it
 * to the renderer. The vertex array is only allocated once the widget is in the scene; until then
 * rebuilding does nothing. Changes of value or texture lay the fan out again, while drawing only
 * refreshes its colours.
 */
#include "framework/widgets/controls/sweep_gauge.h"

#include <algorithm>
#include <cmath>

#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/widgets/description_keys.h"

namespace {

uint32_t PackedTint(const VTint& t) { return TColorF(t.r, t.g, t.b, t.a).ToColor().Value(); }

}  // namespace

VSweepGauge::VSweepGauge() = default;
VSweepGauge::~VSweepGauge() = default;

VSceneNode* VSweepGauge::Create() { return new VSweepGauge(); }

std::shared_ptr<VSweepGauge> VSweepGauge::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSweepGauge>(node);
}

// The angle goes back to the start on each read. A positive "sweeptime" then sends the gauge to
// its full position over that time.
void VSweepGauge::ReadDescription(const VLuaTable& table) {
  VSpriteGauge::ReadDescription(table);
  const VDescriptionKeys keys(table);
  mSegments = keys.Int("numsegments", mSegments);
  mStart = keys.Float("sweepstart", mStart);
  mEnd = keys.Float("sweepend", mEnd);
  mFill = keys.Bool("fill", mFill);
  mDoSweep = keys.Bool("dosweep", mDoSweep);
  mAngle = mStart;
  if (mInScene) EnsureVertices();
  const float sweepTime = keys.Float("sweeptime", 0.0f);
  if (sweepTime > 0.0f) SetPos(1.0f, sweepTime, TString());
}

void VSweepGauge::OnAddedToScene(const VLuaTable& table) {
  VSpriteGauge::OnAddedToScene(table);
  mNeedle = VSprite::CastFrom(FindChildByName("needle", -1));
  if (!mNeedle && HasBlock("needle"))
    mNeedle = AddChildFromBlock("needle", "default", "needle", 1.0f, true);
  if (mNeedle) mNeedle->SetPositionXY(0.0f, 0.0f);
  // Set before EnsureVertices and ApplyValue, whose rebuild needs the array. The needle is looked
  // up earlier so that ApplyValue can already turn it.
  mInScene = true;
  EnsureVertices();
  ApplyValue(GetPos());
}

void VSweepGauge::EnsureVertices() {
  if (!mDoSweep || mSegments <= 0) return;
  // One vertex for the centre, one for each segment and one that closes the last triangle: 32
  // segments need 34. An array of the right size is kept with its contents.
  const auto wanted = static_cast<size_t>(mSegments) + 2;
  if (mVertices.size() == wanted) return;
  mVertices.assign(wanted, TColoredVertex{});
  const uint32_t tint = PackedTint(DrawSpec().tint);
  for (TColoredVertex& v : mVertices) {
    v.reserved = 0.5f;
    v.diffuse = tint;
  }
  mVertices[0].u = 0.5f;
  mVertices[0].v = 0.5f;
  // The new vertices have no positions yet, and a step count of 0 keeps OnDraw from drawing them.
  mStepsBuilt = 0;
}

void VSweepGauge::SetTexture(const std::shared_ptr<TTexture>& texture) {
  VSpriteGauge::SetTexture(texture);
  RebuildSweep();
}

void VSweepGauge::ApplyValue(float value) {
  // With fill the covered part grows from nothing to the whole range; without it the range starts
  // covered and empties. For a start of 0, an end of 2 and a value of 0.25 the angle is 0.5 with
  // fill and 1.5 without.
  mAngle = mFill ? mStart + (mEnd - mStart) * value : mEnd + (mStart - mEnd) * value;
  RebuildSweep();
  if (mNeedle) mNeedle->SetRotation(mAngle);
}

// Angles are in radians from the positive x axis, and positive ones turn towards positive y. A 200
// x 100 texture has k = 0.5; at 45 degrees t is 1, so the ray meets the edge at y = 50 with x =
// 50, giving u = 0.75 and v = 1. Width and height must be above 0, which RebuildSweep checks.
TColoredVertex VSweepGauge::RimPoint(float angle, float width, float height) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = s / c;
  // The point where the ray really meets the texture's rectangle: the edge
  // is chosen against the corners' slope (H / W), so a texture that is not
  // square is swept by its true angle; the texture coordinates follow the
  // position, so the image maps onto the fan undistorted.
  const float k = height / width;
  TColoredVertex v{};
  if (c != 0.0f && t >= -k && t < k) {
    const float side = c > 0.0f ? 1.0f : -1.0f;
    v.x = side * width / 2.0f;
    v.y = side * t * width / 2.0f;
  } else if ((c > 0.0f && t < -k) || (c < 0.0f && t >= k) || (c == 0.0f && s < 0.0f)) {
    v.y = -height / 2.0f;
    v.x = c == 0.0f ? 0.0f : -height / (2.0f * t);
  } else {
    v.y = height / 2.0f;
    v.x = c == 0.0f ? 0.0f : height / (2.0f * t);
  }
  v.u = 0.5f + v.x / width;
  v.v = 0.5f + v.y / height;
  return v;
}

void VSweepGauge::RebuildSweep() {
  if (!mDoSweep) return;
  if (mInScene) EnsureVertices();
  const std::shared_ptr<TTexture> texture = GetTexture();
  if (mVertices.empty() || !texture) return;
  const auto w = static_cast<float>(texture->GetWidth());
  const auto h = static_cast<float>(texture->GetHeight());
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  // Texture coordinates count in the texture's surface, which may be larger
  // than its image (rounded up to a power of two): the image's share of it,
  // as every textured quad measures it, so that an image of any size is
  // swept whole about its own centre.
  int32_t paddedWidth = 0, paddedHeight = 0;
  texture->GetPaddedSize(paddedWidth, paddedHeight);
  // An image 100 wide on a surface 128 wide has a share of 0.78125, so its centre lies at u =
  // 0.390625 and not at 0.5.
  const float uShare = paddedWidth > 0 ? w / static_cast<float>(paddedWidth) : 1.0f;
  const float vShare = paddedHeight > 0 ? h / static_cast<float>(paddedHeight) : 1.0f;
  // The vertices the array holds bound the steps, whatever the count says.
  const int32_t segments = std::min(mSegments, static_cast<int32_t>(mVertices.size()) - 2);
  if (segments <= 0) return;
  const double step = static_cast<double>(VDrawSpec::kTwoPi) / segments;
  // Ordering the two angles lets the loop run downwards whichever way the gauge sweeps.
  const float hi = std::max(mAngle, mStart);
  const float lo = std::min(mAngle, mStart);
  const auto place = [&](size_t index, float angle) {
    const TColoredVertex rim = RimPoint(angle, w, h);
    TColoredVertex& v = mVertices[index];
    v.x = rim.x;
    v.y = rim.y;
    v.z = 0.0f;
    v.u = rim.u * uShare;
    v.v = rim.v * vShare;
  };
  int32_t count = 0;
  double a = hi;
  // Steps have a fixed angle, and the remainder goes to the closing point at lo. With 8 segments
  // and a sweep from 100 degrees to 0, points fall at 100, 55 and 10, then the close at 0: count
  // is 3 and the fan has 5 vertices. At least one step is placed even when both angles are equal,
  // and the limit on count keeps the closing index inside the array.
  while (count < segments && !(a <= lo && count > 0)) {
    place(static_cast<size_t>(count) + 1, static_cast<float>(a));
    a -= step;
    ++count;
  }
  place(static_cast<size_t>(count) + 1, lo);
  mVertices[0].x = 0.0f;
  mVertices[0].y = 0.0f;
  mVertices[0].z = 0.0f;
  mVertices[0].u = 0.5f * uShare;
  mVertices[0].v = 0.5f * vShare;
  mStepsBuilt = count;
}

uint32_t VSweepGauge::GetFanVertexCount() const {
  return mVertices.empty() ? 0 : static_cast<uint32_t>(mStepsBuilt) + 2;
}

void VSweepGauge::OnDraw(const VDrawSpec& state) {
  if (!mDoSweep) {
    VUISprite::OnDraw(state);
    return;
  }
  const std::shared_ptr<TTexture> texture = GetTexture();
  ISceneRenderer* scene = DrawRenderer();
  TRenderer* renderer = scene ? scene->EngineRenderer() : nullptr;
  if (!texture || !renderer || mVertices.empty() || mStepsBuilt <= 0) return;
  const uint32_t count = GetFanVertexCount();
  const uint32_t tint = PackedTint(state.tint);
  // The tint comes from the state being drawn, replacing the one stored when the array was made;
  // only the vertices in use are touched.
  for (uint32_t i = 0; i < count; ++i) mVertices[i].diffuse = tint;
  renderer->SetWorldTransform(state.transform);
  // A negative blend leaves the renderer's current mode in place.
  if (state.RendererBlend() >= 0)
    renderer->SetBlendMode(static_cast<int32_t>(state.RendererBlend()));
  renderer->SetTexture(texture);
  renderer->DrawVertices(host::display::raster::PrimitiveType::TRIANGLEFAN,
                         TVertexSet::CreateFormat2(mVertices.data(), count));
}
