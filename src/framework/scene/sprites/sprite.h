#pragma once

#include <cstdint>
#include <memory>

#include "framework/scene/nodes/node_input_interfaces.h"
#include "framework/scene/nodes/v2d_node.h"

class ISceneRenderer;
class TTexture;
struct lua_State;

// The textured 2-D node: draws one texture as a quad under its combined draw
// state and can be picked by the mouse pixel by pixel. A plain sprite does
// not react to the mouse itself; it answers the hit test and leaves the
// reaction to derived classes and listeners.
//
// Picking: "hittestself" lets the sprite's own pixels be hit, "hittestchildren"
// lets its children be searched, and a "leaf" sprite is part of its parent
// sprite (a hit on it answers the parent) and is tested even with hit-test
// self off. A pixel counts when its drawn alpha reaches the hit alpha
// ("opacity"); 0 lets the local rectangle alone decide.
class VSprite : public V2DNode, public IMouseHandler2D, public IRenderable {
 public:
  static constexpr uint8_t kDefaultHitAlpha = 100;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSprite, V2DNode, Create)
  static std::shared_ptr<VSprite> CastFrom(const NodePtr& node);
  static std::shared_ptr<VSprite> CreateShared();

  void ReadDescription(const VLuaTable& table) override;
  void WriteDescription(VSceneDescription& out) const override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  NodePtr HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) override;
  // The texture's rectangle around the registration point (or centred);
  // the zero rectangle without a texture.
  TRect GetLocalRect() const override;
  // Drawing events go to the IRenderable handlers, mouse events to the
  // IMouseHandler2D ones; others are ignored.
  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override;
  void OnDraw(const VDrawSpec& state) override;

  // Whether the sprite's own pixels under the display point are drawn with
  // an alpha of at least `threshold` under `state`.
  virtual bool HitTestPixel(VScenePoint point, const VDrawSpec& state, uint8_t threshold);
  virtual void SetLeaf(bool leaf) { mLeaf = leaf; }
  virtual bool IsLeaf() const { return mLeaf; }
  virtual void SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }
  virtual std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
  virtual bool HasTexture() const { return mTexture != nullptr; }

  // Sets both hit-test flags; a change asks the core object to replay the
  // mouse position, so hover states follow.
  void SetHitTest(bool self, bool children);
  bool HitTestsSelf() const { return mHitTestSelf; }
  bool HitTestsChildren() const { return mHitTestChildren; }
  void SetHitTestAlpha(uint8_t alpha) { mHitAlpha = alpha; }
  uint8_t GetHitTestAlpha() const { return mHitAlpha; }

  // Lua "GetTextureInfo": a table of the names the texture was loaded from
  // ("anim", "image", "mask"); nothing without an asset manager.
  int GetTextureInfo(lua_State* L);

 protected:
  // The renderer of the drawing event being handled; null outside one.
  ISceneRenderer* DrawRenderer() const { return mDrawRenderer; }
  // Draws `texture` (its current frame for an animation) under `state`
  // through the current drawing event's renderer.
  void DrawTexture(const std::shared_ptr<TTexture>& texture, const VDrawSpec& state);

 private:
  class DrawRendererScope;
  void RequestFakeMouseMove();
  // Loads the texture a description names; false when it names none.
  bool LoadDescribedTexture(const VLuaTable& table, std::shared_ptr<TTexture>& out) const;
  // The probe of the pixel test: the alpha drawn at the point, -1 when no
  // target could be drawn and read.
  int ProbeAlpha(int32_t ix, int32_t iy, const VDrawSpec& state);

  bool mLeaf = false;
  bool mHitTestSelf = false;
  bool mHitTestChildren = true;
  uint8_t mHitAlpha = kDefaultHitAlpha;
  std::shared_ptr<TTexture> mTexture;
  ISceneRenderer* mDrawRenderer = nullptr;
};
