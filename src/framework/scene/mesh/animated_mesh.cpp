/*
 * Animates a vertex grid by keeping two arrays in step with it: the tracks of each vertex and the
 * draw state built from them. SetSubdivisions sizes both, so a grid has to exist before tracks can
 * be added. StartTransform resets the clock, and StepTransform then turns tracks into states,
 * which the grid's drawing code fetches through GetVertexTransform. A null entry is normal: it
 * marks a vertex without tracks or one not yet stepped.
 */
#include "framework/scene/mesh/animated_mesh.h"

#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/scene_transform.h"
#include "lua/lua.h"

void VAnimatedMesh::SetSubdivisions(int32_t h, int32_t v) {
  // The base call would lay out the vertices afresh and lose their positions and UVs, so an
  // unchanged size returns first.
  if (int64_t{h} + 1 == GetColumns() && int64_t{v} + 1 == GetRows()) return;
  IMeshRenderable::SetSubdivisions(h, v);
  // Entries keep their index; those past the new count are destroyed. A
  // refused grid keeps its count, and so everything stays.
  mTracks.resize(GetVertexCount());
  mStates.resize(GetVertexCount());
}

void VAnimatedMesh::ClearMesh() {
  ClearTransforms();
  mTracks.clear();
  mTracks.shrink_to_fit();
  mStates.clear();
  mStates.shrink_to_fit();
  IMeshRenderable::ClearMesh();
}

int64_t VAnimatedMesh::EntryIndex(int32_t column, int32_t row) const {
  if (!FindVertex(column, row)) return -1;
  // Row by row, as in the base grid: with 4 columns, column 1 of row 2 is entry 9. Testing the
  // size of mTracks alone is enough, since mStates is resized with it.
  const int64_t index = int64_t{row} * GetColumns() + column;
  return index < static_cast<int64_t>(mTracks.size()) ? index : -1;
}

const VDrawSpec* VAnimatedMesh::GetVertexTransform(int32_t column, int32_t row) const {
  const int64_t index = EntryIndex(column, row);
  return index < 0 ? nullptr : mStates[static_cast<size_t>(index)].get();
}

const VTrackSet* VAnimatedMesh::GetVertexTracks(int32_t column, int32_t row) const {
  const int64_t index = EntryIndex(column, row);
  return index < 0 ? nullptr : mTracks[static_cast<size_t>(index)].get();
}

void VAnimatedMesh::ClearTransforms() {
  for (auto& tracks : mTracks) tracks.reset();
  for (auto& state : mStates) state.reset();
}

void VAnimatedMesh::AddVertexTrack(int32_t column, int32_t row, VTrackPtr track) {
  if (!track) return;
  const int64_t index = EntryIndex(column, row);
  if (index < 0) return;  // the track is destroyed with its pointer
  std::unique_ptr<VTrackSet>& tracks = mTracks[static_cast<size_t>(index)];
  if (!tracks) tracks = std::make_unique<VTrackSet>();
  const TransformType type = track->type;
  (*tracks)[type].push_back(std::move(track));
}

void VAnimatedMesh::AddVertexTransformFromTable(int32_t column, int32_t row, const VLuaTable& table) {
  AddVertexTrack(column, row, VSceneTransform::ReadInterpolation(table));
}

void VAnimatedMesh::ClearVertexTransforms(int32_t column, int32_t row) {
  const int64_t index = EntryIndex(column, row);
  // The set is emptied but not freed, so the next step still rebuilds this vertex's state, now
  // from no tracks.
  if (index >= 0 && mTracks[static_cast<size_t>(index)]) mTracks[static_cast<size_t>(index)]->clear();
}

void VAnimatedMesh::InitializeTransforms(const VLuaTable& table) {
  std::shared_ptr<VLuaWrapper> key;
  std::shared_ptr<VLuaWrapper> value;
  while (table.Next(&key, &value)) {
    if (!key->IsNumber() || !value->IsTable()) continue;
    const auto& entry = static_cast<const VLuaTable&>(*value);
    const int32_t column = entry.GetInt("x", 0);
    const int32_t row = entry.GetInt("y", 0);
    // Cleared before the tracks are read, so when two entries name the same vertex the one visited
    // last wins. An entry without x and y means vertex (0, 0).
    ClearVertexTransforms(column, row);
    std::shared_ptr<VLuaWrapper> trackKey;
    std::shared_ptr<VLuaWrapper> trackValue;
    while (entry.Next(&trackKey, &trackValue)) {
      if (trackKey->IsNumber() && trackValue->IsTable())
        AddVertexTransformFromTable(column, row, static_cast<const VLuaTable&>(*trackValue));
    }
  }
}

void VAnimatedMesh::StartTransform(float durationMs, bool loop) {
  mTime = 0.0f;
  mDuration = durationMs;
  mLoop = loop;
}

bool VAnimatedMesh::StepTransform(float elapsedMs) {
  if (elapsedMs > 0.0f) {
    // A run without a usable length is over at once (no division by zero).
    const bool usable = std::isfinite(mDuration) && mDuration > 0.0f;
    mTime = usable ? mTime + elapsedMs / mDuration : 1.0f;
    // With a duration of 500, a step of 125 adds 0.25. A looping run at 0.9 would reach 1.15 and
    // goes on at 0.15, keeping the overshoot; a single run is held at exactly 1.
    if (mTime >= 1.0f) mTime = mLoop && usable ? mTime - 1.0f : 1.0f;
    for (size_t i = 0; i < mTracks.size(); ++i) {
      if (!mTracks[i]) continue;
      // Allocated once and then overwritten in place, so a pointer from GetVertexTransform
      // survives later steps, and the reset keeps one step's values out of the next.
      if (!mStates[i]) mStates[i] = std::make_unique<VDrawSpec>();
      *mStates[i] = VDrawSpec();
      VSceneTransform::BuildMatrix(*mStates[i], mTime, *mTracks[i]);
    }
  }
  return mTime < 1.0f;
}
