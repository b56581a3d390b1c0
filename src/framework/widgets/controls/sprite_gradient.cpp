/*
 * Paints a colour gradient, pixel by pixel, into a texture of the widget's own size. Each axis can
 * drive one component of an HSL or HSV colour across a range, and the two constants supply what
 * the axes leave open. Changes of size, modes, ranges or constants lead to RebuildGradient, which
 * reuses or replaces the texture and fills it through PixelColour. After a successful fill it also
 * sets up a refresh handler, which calls back to paint again when the texture must be restored.
 */
#include "framework/widgets/controls/sprite_gradient.h"

#include <algorithm>
#include <array>

#include "base/math/clamped_integer.h"
#include "base/math/color_f.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/color_conversion.h"
#include "framework/scene/drawing/texture_refresh_handler.h"
#include "framework/widgets/description_keys.h"
#include "host/display/surface.h"

class VSpriteGradient::TextureRefresh : public ITextureRefreshHandler {
 public:
  TextureRefresh(TTaskList& restoreTasks, VSpriteGradient& owner)
      : ITextureRefreshHandler(restoreTasks), mOwner(owner) {}
  bool RefreshTextures() override { return mOwner.RefreshTexture(); }

 private:
  // A plain reference, valid because the gradient owns this handler and destroys it in its own
  // destructor.
  VSpriteGradient& mOwner;
};

namespace {

using FillMode = VSpriteGradient::FillMode;

// The component (0 to 2) an axis mode drives, or -1.
int Component(int32_t mode) {
  switch (static_cast<FillMode>(mode)) {
    case FillMode::kHue: return 0;
    case FillMode::kSaturation: return 1;
    case FillMode::kLightness:
    // Lightness and value share index 2, the last component of their colour models; PixelColour
    // decides which model applies.
    case FillMode::kValue: return 2;
    default: return -1;
  }
}

}  // namespace

VSpriteGradient::VSpriteGradient() = default;

VSpriteGradient::~VSpriteGradient() { mRefresh.reset(); }

VSceneNode* VSpriteGradient::Create() { return new VSpriteGradient(); }

std::shared_ptr<VSpriteGradient> VSpriteGradient::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSpriteGradient>(node);
}

void VSpriteGradient::ReadDescription(const VLuaTable& table) {
  const struct {
    int32_t hmode, vmode;
    float const1, const2;
    TVec2 hrange, vrange;
  } before{mHMode, mVMode, mConst1, mConst2, mHRange, mVRange};
  VUISprite::ReadDescription(table);
  const VDescriptionKeys keys(table);
  mHMode = keys.Int("hmode", mHMode);
  mVMode = keys.Int("vmode", mVMode);
  mConst1 = keys.Float("const1", mConst1);
  mConst2 = keys.Float("const2", mConst2);
  mHRange = keys.Vector("hrange", mHRange);
  mVRange = keys.Vector("vrange", mVRange);
  // The size above was drawn with the settings in force before: a texture
  // drawn with other settings is drawn again with these.
  const bool changed = mHMode != before.hmode || mVMode != before.vmode ||
                       mConst1 != before.const1 || mConst2 != before.const2 ||
                       !(mHRange == before.hrange) || !(mVRange == before.vrange);
  if (changed && GetTexture()) RebuildGradient();
}

void VSpriteGradient::ReadWidgetSizeLayout(const VLuaTable& table) {
  // "hmode" is the horizontal fill mode here, not the height's layout mode:
  // only the width may be measured from the parent's far edge.
  constexpr int kFromFarEdge = 1;
  if (table.GetInt("wmode", 0) != kFromFarEdge) return;
  const NodePtr parent = GetParent();
  const TRect outer = parent ? parent->GetLocalRect() : TRect();
  // "w" is added to the parent's width, so in a parent 200 wide a "w" of -20 becomes 180. The
  // result goes back into the table in place of the given number.
  table.SetNumber("w", static_cast<double>(outer.right - outer.left) + table.GetFloat("w", 0.0f));
}

void VSpriteGradient::SetSize(int32_t width, int32_t height) {
  // Compared before the base call, which overwrites the old size; an equal size saves a full
  // repaint.
  const bool changed = width != GetWidth() || height != GetHeight();
  VUISprite::SetSize(width, height);
  if (changed) RebuildGradient();
}

void VSpriteGradient::SetConstants(float const1, float const2) {
  mConst1 = const1;
  mConst2 = const2;
  RebuildGradient();
}

void VSpriteGradient::SetFillModes(int32_t hmode, int32_t vmode) {
  mHMode = hmode;
  mVMode = vmode;
  RebuildGradient();
}

