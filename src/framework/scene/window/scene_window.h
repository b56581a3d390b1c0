#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/math/color_f.h"
#include "base/math/matrix3.h"
#include "base/math/rect.h"
#include "framework/scene/3d/light_data.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/nodes/node_input_interfaces.h"
#include "framework/scene/nodes/scene_node.h"

class ISceneRenderer;
class TTexture;
class VCamera;
class VLuaMethodTable;

// How a scene window draws its subtree.
enum class SceneWindowMode : int32_t { k2D = 1, k3D = 2, kBoth = 3 };

// The node that gives its subtree a rectangle of the display and draws it:
// its pass makes that rectangle the display viewport (drawing coordinates
// below the window start at its top-left corner; its scale and rotation are
// not applied to drawing), opens a 2-D block (mode 1) or a 3-D block with the
// window's camera, projection and depth settings (other modes), draws the
// background and sends kDraw down the subtree with the renderer in the event.
// It is the unit of mouse hit testing (in display pixels, its whole transform
// applied to the children), offers the renderer's lights to the light nodes
// below it, and can freeze its subtree into a texture that it then shows in
// place of the subtree. Modal layers draw their windows in child order.
class VSceneWindow : public VSceneNode,
                     public ISceneWindowPass,
                     public ISceneLights,
                     public IMouseHandler2D,
                     public IRenderable {
 public:
  static constexpr float kDefaultNear = 0.1f;
  static constexpr float kDefaultFar = 1000.0f;
  static constexpr float kDefaultFieldOfView = 0.7853982f;

  explicit VSceneWindow(SceneWindowMode mode = SceneWindowMode::kBoth);
  ~VSceneWindow() override;

  // Made by the node factory: mode 3, both spaces.
  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSceneWindow, VSceneNode, Create)
  static std::shared_ptr<VSceneWindow> CastFrom(const NodePtr& node);

  SceneSpace GetSpaceMask() const override { return static_cast<SceneSpace>(static_cast<uint32_t>(mMode) & 3u); }
  std::string GetName() const override { return mName; }
  float GetSortKey() const override { return mLayer; }
  TRect GetLocalRect() const override { return {0, 0, mWidth, mHeight}; }
  VDrawSpec* GetDrawSpec() override { return &mDrawSpec; }
  // Never another scene window; otherwise the rule of every node.
  bool CanAddChild(const NodePtr& child) const override;
  NodePtr HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) override;
  // Drawing codes go to the renderable part (a 2-D window draws its
  // background on kDraw), mouse codes to the mouse part.
  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override;

  void ReadDescription(const VLuaTable& table) override;
  void OnAddedToScene(const VLuaTable& table) override;
  // The node's Lua methods, then the window's (wrap_scene_window.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

  // The window pass: see the class comment.
  void RenderPass(ISceneRenderer& renderer) override;
  // Light nodes below the window switch lights through the renderer of the
  // pass under way; outside a pass nothing happens.
  void SetLight(uint32_t index, const TLightData* light) override;

  virtual void SetWindowSize(int32_t width, int32_t height);
  virtual void SetWindowPos(int32_t x, int32_t y);
  int32_t GetWindowWidth() const { return mWidth; }
  int32_t GetWindowHeight() const { return mHeight; }
  // (x, y, x + width, y + height), x and y the translation truncated.
  TRect GetWindowRect() const;
  void SetName(const std::string& name) { mName = name; }
  SceneWindowMode GetMode() const { return mMode; }
  void SetMode(SceneWindowMode mode) { mMode = mode; }
  void SetLayer(float layer);
  // Writes the scale into the transform's diagonal.
  void SetScale(float sx, float sy, float sz);
  void SetBgColor(const TColorF& colour) { mBgColour = colour; }
  const TColorF& GetBgColor() const { return mBgColour; }
  void SetBackgroundTexture(std::shared_ptr<TTexture> texture);
  void SetProjection(float nearPlane, float farPlane, float fieldOfView);
  void SetAmbientLight(const TColorF& colour) { mAmbient = colour; }
  const TColorF& GetAmbientLight() const { return mAmbient; }
  void SetZBuffer(bool on) { mZBuffer = on; }
  // Hit-test flags; a change asks for the node under the mouse to be found
  // again.
  void SetHitTest(bool self, bool children);
  bool HitTestsSelf() const { return mHitTestSelf; }
  bool HitTestsChildren() const { return mHitTestChildren; }
  bool GetClip() const { return mClip; }
  const std::shared_ptr<VCamera>& GetCamera() const { return mCamera; }
  VDrawSpec& DrawSpec() { return mDrawSpec; }

  // Freezes the subtree: draws it into a new texture of the window's size
  // (colour pass, then alpha pass) through the renderer of the scene's
  // services, and from then on draws that texture instead. False drops the
  // texture and draws the subtree again.
  void RenderToTexture(bool on);
  const std::shared_ptr<TTexture>& GetRenderTexture() const { return mRenderTexture; }


 private:
  // The draw state below the window: its own without the transform.
  VDrawSpec LocalState() const;
  void SendDraw(ISceneRenderer& renderer, const VDrawSpec& state);
  void DrawBackground(ISceneRenderer& renderer, const VDrawSpec& state);

  std::string mName;
  SceneWindowMode mMode;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  float mLayer = 0.0f;
  bool mClip = true;
  bool mHitTestSelf = false;
  bool mHitTestChildren = true;
  std::shared_ptr<TTexture> mBackground;
  std::shared_ptr<TTexture> mRenderTexture;
  TColorF mBgColour;
  VDrawSpec mDrawSpec;
  std::shared_ptr<VCamera> mCamera;
  float mNear = kDefaultNear;
  float mFar = kDefaultFar;
  float mFieldOfView = kDefaultFieldOfView;
  TColorF mAmbient;
  bool mZBuffer = true;
  // The renderer of the pass under way, for the light nodes below.
  ISceneRenderer* mPassRenderer = nullptr;
};
