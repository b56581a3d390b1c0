/*
 * Checks a vertex grid whose vertices carry transform tracks: how tracks follow the vertices when
 * the grid changes, how a run advances in time, and how Lua tables fill it. Tracks belong to a
 * vertex's index; StartTransform begins a run, and StepTransform evaluates the tracks into
 * per-vertex states that BuildDrawnVertices then uses. TrackTargets turns the tracks into text
 * such as "12|34|", one group per row, so that whole grids compare at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../3d/nodes3d_fixture.h"
#include "framework/scene/effects/scene_transform.h"
#include "framework/scene/mesh/animated_mesh.h"

namespace {

class AnimatedMeshCarrier : public ILuaMappable, public VAnimatedMesh {
 public:
  void RegisterLuaMethods(VLuaMethodTable& methods) override { RegisterAnimatedMeshMethods(methods); }
};

// A translation track to (x, 0) over the whole run.
VTrackPtr MoveTo(float x) { return VSceneTransform::MakeTranslateTrack(0.0f, 1.0f, {x, 0.0f, 0.0f}); }

// The x each vertex's tracks reach at the end of a run, in vertex order
// ("-" for a vertex without tracks).
std::string TrackTargets(AnimatedMeshCarrier& mesh) {
  std::string text;
  for (int32_t r = 0; r < mesh.GetRows(); ++r) {
    for (int32_t c = 0; c < mesh.GetColumns(); ++c) {
      const VTrackSet* tracks = mesh.GetVertexTracks(c, r);
      if (!tracks || tracks->empty()) {
        text += "-";
        continue;
      }
      // At time 1 MoveTo's tracks have their full effect; m[3][0] is the x translation, and
      // several tracks on one vertex add up. The numbers have no separator, so targets need to
      // stay single digits to be readable.
      VDrawSpec state;
      VSceneTransform::BuildMatrix(state, 1.0f, *tracks);
      text += std::to_string(static_cast<int>(state.transform.m[3][0]));
    }
    text += "|";
  }
  return text;
}

using AnimatedMeshTest = Nodes3DTest;

// Entries stay with their index in the vertex order when the grid changes
// shape; those past the new count are destroyed.
TEST_F(AnimatedMeshTest, RegriddingKeepsEntriesByIndex) {
  AnimatedMeshCarrier mesh;
  mesh.AddVertexTrack(0, 0, MoveTo(9));  // before any grid: dropped
  mesh.SetSubdivisions(1, 1);
  // Vertices count row by row: i = 2 is column 0, row 1.
  for (int i = 0; i < 4; ++i) mesh.AddVertexTrack(i % 2, i / 2, MoveTo(static_cast<float>(i + 1)));
  mesh.AddVertexTrack(2, 0, MoveTo(9));  // outside the grid: dropped
  EXPECT_EQ(TrackTargets(mesh), "12|34|");
  mesh.SetSubdivisions(2, 1);
  // With three columns, index 3 is now column 0 of row 1, so target 4 moves there from (1, 1).
  EXPECT_EQ(TrackTargets(mesh), "123|4--|");
  mesh.AddVertexTrack(1, 1, MoveTo(5));
  mesh.AddVertexTrack(2, 1, MoveTo(6));
  // Shrinking to four vertices destroys entries 4 and 5, and growing again does not bring them
  // back.
  mesh.SetSubdivisions(1, 1);
  mesh.SetSubdivisions(2, 1);
  EXPECT_EQ(TrackTargets(mesh), "123|4--|");

  // The same counts change nothing, positions included; InitMesh with them
  // changes only the vertices it names.
  mesh.SetVertexPos(0, 0, TVec2(7, 7));
  mesh.SetSubdivisions(2, 1);
  EXPECT_EQ(mesh.FindVertex(0, 0)->pos, TVec2(7, 7));
  mesh.InitMesh(*Table("{hdiv = 2, vdiv = 1, {1, 0, pos = {3, 3}}}"));
  EXPECT_EQ(mesh.FindVertex(0, 0)->pos, TVec2(7, 7));
  EXPECT_EQ(mesh.FindVertex(1, 0)->pos, TVec2(3, 3));
  EXPECT_EQ(TrackTargets(mesh), "123|4--|");
  // New counts rebuild the positions, so the moved (0, 0) returns to its unit place, while the
  // tracks stay.
  mesh.InitMesh(*Table("{hdiv = 1, vdiv = 1}"));
  EXPECT_EQ(mesh.FindVertex(0, 0)->pos, TVec2(0, 0));

  mesh.ClearVertexTransforms(0, 0);
  mesh.ClearVertexTransforms(5, 5);
  EXPECT_EQ(TrackTargets(mesh), "-2|34|");
  mesh.ClearMesh();
  EXPECT_FALSE(mesh.HasGrid());
  EXPECT_EQ(mesh.GetVertexTracks(0, 0), nullptr);
  mesh.SetSubdivisions(1, 1);
  EXPECT_EQ(TrackTargets(mesh), "--|--|");
}

TEST_F(AnimatedMeshTest, RunsAdvanceTheTimeAndRebuildTheVertexStates) {
  const struct {
    const char* name;
    float duration;
    bool loop;
    std::vector<float> steps;
    std::vector<float> times;
    bool runningAtEnd;
  } cases[] = {
      {"once", 1000, false, {400, 400, 400}, {0.4f, 0.8f, 1.0f}, false},
      {"looping", 1000, true, {400, 400, 400}, {0.4f, 0.8f, 0.2f}, true},
      {"looping past two runs in one step", 1000, true, {2500}, {1.5f}, false},
      {"no time passed", 1000, false, {0, 0}, {0, 0}, true},
      {"zero duration", 0, true, {16}, {1.0f}, false},
      {"NaN duration", std::nanf(""), false, {16}, {1.0f}, false},
  };
  // Time is the elapsed part of the duration. Looping takes one run off per step: 1.2 becomes 0.2
  // and goes on, but 2.5 becomes 1.5 and the run ends. A zero or NaN duration ends at 1 in its
  // first step, the zero one even with looping set.
  for (const auto& c : cases) {
    AnimatedMeshCarrier mesh;
    mesh.SetSubdivisions(1, 1);
    mesh.AddVertexTrack(1, 1, MoveTo(10));
    mesh.StartTransform(c.duration, c.loop);
    bool running = true;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      running = mesh.StepTransform(c.steps[i]);
      EXPECT_NEAR(mesh.GetTransformTime(), c.times[i], 1e-5) << c.name << " step " << i;
    }
    EXPECT_EQ(running, c.runningAtEnd) << c.name;
  }

  // A vertex with tracks is drawn through its rebuilt state; the others
  // have none.
  AnimatedMeshCarrier mesh;
  mesh.SetSubdivisions(1, 1);
  mesh.SetRect(TRect(0, 0, 10, 10));
  mesh.AddVertexTrack(1, 1, MoveTo(10));
  mesh.AddVertexTrack(1, 1, VSceneTransform::MakeAlphaTrack(0.0f, 1.0f, -0.5f));
  EXPECT_EQ(mesh.GetVertexTransform(1, 1), nullptr);
  mesh.StartTransform(100, false);
  EXPECT_FALSE(mesh.StepTransform(100));
  ASSERT_NE(mesh.GetVertexTransform(1, 1), nullptr);
  EXPECT_EQ(mesh.GetVertexTransform(0, 0), nullptr);
  const std::vector<TColoredVertex> drawn = mesh.BuildDrawnVertices({}, VDrawSpec());
  // Vertex (1, 1) has index 3: its place 10 plus the track's 10 is 20. Alpha 1 - 0.5 packs as 127,
  // since 127.5 is cut off.
  EXPECT_EQ(drawn[3].x, 20.0f);
  EXPECT_EQ(drawn[3].diffuse >> 24, 127u);
  EXPECT_EQ(drawn[0].diffuse, 0xFFFFFFFFu);
  // Clearing a vertex's tracks keeps its state; clearing all removes it.
  mesh.ClearVertexTransforms(1, 1);
  EXPECT_NE(mesh.GetVertexTransform(1, 1), nullptr);
  mesh.ClearTransforms();
  EXPECT_EQ(mesh.GetVertexTransform(1, 1), nullptr);
}

TEST_F(AnimatedMeshTest, LuaMethodsReadTracks) {
  AnimatedMeshCarrier mesh;
  Publish(mesh, "m");
  ASSERT_EQ(Eval("m.SetSubdivisions(1, 1)\n"
                 "m.InitializeTransforms({{x = 1, y = 1, {2, 0, 1, 4}, {2, 0, 1, 3}, 'skip'}, {x = 0, {2, 0, 1, 8}},"
                 " {x = 7, y = 7, {2, 0, 1, 1}}, name = {x = 1, {2, 0, 1, 1}}})\n"
                 "m.AddVertexTransform('1', 0, {2, 0, 1, 5})"),
            "");
  // Vertex (1, 1) adds up 4 + 3 = 7; the entry without y lands in row 0, and the string '1' is
  // taken as column 1. The text 'skip', the vertex outside the grid and the entry under name add
  // nothing.
  EXPECT_EQ(TrackTargets(mesh), "85|-7|");
  ASSERT_EQ(Eval("m.InitializeTransforms({{x = 1, y = 1, {2, 0, 1, 2}}}); m.InitializeTransforms(3)"), "");
  // The tracks of a listed vertex are replaced, giving 2 and not 7 + 2, and a non-table argument
  // changes nothing.
  EXPECT_EQ(TrackTargets(mesh), "85|-2|");
  for (const char* call : {"m.AddVertexTransform(1, 2, nil)", "m.AddVertexTransform(1, {}, {})",
                           "m.AddVertexTransform()"}) {
    EXPECT_NE(Eval(call).find("Invalid Parameters to 'AddVertexTransform'. Expected ( number, number, table )"),
              std::string::npos)
        << call;
  }
  ASSERT_EQ(Eval("m.ClearTransforms()"), "");
  EXPECT_EQ(TrackTargets(mesh), "--|--|");
}

}  // namespace
