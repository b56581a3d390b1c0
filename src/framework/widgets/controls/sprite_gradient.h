#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "framework/widgets/drawing/ui_sprite.h"

// A UI sprite whose texture is generated ("SpriteGradient"): each pixel's
// colour is an HSV (or HSL) colour whose components the two axes drive over
// a range, the undriven ones taking two constants. One widget shows a hue
// strip, a saturation-value square, a lightness ramp or a plain colour. The
// texture is made at the widget's size, drawn again when the size, modes
// or constants change, and after the display was restored.
class VSpriteGradient : public VUISprite {
 public:
  static constexpr const char* kTypeName = "SpriteGradient";

  // What an axis drives. Lightness makes the whole gradient HSL; any other
  // number drives nothing.
  enum class FillMode : int32_t {
    kNone = 0,
    kHue = 1,
    kSaturation = 2,
    kLightness = 3,
    kValue = 4
  };

  VSpriteGradient();
  ~VSpriteGradient() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteGradient, VUISprite, Create)
  static std::shared_ptr<VSpriteGradient> CastFrom(const NodePtr& node);

  // Stores the modes, ranges and constants; a texture that the size made
  // with other settings is drawn again with these.
  void ReadDescription(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // Draws the texture again only when the size changed.
  void SetSize(int32_t width, int32_t height) override;

  virtual void SetConstants(float const1, float const2);
  virtual void SetFillModes(int32_t hmode, int32_t vmode);
  // Makes (or reuses) the texture at the widget's size and fills it; a size
  // of 0 removes the texture.
  virtual void RebuildGradient();
  // The restore hook: draws again; false when there is no texture to keep.
  bool RefreshTexture();

  // The colour of pixel (x, y) of a w x h gradient, 0xAARRGGBB.
  uint32_t PixelColour(int32_t x, int32_t y, int32_t w, int32_t h) const;

  int32_t GetHMode() const { return mHMode; }
  int32_t GetVMode() const { return mVMode; }

 protected:
  void ReadWidgetSizeLayout(const VLuaTable& table) override;

 private:
  class TextureRefresh;

  int32_t mHMode = 0;
  int32_t mVMode = 0;
  TVec2 mHRange{0.0f, 1.0f};
  TVec2 mVRange{0.0f, 1.0f};
  float mConst1 = 0.0f;
  float mConst2 = 0.0f;
  std::unique_ptr<TextureRefresh> mRefresh;
};
