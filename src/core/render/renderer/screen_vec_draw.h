#pragma once

#include <functional>
#include <memory>

#include "base/math/rect.h"

class IContentRenderer;
class TLvMiniVecDraw;
class TRenderer;

// The platform's vector rasteriser for the display: its lines reach the
// frame as screen-space line lists through the renderer. This header names
// neither the renderer's vertex types nor the content seam's, so code that
// draws with the renderer can hold one.
class TScreenVecDraw {
 public:
  // `screenRect` gives the display's screen rectangle.
  TScreenVecDraw(TRenderer& renderer, std::function<TRect()> screenRect);
  ~TScreenVecDraw();
  TScreenVecDraw(const TScreenVecDraw&) = delete;
  TScreenVecDraw& operator=(const TScreenVecDraw&) = delete;

  TLvMiniVecDraw& Drawer() { return *mDrawer; }

 private:
  std::unique_ptr<IContentRenderer> mScreen;
  std::unique_ptr<TLvMiniVecDraw> mDrawer;
};
