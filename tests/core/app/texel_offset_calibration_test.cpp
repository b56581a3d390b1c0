#include "core/app/texel_offset_calibration.h"

#include <gtest/gtest.h>

#include "../render/texture/texture_fixture.h"

namespace {

class TexelOffsetCalibrationTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay();
  }
  TPlatformData& Display() { return renderer->Display(); }
};

// The software device maps texel centres onto pixel centres with the
// classic half-pixel shift, so the first candidate (-0.5) already draws both
// black corners in place.
TEST_F(TexelOffsetCalibrationTest, FindsAnOffsetThatDrawsTexelsOntoTheirPixels) {
  Display().SetTexelOffset(1.0f);  // not a candidate: must be replaced
  CalibrateTexelOffset(*renderer, *context);
  EXPECT_TRUE(Display().IsTexelCalibrated());
  EXPECT_FLOAT_EQ(Display().TexelOffset(), -0.5f);

  // Measuring again changes nothing, even when the offset was moved since.
  Display().SetTexelOffset(0.3f);
  CalibrateTexelOffset(*renderer, *context);
  EXPECT_FLOAT_EQ(Display().TexelOffset(), 0.3f);
}

// The measurement leaves the whole display black, also where the screen
// the game draws on is a part of it.
TEST_F(TexelOffsetCalibrationTest, TheWholeDisplayIsLeftBlack) {
  const auto& back = Display().Context().GetBackBuffer();
  back->ColorFill(nullptr, 0xFF0000);
  renderer->PushViewport(TRect(100, 100, 300, 200));
  CalibrateTexelOffset(*renderer, *context);
  renderer->PopViewport();
  const std::vector<uint32_t> pixels = back->ReadArgb();
  for (const auto& [x, y] : {std::pair{150, 150}, std::pair{10, 10}, std::pair{639, 479}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    EXPECT_EQ(pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF, 0u);
  }
}

TEST_F(TexelOffsetCalibrationTest, ARefusedRenderTargetLeavesItToTheNextDisplayChange) {
  ASSERT_TRUE(renderer->BeginDraw(false));  // an open frame refuses render targets
  CalibrateTexelOffset(*renderer, *context);
  EXPECT_FALSE(Display().IsTexelCalibrated());
  EXPECT_FLOAT_EQ(Display().TexelOffset(), -0.5f);
  renderer->EndDraw(false);

  CalibrateTexelOffset(*renderer, *context);
  EXPECT_TRUE(Display().IsTexelCalibrated());
}

}  // namespace
