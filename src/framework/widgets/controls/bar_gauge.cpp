/*
 * Draws a bar whose length follows the gauge's value, and keeps an optional marker child at the
 * bar's moving end. The description gives direction, margins and the meter's image and tint; the
 * marker is looked up once the gauge joins its scene. From then on the value takes two paths:
 * ApplyValue places the marker when it is called, while OnDraw works out the meter's rectangle
 * afresh from GetPos. Both do the same sums on the same margins and direction, so a change to one
 * has to be made in the other.
 */
#include "framework/widgets/controls/bar_gauge.h"

#include "core/platform/log/log.h"
#include "core/render/texture/texture.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/binding/lua_table.h"
#include "framework/widgets/description_keys.h"
#include "framework/widgets/table_elements.h"

VBarGauge::VBarGauge() : mMeter(std::make_unique<VSplit9Expander>(TVec2(), TVec2())) {
  // The gauge's own image is a frame stretched to its size.
  SetDoSplit9(true);
}

VBarGauge::~VBarGauge() = default;

VSceneNode* VBarGauge::Create() { return new VBarGauge(); }

std::shared_ptr<VBarGauge> VBarGauge::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VBarGauge>(node);
}

// Direction keys left out keep their present values. Margins come either as a list in the order
// left, top, right, bottom, where a missing entry keeps its value, or as one number for all four
// sides; with neither they go back to 0.
void VBarGauge::ReadDescription(const VLuaTable& table) {
  VSpriteGauge::ReadDescription(table);
  const VDescriptionKeys keys(table);
  mHorizontal = keys.Bool("horizontal", mHorizontal);
  mReverse = keys.Bool("reverse", mReverse);
  if (const std::shared_ptr<VLuaTable> margin = keys.Table("margin")) {
    mMargins.left = VTableElements::FloatAt(margin.get(), 1, mMargins.left);
    mMargins.top = VTableElements::FloatAt(margin.get(), 2, mMargins.top);
    mMargins.right = VTableElements::FloatAt(margin.get(), 3, mMargins.right);
    mMargins.bottom = VTableElements::FloatAt(margin.get(), 4, mMargins.bottom);
  } else {
    const float all = keys.Float("margin", 0.0f);
    mMargins = Margins{all, all, all, all};
  }
  if (const std::shared_ptr<VLuaTable> meter = keys.Table("meter")) ReadMeter(*meter);
}

void VBarGauge::ReadMeter(const VLuaTable& meter) {
  mMeter->Apply(meter);
  // Alpha is read before the tint because it becomes part of the tint's fallback: a meter without
  // a tint keeps its colour and takes this alpha.
  mMeterState.tint.a = meter.GetFloat("alpha", 1.0f);
  const VTint t = mMeterState.tint;
  const TLuaColor tint = meter.GetColor("tint", TLuaColor{t.r, t.g, t.b, t.a});
  mMeterState.tint = VTint{tint.r, tint.g, tint.b, tint.a};
  mMeterState.blend = static_cast<uint8_t>(meter.GetInt("blend", VDrawSpec::kInheritBlend));
  // Laid out from its top-left corner, not centred.
  mMeterState.SetCenter(TVec3(0.0f, 0.0f, 0.0f));

  // Returns before the texture is reset, so a table that changes just the tint or blend keeps the
  // image loaded earlier.
  if (!meter.HasField("image") && !meter.HasField("anim")) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  mMeterTexture.reset();
  if (context && context->assets) {
    std::shared_ptr<TAsset> asset;
    // The loader is given the table as a shared pointer without const. A table that no shared
    // pointer owns yields null here, and no image is loaded.
    const std::shared_ptr<VLuaTable> handle = std::const_pointer_cast<VLuaTable>(
        std::static_pointer_cast<const VLuaTable>(meter.weak_from_this().lock()));
    if (handle && context->assets->LoadFromTable(handle, asset))
      mMeterTexture = std::dynamic_pointer_cast<TTexture>(asset);
  } else if (context && context->textures) {
    // Joins directory and file with one slash: "ui" and "bar.png" give "ui/bar.png", and "ui/" is
    // left as it is. The test for an empty directory comes first because the last character is
    // read at Length() - 1.
    TString dir = meter.GetString("dir", TString());
    if (!dir.IsEmpty() && dir.CStr()[dir.Length() - 1] != '/' &&
        dir.CStr()[dir.Length() - 1] != '\\')
      dir += "/";
    mMeterTexture = TTexture::Get(*context->textures, dir + meter.GetString("image", TString()), 0);
  }
  if (!mMeterTexture) Log("Gauge '%s' could not load its meter image.", GetName().c_str());
}