uint32_t VSpriteGradient::PixelColour(int32_t x, int32_t y, int32_t w, int32_t h) const {
  // The range's end is approached but not reached: 0 to 1 over a width of 4 gives 0, 0.25, 0.5 and
  // 0.75. The caller must pass a width and height above 0.
  const float hx =
      mHRange.x + (mHRange.y - mHRange.x) * static_cast<float>(x) / static_cast<float>(w);
  const float vy =
      mVRange.x + (mVRange.y - mVRange.x) * static_cast<float>(y) / static_cast<float>(h);
  const int hComponent = Component(mHMode);
  // When both axes name one component, the horizontal axis drives it.
  const int vComponent = Component(mVMode) == hComponent ? -1 : Component(mVMode);
  std::array<float, 3> c{};
  std::array<bool, 3> driven{};
  for (int i = 0; i < 3; ++i) {
    if (hComponent == i) {
      c[i] = hx;
      driven[i] = true;
    } else if (vComponent == i) {
      c[i] = vy;
      driven[i] = true;
    }
  }
  bool firstTaken = false;
  for (int i = 0; i < 3; ++i) {
    // An undriven component, or a driven one below 0, takes a constant: the first such takes
    // mConst1, later ones mConst2. With only hue driven, saturation gets mConst1 and the third
    // component mConst2; where hue falls below 0, hue gets mConst1 and both others mConst2.
    if (driven[i] && c[i] >= 0.0f) continue;
    c[i] = firstTaken ? mConst2 : mConst1;
    firstTaken = true;
  }
  // One axis set to lightness is enough to select HSL; hue and saturation alone are read as HSV.
  const bool hsl = static_cast<FillMode>(mHMode) == FillMode::kLightness ||
                   static_cast<FillMode>(mVMode) == FillMode::kLightness;
  const TColorRGBA rgb =
      hsl ? RGBFromHSL(c[0], c[1], c[2], 1.0f) : RGBFromHSV(c[0], c[1], c[2], 1.0f);
  return TColorF(rgb.r, rgb.g, rgb.b, 1.0f).ToColor().Value();
}

void VSpriteGradient::RebuildGradient() {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  std::shared_ptr<TTexture> texture;
  if (w > 0 && h > 0) {
    texture = GetTexture();
    if (!texture || texture->GetWidth() != w || texture->GetHeight() != h) {
      const std::shared_ptr<VSceneContext> context = GetSceneContext();
      texture = context && context->textures
                    ? TTexture::CreateRenderTarget(*context->textures, w, h, true)
                    : nullptr;
      SetTexture(texture);
    }
  } else {
    SetTexture(nullptr);
  }
  if (!texture) return;
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!texture->Lock(&pixels, &pitch)) return;
  const auto at = [&](int32_t x, int32_t y) -> uint32_t& {
    // The pitch counts 32-bit pixels, not bytes: with a pitch of 256, the pixel at x = 3, y = 2
    // has index 515.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
  };
  // The surface can be smaller than asked (the device's largest texture):
  // only its own pixels are written.
  const std::shared_ptr<host::display::Surface>& surface = texture->GetSurface();
  const int32_t columns = surface ? std::min(w, SaturatedInt32(surface->Width())) : 0;
  const int32_t rows = surface ? std::min(h, SaturatedInt32(surface->Height())) : 0;
  // An axis that drives nothing copies its neighbour instead of converting.
  for (int32_t x = 0; x < columns; ++x) {
    for (int32_t y = 0; y < rows; ++y) {
      // Columns must stay the outer loop, so that column x - 1 is finished before it is copied.
      // With only the vertical axis active, a 200 by 50 gradient converts the 50 pixels of its
      // first column and copies the rest. PixelColour still gets the full w and h, so a smaller
      // surface shows the gradient cut off, not squeezed.
      if (mHMode == 0 && x > 0) {
        at(x, y) = at(x - 1, y);
      } else if (mVMode == 0 && y > 0) {
        at(x, y) = at(x, y - 1);
      } else {
        at(x, y) = PixelColour(x, y, w, h);
      }
    }
  }
  texture->Unlock();
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  // Made once, after the first successful fill, and kept for later ones.
  if (!mRefresh && context && context->restoreTasks)
    mRefresh = std::make_unique<TextureRefresh>(*context->restoreTasks, *this);
  if (mRefresh) mRefresh->EnsureRefreshTask();
}

bool VSpriteGradient::RefreshTexture() {
  RebuildGradient();
  return GetTexture() != nullptr;
}
