/*
 * Checks how interpolation tracks come out of Lua tables, what factor they give at a time, and how
 * several of them combine into one draw state. Table texts go through Read, which runs them in the
 * test's Lua state and passes the result to VSceneTransform::ReadInterpolation. The matrix test
 * makes its tracks in C++ instead and files them by type in a VTrackSet for BuildMatrix. The last
 * test loads the constants as a Lua package.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../../core/framework_fixture.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/scene_transform.h"

namespace {

class TransformTracksTest : public FrameworkTest {
 protected:
  // The track that the Lua table text makes (null when none).
  VTrackPtr Read(const std::string& tableText) {
    // Each call overwrites the global t. The check below is an EXPECT because gtest's ASSERT
    // macros need a function that returns void.
    const std::string error = Run(lua.get(), "t = " + tableText);
    EXPECT_EQ(error, "");
    lua_getglobal(lua.get(), "t");
    const std::shared_ptr<VLuaTable> table = VLuaTable::FromStack(lua.get());
    return VSceneTransform::ReadInterpolation(*table);
  }

  LuaWorld lua;
};

// The table lists type, start, end and the values, with interp holding the kind and its argument;
// factor is the share of the values expected at time t.
struct EvaluationCase {
  const char* label;
  const char* table;
  float t;
  float factor;
};

TEST_F(TransformTracksTest, EvaluatesTracksReadFromLua) {
  const float pi = std::numbers::pi_v<float>;
  // Linear over 0.25 to 0.75 gives (0.5 - 0.25) / 0.5 = 0.5 at 0.5. Two sine cycles at 0.125 reach
  // sin(2 * pi * 2 * 0.125) = sin(pi / 2) = 1. Equal start and end give 1 at that time, not the
  // NaN of 0 / 0.
  const EvaluationCase cases[] = {
      {"linear before its start", "{2, 0.25, 0.75, 100, 0, 0, interp = {1}}", 0.1f, 0.0f},
      {"linear halfway", "{2, 0.25, 0.75, 100, 0, 0, interp = {1}}", 0.5f, 0.5f},
      {"linear keeps its end", "{2, 0.25, 0.75, 100, 0, 0, interp = {1}}", 0.9f, 1.0f},
      {"constant before its start", "{2, 0.25, 0.75, 100, 0, 0}", 0.1f, 0.0f},
      {"constant from its start", "{2, 0.25, 0.75, 100, 0, 0}", 0.5f, 1.0f},
      {"start equal to end", "{2, 0.5, 0.5, 1, 0, 0, interp = {1}}", 0.5f, 1.0f},
      {"start after end", "{2, 0.75, 0.25, 1, 0, 0, interp = {1}}", 0.9f, 0.0f},
      {"sine with two cycles", "{2, 0, 1, 1, 0, 0, interp = {2, 2}}", 0.125f, 1.0f},
      {"cosine", "{2, 0, 1, 1, 0, 0, interp = {3}}", 0.5f, std::cos(pi)},
      {"easing curve", "{2, 0, 1, 1, 0, 0, interp = {4, 'easeoutbounce'}}", 0.5f,
       CreateInterpolator(TString("easeOutBounce"), 0, 1)->Evaluate(0.5f)},
      {"unknown curve is linear", "{2, 0, 1, 1, 0, 0, interp = {4, 'wobble'}}", 0.3f, 0.3f},
      {"unknown kind is linear", "{2, 0, 1, 1, 0, 0, interp = {9}}", 0.3f, 0.3f},
  };
  for (const EvaluationCase& c : cases) {
    SCOPED_TRACE(c.label);
    const VTrackPtr track = Read(c.table);
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(VSceneTransform::EvaluateTrack(*track, c.t), c.factor, 1e-5f);
  }
}

TEST_F(TransformTracksTest, TablesThatDescribeNothingMakeNoTrack) {
  const char* const empty[] = {
      "{}",                        // no type
      "{'2', 0, 1, 5}",            // a type that is not a number
      "{8, 0, 1, 5}",              // a type outside the list
      "{2, 0, 1, 0, 0, 0}",        // a translation by nothing
      "{6, 0, 1}",                 // blend's default -1 carries nothing
      "{7, 0, 1, 0.5, 0.5}",       // a glow that does not change
      "{4, 0, 1, 0/0}",            // NaN reads as missing: no alpha offset
  };
  for (const char* table : empty) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Read(table), nullptr);
  }
  const VTrackPtr radial = Read("{3, 0, 1}");
  ASSERT_NE(radial, nullptr);  // radial tracks are made even when empty
  EXPECT_EQ(radial->count, 3);
  const VTrackPtr glow = Read("{7, 0.2, 0.8, 0, 2, interp = 'linear'}");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->interp, static_cast<int32_t>(InterpType::kConstant));  // a non-table interp is ignored
  EXPECT_FLOAT_EQ(glow->values[1], 2.0f);
}

TEST_F(TransformTracksTest, BuildsScaleRotationTranslationAndClampedTint) {
  VTrackSet set;
  // std::move is just a cast, so track->type is still readable; the pointer moves inside
  // push_back.
  auto add = [&set](VTrackPtr track) { set[track->type].push_back(std::move(track)); };
  // The translation is added first but takes effect last: the track types set the order, not the
  // order of adding.
  add(VSceneTransform::MakeTranslateTrack(0, 1, {10, 20, 0}));
  add(VSceneTransform::MakeScaleTrack(0, 1, {1, 0, 0}));
  add(VSceneTransform::MakeRotateTrack(0, 1, {0, 0, std::numbers::pi_v<float> / 2}));
  add(VSceneTransform::MakeTintTrack(0, 1, 0.5f, -2, 0));
  add(VSceneTransform::MakeAlphaTrack(0, 1, 0.5f));
  add(VSceneTransform::MakeBlendTrack(0, 1, 2));
  VDrawSpec state;
  VSceneTransform::BuildMatrix(state, 1.0f, set);
  // The point (1, 0) is scaled by 2, turned a quarter towards +y, then moved.
  const TVec3 p = TMatrix4::TransformPoint({1, 0, 0}, state.transform);
  // The scale offset 1 adds to the base 1, so (1, 0) goes to (2, 0), then (0, 2), then (10, 22).
  EXPECT_NEAR(p.x, 10.0f, 1e-4f);
  EXPECT_NEAR(p.y, 22.0f, 1e-4f);
  // Offsets add to 1 and are clamped to 0..1: red 1.5 gives 1, green -1 gives 0, alpha 1.5 gives
  // 1.
  EXPECT_EQ(state.tint, (VTint{1, 0, 1, 1}));
  EXPECT_EQ(state.blend, VDrawSpec::kInheritBlend);  // blend tracks change nothing

  // Scale offsets summing to -1 flatten the node instead of leaving it alone.
  VTrackSet flat;
  flat[TransformType::kScale].push_back(VSceneTransform::MakeScaleTrack(0, 1, {-0.5f, -0.5f, 0}));
  flat[TransformType::kScale].push_back(VSceneTransform::MakeScaleTrack(0, 1, {-0.5f, -0.5f, 0}));
  VDrawSpec flatState;
  VSceneTransform::BuildMatrix(flatState, 1.0f, flat);
  EXPECT_EQ(flatState.transform.m[0][0], 0.0f);
  EXPECT_EQ(flatState.transform.m[1][1], 0.0f);
}

TEST_F(TransformTracksTest, PackageDefinesItsConstantsAtEveryLoad) {
  lua_State* L = lua.get();
  OpenPackageTable(L);
  ILuaPackage::RegisterFactory(L, TString("transform"), &VSceneTransform::RegisterConstants);
  // The script overwrites a constant between two loads, so the 7 found below shows that the second
  // load sets it again.
  ASSERT_EQ(Run(L, "package.load('transform'); TRANSFORM_TYPE.kGlow = 99; package.load('transform')"), "");
  EXPECT_EQ(Run(L, "assert(TRANSFORM_TYPE.kGlow == 7 and INTERP_TYPE.kInterpFunc == 4)"), "");
  EXPECT_EQ(Global(L, "transform"), "nil");
}

}  // namespace
