#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/display/vertex_set.h"
#include "framework/widgets/controls/sprite_gauge.h"

class VSprite;

// A dial gauge ("SweepGauge"): its texture is drawn as a fan of triangles
// from the texture's centre, covering the angle swept from the start angle
// to the value's angle, and an optional "needle" child turns to that angle.
// Angles are radians, growing clockwise from +x with y downwards; the
// gauge's origin is the dial's centre. With "dosweep" off it draws as a
// plain UI sprite and only the needle shows the value.
class VSweepGauge : public VSpriteGauge {
 public:
  static constexpr const char* kTypeName = "SweepGauge";
  static constexpr int32_t kDefaultSegments = 32;

  VSweepGauge();
  ~VSweepGauge() override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSweepGauge, VUISprite, Create)
  static std::shared_ptr<VSweepGauge> CastFrom(const NodePtr& node);

  void ReadDescription(const VLuaTable& table) override;
  // Finds or makes the needle, sizes the fan and shows the current value.
  void OnAddedToScene(const VLuaTable& table) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  void OnDraw(const VDrawSpec& state) override;
  // Sets the texture and builds the fan over it again.
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;
  // Turns the fan and the needle to the value's angle.
  void ApplyValue(float value) override;

  // Builds the fan from the start angle to the current angle.
  virtual void RebuildSweep();
  virtual void SetSweepFill(bool fill) { mFill = fill; }

  // Where a ray from the centre of a texture of width x height at `angle`
  // meets its edge, with the image's coordinates there (0 to 1 across the
  // image; the fan takes the image's share of its surface).
  static TColoredVertex RimPoint(float angle, float width, float height);

  float GetAngle() const { return mAngle; }
  int32_t GetSegments() const { return mSegments; }
  // The fan's vertices: the steps built plus the centre and the closing one.
  uint32_t GetFanVertexCount() const;
  const std::vector<TColoredVertex>& GetVertices() const { return mVertices; }
  const std::shared_ptr<VSprite>& GetNeedle() const { return mNeedle; }

 private:
  // Gives the fan room for the segment count when the sweep is on (after the
  // gauge joined its scene): a count raised later, or a sweep switched on
  // later, gets a new array instead of building past the old one's end.
  void EnsureVertices();

  int32_t mSegments = kDefaultSegments;
  int32_t mStepsBuilt = 0;
  float mStart = 0.0f;
  float mEnd = 0.0f;
  float mAngle = 0.0f;
  std::vector<TColoredVertex> mVertices;
  std::shared_ptr<VSprite> mNeedle;
  bool mDoSweep = true;
  bool mFill = true;
  bool mInScene = false;
};
