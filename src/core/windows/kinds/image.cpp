/*
 * Shows one texture in a window whose size follows the texture, its scale and its orientation.
 * Init turns a style into load flags, a texture and a scale, and hands them to SetTexture, which
 * later image changes also go through. Draw leaves the stored state alone and builds a fresh
 * transform from it each time, adding the origin that the services hold for the window being
 * drawn. Without a texture the window keeps its size and draws nothing.
 */
#include "core/windows/kinds/image.h"

#include <algorithm>
#include <cmath>

#include "core/platform/script/window_style.h"
#include "core/render/renderer/draw_params.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_host.h"

namespace {

// The cast drops the fraction, so adding a half rounds sizes from zero up to the nearest whole:
// 37.5 becomes 38.
int32_t Round(float value) { return static_cast<int32_t>(value + 0.5f); }

constexpr float kQuarterTurn = 1.5707964f;

}  // namespace

TImage::TImage(TWindowManager& manager) : TWindow(manager) { SetFlags(GetFlags() | kWindowCovers); }

TImage::~TImage() = default;

std::unique_ptr<TWindow> TImage::Create(TWindowManager& manager) { return std::make_unique<TImage>(manager); }

void TImage::Init(TWindowStyle& style) {
  const TString image = style.GetString("image", "");
  const TString mask = style.GetString("mask", "");
  float scale = static_cast<float>(style.GetNumber("scale", 1.0));
  const bool alpha = style.GetBool("alpha", false);
  const bool mipmap = style.GetBool("mipmap", false);
  if (style.GetBool("hflip", false)) mFlip |= kFlipHorizontal;
  if (style.GetBool("vflip", false)) mFlip |= kFlipVertical;
  if (style.GetBool("rotate", false)) mRotate = true;
  uint32_t loadFlags = alpha ? TTexture::kTextureAlpha : 0;
  if (mipmap) loadFlags |= TTexture::kTextureMipmap;
  // What lies below shows through an alpha image, so the window must give up the covering flag set
  // by the constructor.
  if (alpha) SetFlags(GetFlags() & ~static_cast<uint32_t>(kWindowCovers));
  std::shared_ptr<TTexture> texture;
  if (TWindowKindServices* services = TWindowKindServices::Of(*this); services != nullptr && !image.IsEmpty()) {
    texture = mask.IsEmpty() ? services->GetTexture(image, loadFlags) : services->GetMaskedTexture(image, mask, loadFlags);
  }
  // A style scale other than 1 wins over autoscale.
  if (texture && scale == 1.0f && style.GetBool("autoscale", false)) {
    // The display mode, as the renderer has it; the game window's client
    // area when there is no renderer.
    TRect display = GetManager().GetHost().GetScreenRect();
    if (TWindowKindServices* services = TWindowKindServices::Of(*this); services != nullptr && services->Renderer()) {
      uint32_t displayWidth = 0;
      uint32_t displayHeight = 0;
      bool fullScreen = false;
      services->Renderer()->Display().GetDisplayMode(displayWidth, displayHeight, fullScreen);
      // A mode with a zero side is ignored, and the host's rectangle stays in use.
      if (displayWidth != 0 && displayHeight != 0) {
        display = TRect(0, 0, static_cast<int32_t>(displayWidth), static_cast<int32_t>(displayHeight));
      }
    }
    const int32_t width = texture->GetWidth();
    const int32_t height = texture->GetHeight();
    const float sx = width != 0 ? static_cast<float>(display.Width()) / static_cast<float>(width) : 1.0f;
    const float sy = height != 0 ? static_cast<float>(display.Height()) / static_cast<float>(height) : 1.0f;
    // One factor serves both axes, so proportions are kept. The height decides when the image is
    // shorter than the display: 640x480 on 1280x720 gives 1.5, hence 960x720. Otherwise the width
    // decides: 1600x900 on the same display gives 0.8.
    scale = sy > 1.0f ? sy : sx;
  }
  // This comes before the base Init because it sets the window's size and would otherwise
  // overwrite any size the layout gives.
  SetTexture(std::move(texture), scale);
  TWindow::Init(style);
}

void TImage::SizeToTexture() {
  if (!mTexture) return;
  const float width = static_cast<float>(mTexture->GetWidth()) * mScale;
  const float height = static_cast<float>(mTexture->GetHeight()) * mScale;
  // A quarter turn swaps the sides: a 100x40 texture at scale 1.5 makes a window of 60x150.
  if (mRotate) {
    SetSize(Round(height), Round(width));
  } else {
    SetSize(Round(width), Round(height));
  }
}

void TImage::SetTexture(std::shared_ptr<TTexture> texture, float scale) {
  mTexture = std::move(texture);
  mScale = scale;
  SizeToTexture();
  GetManager().Invalidate();
}

void TImage::SetFlip(uint32_t bits) {
  mFlip = bits;
  GetManager().Invalidate();
}

void TImage::SetRotate(bool on) {
  if (on == mRotate) return;
  mRotate = on;
  SizeToTexture();
  GetManager().Invalidate();
}

void TImage::SetImage(const TString& name, uint32_t flags) {
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  // The current scale is kept. With no services the texture is cleared.
  SetTexture(services != nullptr ? services->GetTexture(name, flags) : nullptr, mScale);
}

void TImage::Draw() {
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  if (!mTexture || services == nullptr || services->Renderer() == nullptr) return;
  TRenderer& renderer = *services->Renderer();
  // Begins 2D drawing only when it is not already open, and remembers this so that the end call
  // closes only what was begun here.
  bool begun = !renderer.IsIn2d() && renderer.Begin2d();
  TDrawParams params(TVec2(), mAlpha, mScale, 0);
  params.flags = mFlip | TDrawParams::kCentreGiven;
  if (mRotate) {
    // A quarter turn clockwise about the top-left corner, then moved back
    // into the window: the image's left edge ends at the window's top.
    params.transform.Rotate(kQuarterTurn);
    // The turn carries the bottom-left corner left of the origin: for height 40, (0, 40) lands
    // near (-40, 0), so the image is shifted right by about 40.
    const float height = static_cast<float>(mTexture->GetHeight());
    const TVec2 corner = TMatrix3::TransformPoint(TVec2(0.0f, height), params.transform);
    params.transform.m[2][0] = -std::min(corner.x, 0.0f);
    params.transform.m[2][1] = -std::min(corner.y, 0.0f);
  }
  // Added to the shift instead of assigned, so that the correction for a turned image survives.
  params.transform.m[2][0] += services->origin.x;
  params.transform.m[2][1] += services->origin.y;
  params.transform.m[2][2] = 1.0f;
  mTexture->Draw(params);
  renderer.End2dIfBegun(begun);
}
