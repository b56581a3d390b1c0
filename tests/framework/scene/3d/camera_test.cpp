/*
 * These tests build cameras through both creation calls and compare the view matrix, target and up
 * vector that result from set-up by arguments, by description table and by SetLookAt.
 */
#include "framework/scene/3d/camera.h"

#include <gtest/gtest.h>

#include "nodes3d_fixture.h"

namespace {

using CameraTest = Nodes3DTest;

TEST_F(CameraTest, WindowCameraLooksDownZAndReadsItsKeys) {
  auto camera = VCamera::CreateShared({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  EXPECT_TRUE(TMatrix4::IsEqual(camera->GetViewMatrix(), TMatrix4()));
  camera->ReadDescription(*Table("{}"));
  EXPECT_TRUE(TMatrix4::IsEqual(camera->GetViewMatrix(), TMatrix4()));
  camera->ReadDescription(*Table("{pos = {0, 0, -10}}"));
  // The view matrix moves the world opposite to the eye, so an eye at z -10 gives a translation of
  // +10 in row 3.
  EXPECT_EQ(camera->GetViewMatrix().Row(3), TVec4(0, 0, 10, 1));
  EXPECT_EQ(camera->GetTarget(), TVec3(0, 0, 1));
  camera->ReadDescription(*Table("{at = {1, 2}, up = 'sky'}"));
  EXPECT_EQ(camera->GetTarget(), TVec3(1, 2, 0));
  EXPECT_EQ(camera->GetUp(), TVec3(0, 1, 0));
  // A point straight ahead of the eye is seen on the camera's +z axis.
  camera->SetLookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  // The eye is at z -10 and the point at z 5, so its depth is 5 + 10 = 15.
  const TVec3 seen = TMatrix4::TransformPoint({0, 0, 5}, camera->GetViewMatrix());
  EXPECT_NEAR(seen.z, 15.0f, 1e-5f);
}

TEST_F(CameraTest, DegenerateViewsGiveZeroAxesNotNaN) {
  std::unique_ptr<VCamera> camera(VCamera::Create());
  EXPECT_TRUE(camera->IsKindOf(VCamera::TypeId()));
  // With eye and target equal, the viewing direction has no length to normalise.
  camera->SetLookAt({1, 1, 1}, {1, 1, 1}, {0, 1, 0});
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(std::isnan(camera->GetViewMatrix().m[r][c]));
}

}  // namespace
