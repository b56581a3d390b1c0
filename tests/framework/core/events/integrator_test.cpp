#include "framework/core/events/integrator.h"

#include <gtest/gtest.h>

#include "../framework_fixture.h"
#include "core/platform/tasks/clock.h"

namespace {

// The platform time stands still, so the clock moves only when set.
class IntegratorTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    mClock.Resume();
    mClock.SetTime(1000);
  }
  void At(int32_t t) { mClock.SetTime(t); }
  TClock mClock;
};

}  // namespace

TEST_F(IntegratorTest, LinearMotorMovesWithReadsAndFoldsIntoTheBase) {
  auto value = VIntegrator::Create(&mClock, 10);
  value->AddDelta(VMotorDelta::Create(100, 0, 5, "linear"));
  EXPECT_FLOAT_EQ(value->GetValue(true), 10);  // first read only sets the time base
  At(1050);
  EXPECT_FLOAT_EQ(value->GetValue(true), 12.5f);
  EXPECT_TRUE(value->IsMoving());
  At(1100);
  EXPECT_FLOAT_EQ(value->GetValue(true), 15);
  EXPECT_FALSE(value->IsMoving());
  EXPECT_FLOAT_EQ(value->GetBase(), 15);
}

TEST_F(IntegratorTest, ClampingAppliesToReadsAndFolding) {
  auto value = VIntegrator::Create(&mClock, 0.8f, 0, 1);
  value->AddDelta(VMotorDelta::Create(100, 0, 0.5f, "linear"));
  value->GetValue(true);
  At(1080);
  EXPECT_GT(value->GetValue(false), 1.0f);
  EXPECT_FLOAT_EQ(value->GetValue(true), 1.0f);
  At(1200);
  value->GetValue(false);
  EXPECT_FLOAT_EQ(value->GetBase(), 1.0f);
  EXPECT_FLOAT_EQ(value->GetNormalizedValue(true), 1.0f);
}

TEST_F(IntegratorTest, SettleFreezesWhereTheMotionStands) {
  auto value = VIntegrator::Create(&mClock, 0);
  value->AddDelta(VMotorDelta::Create(100, 0, 10, "linear"));
  value->GetValue(true);
  At(1050);
  value->Settle();
  EXPECT_FALSE(value->IsMoving());
  EXPECT_FLOAT_EQ(value->GetBase(), 5);
  At(2000);
  EXPECT_FLOAT_EQ(value->GetValue(true), 5);
}

TEST_F(IntegratorTest, SetValueAndSetRangeKeepWhatTheLargestFloatLeaves) {
  auto value = VIntegrator::Create(&mClock, 0, 0, 100);
  value->AddDelta(VMotorDelta::Create(100, 0, 10, "cubic"));
  value->GetValue(true);
  At(1050);
  value->SetValue(VIntegrator::kNoBound);
  EXPECT_FLOAT_EQ(value->GetBase(), 5);
  EXPECT_FALSE(value->IsMoving());
  value->SetRange(VIntegrator::kNoBound, 5);
  EXPECT_FLOAT_EQ(value->GetMinimum(), 0);
  EXPECT_FLOAT_EQ(value->GetMaximum(), 5);
}

TEST_F(IntegratorTest, TwoMotorsBothContributeAndEachFoldsWhenDone) {
  auto value = VIntegrator::Create(&mClock, 0);
  value->AddDelta(VMotorDelta::Create(100, 0, 4, "linear"));
  value->AddDelta(VMotorDelta::Create(200, 0, 8, "linear"));
  value->GetValue(true);
  At(1100);
  EXPECT_FLOAT_EQ(value->GetValue(true), 8);
  EXPECT_FLOAT_EQ(value->GetBase(), 4);
  At(1200);
  EXPECT_FLOAT_EQ(value->GetValue(true), 12);
  EXPECT_FALSE(value->IsMoving());
}

TEST_F(IntegratorTest, ZeroDurationAndUnknownCurvesStillFinish) {
  auto value = VIntegrator::Create(&mClock, 0);
  value->AddDelta(VMotorDelta::Create(0, 0, 3, "linear"));
  value->AddDelta(VMotorDelta::Create(100, 0, 2, "no such curve"));
  value->GetValue(true);
  At(1050);
  EXPECT_FLOAT_EQ(value->GetValue(true), 4);  // 3 at once, unknown curve moves linearly
  At(1100);
  EXPECT_FLOAT_EQ(value->GetValue(true), 5);
  EXPECT_FALSE(value->IsMoving());
}

TEST_F(IntegratorTest, ResetTimeSkipsTheTimeBefore) {
  auto value = VIntegrator::Create(&mClock, 0);
  value->AddDelta(VMotorDelta::Create(100, 0, 10, "linear"));
  value->GetValue(true);
  At(5000);
  value->ResetTime();
  At(5050);
  EXPECT_FLOAT_EQ(value->GetValue(true), 5);
}

// A motion moved to another clock goes on where it stood, whatever that
// clock reads: time runs on from the change on the new clock (none while
// it is paused), and back on the first one it picks up from there too.
TEST_F(IntegratorTest, AMotionMovedToAnotherClockGoesOnWhereItStood) {
  auto value = VIntegrator::Create(&mClock, 0);
  value->AddDelta(VMotorDelta::Create(100, 0, 10, "linear"));
  value->GetValue(true);
  At(1040);
  EXPECT_FLOAT_EQ(value->GetValue(true), 4);
  TClock other;
  other.Resume();
  other.SetTime(90000);
  value->SetClock(&other);
  At(5000);  // the first clock no longer counts
  EXPECT_FLOAT_EQ(value->GetValue(true), 4);
  other.SetTime(90030);
  EXPECT_FLOAT_EQ(value->GetValue(true), 7);
  other.Pause();
  value->SetClock(&mClock);
  At(5010);
  EXPECT_FLOAT_EQ(value->GetValue(true), 8);
  value->SetClock(&other);  // paused: the motion stands still
  At(9000);
  EXPECT_FLOAT_EQ(value->GetValue(true), 8);
  EXPECT_TRUE(value->IsMoving());
}
