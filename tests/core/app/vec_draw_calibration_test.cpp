#include "core/app/vec_draw_calibration.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/render/renderer/screen_vec_draw.h"
#include "core/render/content/lv_mini_vec_draw.h"
#include "../render/texture/texture_fixture.h"

namespace {

class VecDrawCalibrationTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay();
    screen = std::make_unique<TScreenVecDraw>(*renderer);
  }
  void TearDown() override {
    screen.reset();
    TextureFixture::TearDown();
  }

  // Draws the quarter span [start, end] on quarter row `quarterRow` into a
  // black render target through the renderer and answers which of the
  // pixels of rows 0 to 3 and columns 0 to 7 are lit.
  std::vector<std::pair<int, int>> LitPixels(int start, int end, int quarterRow) {
    const auto target = TTexture::CreateRenderTarget(*context, 64, 64, true);
    EXPECT_TRUE(target);
    if (!target) return {};
    EXPECT_TRUE(renderer->BeginRenderTarget(target, TRenderTargetMode::kOpaque));
    renderer->FillRect(TRect(0, 0, 64, 64), TColorF(0, 0, 0, 1));
    renderer->Begin2d();
    TLvMiniVecDraw& drawer = screen->Drawer();
    drawer.SetColor(0, TColorF(1, 1, 1, 1), 1.0f);
    drawer.BeginTarget(0.0f, 0.0f, nullptr);
    drawer.DrawTestSpan(start, end, quarterRow);
    drawer.FinishTarget();
    renderer->End2d();
    renderer->EndRenderTarget();
    std::vector<std::pair<int, int>> lit;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    EXPECT_TRUE(target->Lock(&pixels, &pitch));
    if (!pixels) return {};
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        if ((pixels[y * pitch + x] & 0xFFFFFF) != 0) lit.emplace_back(x, y);
      }
    }
    target->Unlock();
    return lit;
  }

  std::unique_ptr<TScreenVecDraw> screen;
};

using Pixels = std::vector<std::pair<int, int>>;

TEST_F(VecDrawCalibrationTest, ChosenOffsetsLightExactlyTheSpansPixels) {
  CalibrateVectorDrawer(screen->Drawer(), *renderer, *context);
  // One whole pixel, on two rows, and a span of three pixels.
  EXPECT_EQ(LitPixels(4, 7, 4), (Pixels{{1, 1}}));
  EXPECT_EQ(LitPixels(8, 11, 8), (Pixels{{2, 2}}));
  EXPECT_EQ(LitPixels(12, 23, 0), (Pixels{{3, 0}, {4, 0}, {5, 0}}));
  // A part-covered end pixel is drawn too.
  EXPECT_EQ(LitPixels(4, 9, 12), (Pixels{{1, 3}, {2, 3}}));
  EXPECT_EQ(screen->Drawer().BatchCapacity(), TLvMiniVecDraw::kBatchCapacity);
}

TEST_F(VecDrawCalibrationTest, ARefusedRenderTargetFallsBackToFixedOffsets) {
  ASSERT_TRUE(renderer->BeginDraw(false));  // an open frame refuses render targets
  CalibrateVectorDrawer(screen->Drawer(), *renderer, *context);
  renderer->EndDraw(false);
  // Start and end -0.75, y +0.25 on this device: the line covers the
  // pixel's span shifted left, and still lands on its own row.
  const Pixels lit = LitPixels(4, 7, 4);
  ASSERT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) EXPECT_EQ(y, 1);
}

}  // namespace
