#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/scene/effects/transform_track.h"
#include "framework/scene/mesh/mesh_renderable.h"

// A mesh grid whose vertices carry timed transform tracks, in the format of
// the transform effect. A timed run advances a normalised time over a
// duration and rebuilds, for every vertex with tracks, a small draw state
// whose transform moves the vertex and whose tint colours it; the grid draws
// each vertex through its state. The states keep their last values after a
// run ends. Per-vertex entries live in the vertex order: a regrid keeps the
// entries whose index still exists, whatever column and row that now is.
class VAnimatedMesh : public IMeshRenderable {
 public:
  // A regrid to the current counts keeps the grid, its tracks and states.
  void SetSubdivisions(int32_t h, int32_t v) override;
  // Removes the tracks, the states and the grid.
  void ClearMesh() override;
  // The vertex's draw state, or null outside the grid or without one.
  const VDrawSpec* GetVertexTransform(int32_t column, int32_t row) const override;

  // Removes every track and every draw state; a running transform goes on.
  void ClearTransforms();
  // Appends a track to the vertex's list of its kind; a track for a vertex
  // outside the grid, or before there is a grid, is dropped.
  void AddVertexTrack(int32_t column, int32_t row, VTrackPtr track);
  // Reads one track in the transform effect's form and adds it.
  void AddVertexTransformFromTable(int32_t column, int32_t row, const VLuaTable& table);
  // Removes the vertex's tracks; its draw state stays.
  void ClearVertexTransforms(int32_t column, int32_t row);
  // Each entry {x = column, y = row, track, track, ...} replaces that
  // vertex's tracks with the tracks listed.
  void InitializeTransforms(const VLuaTable& table);
  // The tracks of a vertex, or null.
  const VTrackSet* GetVertexTracks(int32_t column, int32_t row) const;

  // Starts a run of `durationMs` from time 0.
  void StartTransform(float durationMs, bool loop);
  // Advances the run by `elapsedMs` and rebuilds the draw states; false once
  // the run has ended. A duration of 0 (or one that is not a finite
  // positive number) reaches the end at the first step.
  bool StepTransform(float elapsedMs);
  float GetTransformTime() const { return mTime; }

  // The grid's methods, then "ClearTransforms", "InitializeTransforms"
  // (a non-table acts as an empty table) and "AddVertexTransform" (column,
  // row, track table) (wrap_animated_mesh.cpp).
  void RegisterAnimatedMeshMethods(VLuaMethodTable& methods);

 private:
  // The index of a vertex inside the grid and the arrays, or -1.
  int64_t EntryIndex(int32_t column, int32_t row) const;

  std::vector<std::unique_ptr<VTrackSet>> mTracks;
  std::vector<std::unique_ptr<VDrawSpec>> mStates;
  float mTime = 0.0f;
  float mDuration = 0.0f;
  bool mLoop = false;
};
