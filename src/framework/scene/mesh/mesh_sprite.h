#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "framework/scene/mesh/animated_mesh.h"
#include "framework/scene/sprites/sprite_object.h"

class IUpdateable;
class ITextureRefreshHandler;

// A sprite object whose image is drawn through a vertex grid as soon as it
// has one, so that moving vertices (by hand or by their timed transform
// tracks, see VAnimatedMesh) bends the image. It can also draw itself and
// its whole subtree once into a texture of its own and from then on show
// that image (through the grid when it has one) instead of the subtree, so
// that the grid deforms the sprite and its children together; the image is
// drawn again after the display was lost and restored. Without a grid it
// draws, measures and hit-tests as a plain sprite object.
class VMeshSprite : public VSpriteObject, public VAnimatedMesh {
 public:
  VMeshSprite();
  ~VMeshSprite() override;
  // The updates the node runs itself take its clock.
  void OnUpdateClockSet(TClock* clock) override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VMeshSprite, VSpriteObject, Create)
  static std::shared_ptr<VMeshSprite> CastFrom(const NodePtr& node);


  // "mesh", then the sprite object's keys, then "transform" (a list of
  // {x = column, y = row, track, ...}).
  void ReadDescription(const VLuaTable& table) override;
  // The grid ("mesh", when the description has a table state and the
  // sprite a grid), then the sprite object's keys; the tracks are not saved.
  void WriteDescription(VSceneDescription& out) const override;
  // With a grid: the bounding box of its vertex positions, truncated toward
  // zero; else the sprite's rectangle.
  TRect GetLocalRect() const override;
  bool HasTexture() const override { return VSpriteObject::HasTexture() || HasMesh(); }
  bool HasMesh() const { return HasGrid() && !mGridSetAside; }
  // With a grid the texture (possibly none) is drawn through it.
  void OnDraw(const VDrawSpec& state) override;

  // Starts (or restarts) the vertex transforms over `durationMs`, advanced
  // just before each drawing of the scene.
  void DoTransform(float durationMs, bool loop);
  // One wake of a named update; "transform" advances the vertex transforms.
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart);

  // On: draws the sprite and its visible subtree into a new texture, shows
  // that texture instead (the children are no longer drawn) and keeps the
  // sprite's own texture aside; again on: made anew from the sprite's own
  // texture and children. Off: the own texture back and the children drawn.
  // When no texture can be made (empty bounds, no display) the sprite stays
  // in, or returns to, the live state.
  void RenderToTexture(bool on);
  // Whether an image made by RenderToTexture is shown.
  bool ShowsImage() const { return mShowsImage; }
  const TVec2& GetImageOffset() const { return mImageOffset; }
  // Draws the image again after a display restore; false when none is shown.
  bool RefreshImage();

  // The sprite object's methods, the grid's and its tracks', then
  // "RenderToTexture" and "DoTransform" (wrap_mesh_sprite.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  class TransformUpdates;
  class ImageRefresh;

  // The sprite's own texture while an image is shown (empty when it has
  // none: the flag tells the states apart).
  std::shared_ptr<TTexture> mSavedTexture;
  bool mShowsImage = false;
  TVec2 mImageOffset;
  bool mGridSetAside = false;
  std::unique_ptr<TransformUpdates> mUpdates;
  std::unique_ptr<ImageRefresh> mRefresh;
};