void VBarGauge::OnAddedToScene(const VLuaTable& table) {
  VSpriteGauge::OnAddedToScene(table);
  mMarker = VSprite::CastFrom(FindChildByName("marker", -1));
  // Calls of ApplyValue made before the marker was found returned at once, so the current value is
  // applied here.
  ApplyValue(GetPos());
}

void VBarGauge::SetBarDirection(bool horizontal, bool reverse) {
  mHorizontal = horizontal;
  mReverse = reverse;
}

void VBarGauge::SetBarMargins(float left, float top, float right, float bottom) {
  mMargins = Margins{left, top, right, bottom};
}

void VBarGauge::ApplyValue(float value) {
  if (!mMarker) return;
  const TRect r = GetLocalRect();
  const float w = static_cast<float>(GetWidth()) - mMargins.left - mMargins.right;
  const float h = static_cast<float>(GetHeight()) - mMargins.top - mMargins.bottom;
  const auto left = static_cast<float>(r.left);
  const auto top = static_cast<float>(r.top);
  // Along the bar the marker is counted from the leading margin, so that it
  // stands exactly at the meter's moving end.
  if (mHorizontal) {
    // With a width of 200, margins of 10 and value 0.25, w is 180 and the marker stands 10 + 45 =
    // 55 from the left edge, or 10 + 135 = 145 when reversed.
    const float along = mReverse ? (1.0f - value) * w : value * w;
    mMarker->SetPositionXY(left + mMargins.left + along, top + mMargins.top + h / 2.0f);
  } else {
    const float along = mReverse ? value * h : (1.0f - value) * h;
    mMarker->SetPositionXY(left + mMargins.left + w / 2.0f, top + mMargins.top + along);
  }
}

void VBarGauge::MeterRect(float v, float& x, float& y, float& width, float& height) const {
  const TRect r = GetLocalRect();
  const float w = static_cast<float>(GetWidth()) - mMargins.left - mMargins.right;
  const float h = static_cast<float>(GetHeight()) - mMargins.top - mMargins.bottom;
  width = mHorizontal ? v * w : w;
  height = mHorizontal ? h : v * h;
  float dx = mMargins.left;
  float dy = mMargins.top;
  if (mHorizontal && mReverse) dx += w - width;
  // Upward is the unreversed vertical direction, and y grows downwards, so the top edge has to
  // move: with h 100 and v 0.3 the meter is 30 high and starts 70 below the top margin.
  if (!mHorizontal && !mReverse) dy += h - height;
  x = static_cast<float>(r.left) + dx;
  y = static_cast<float>(r.top) + dy;
}

void VBarGauge::OnDraw(const VDrawSpec& state) {
  VUISprite::OnDraw(state);
  if (!mMeterTexture || !mMeter) return;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  MeterRect(GetPos(), x, y, width, height);
  // The offset is added to a combined copy; added to mMeterState it would pile up from frame to
  // frame.
  VDrawSpec meter = mMeterState.Combine(state);
  meter.transform.m[3][0] += x;
  meter.transform.m[3][1] += y;
  mMeter->Layout(DrawRenderer(), mMeterTexture, width, height, meter);
}
