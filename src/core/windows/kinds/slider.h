#pragma once

#include <memory>

#include "core/windows/window.h"

class TImage;
class TTexture;

// A slider: a rail drawn from three images (top, stretched middle, bottom;
// always drawn as vertical strips in image space and turned for horizontal
// sliders) and a thumb, an image window that moves along the rail with the
// value, a number from 0 to 1. Dragging the thumb changes the value; a click
// on the rail beside the thumb asks for a page step. The parent hears of
// changes, page steps and the end of a drag through window messages.
class TSlider : public TWindow {
  DECLARE_KIND_MADE_BY(TSlider, TWindow, Create)

  explicit TSlider(TWindowManager& manager);
  ~TSlider() override;

  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  // The name and layout; the first time also "hslider", the rail and thumb
  // images, "scale", "yoffset" and "value".
  void Init(TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(TWindowPoint point) override;
  bool OnMouseUp(TWindowPoint point) override;
  bool OnMouseMove(TWindowPoint point) override;
  bool OnMouseLeave() override;

  // Clamps to 0..1, moves the thumb and, unless silent, tells the parent
  // (kSliderValChanged).
  void SetValue(float value, bool silent);
  float GetValue() const { return mValue; }
  bool IsHorizontal() const { return mHorizontal; }
  bool IsDragging() const { return mDragging; }
  TImage* GetThumb() const { return mThumb; }
  void PositionThumb();
  void SetRailImages(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                     std::shared_ptr<TTexture> bottom);
  void SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
  // The size across the rail: the widest rail piece, or the thumb with its
  // offset when that is larger.
  void UpdateThickness();

 private:
  // Draws one rail piece at `offset` along the rail; answers its length.
  int32_t DrawRailPiece(const std::shared_ptr<TTexture>& image, int32_t offset, bool stretch);
  // The thumb's rectangle in the slider's coordinates.
  TRect ThumbRect() const;
  void ShowThumb(bool rollover);
  // Dispatches a slider message from the parent.
  void Tell(uint32_t type);

  bool mDragging = false;
  bool mInitialised = false;
  TImage* mThumb = nullptr;                   // a child from Init on
  std::unique_ptr<TImage> mDetachedThumb;     // the thumb until it joins the children
  std::shared_ptr<TTexture> mThumbImage;
  std::shared_ptr<TTexture> mThumbRollover;
  std::shared_ptr<TTexture> mRailTop;
  std::shared_ptr<TTexture> mRailMiddle;
  std::shared_ptr<TTexture> mRailBottom;
  float mValue = 0.0f;
  float mScale = 1.0f;
  float mRailAlpha = 1.0f;
  int32_t mCrossOffset = 0;
  int32_t mThickness = 0;
  bool mHorizontal = false;
};
