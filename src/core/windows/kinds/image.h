#pragma once

#include <cstdint>
#include <memory>

#include "core/windows/window.h"
#include "core/windows/window_kinds.h"

class TTexture;

// A window that shows one texture, scaled, optionally flipped and turned a
// quarter turn, and sized to the texture. The window library makes it for
// "Bitmap" descriptions; buttons make one per state and sliders one for the
// thumb. It covers the screen when it is as large as the screen, unless its
// description asks for alpha.
class TImage : public TWindow, public IWindowImage {
  DECLARE_KIND_MADE_BY(TImage, TWindow, Create)

  // Flip bits.
  static constexpr uint32_t kFlipHorizontal = 1;
  static constexpr uint32_t kFlipVertical = 2;

  explicit TImage(TWindowManager& manager);
  ~TImage() override;

  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  // "image", "mask", "scale", "alpha", "mipmap", "hflip", "vflip", "rotate",
  // "autoscale", then the name and the layout.
  void Init(TWindowStyle& style) override;
  void Draw() override;
  IWindowImage* AsImage() override { return this; }

  // Shows the texture at the scale; a texture resizes the window to it.
  void SetTexture(std::shared_ptr<TTexture> texture, float scale);
  void SetFlip(uint32_t bits);
  void SetRotate(bool on);
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  float GetScale() const { return mScale; }
  uint32_t GetFlip() const { return mFlip; }
  bool IsRotated() const { return mRotate; }

  // IWindowImage: the window library's _SetBitmap and ImageLoaded.
  void SetImage(const TString& name, uint32_t flags) override;
  bool HasTexture() const override { return mTexture != nullptr; }

 private:
  // Sizes the window to the texture in the current orientation.
  void SizeToTexture();

  std::shared_ptr<TTexture> mTexture;
  float mScale = 1.0f;
  float mAlpha = 1.0f;
  uint32_t mFlip = 0;
  bool mRotate = false;
};
