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
