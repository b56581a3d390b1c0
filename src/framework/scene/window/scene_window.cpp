#include "framework/scene/window/scene_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/render/anim/animated_texture.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/services/hadex.h"
#include "framework/scene/3d/camera.h"
#include "framework/scene/drawing/scene_drawing.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/effects/table_numbers.h"
#include "lua/lua.h"

namespace {

// A coordinate truncated toward zero to a whole pixel; values that no pixel
// holds (not a number, beyond the integer range) are held to it.
int32_t WholePixel(float value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

TColorF ToColour(const TLuaColor& c) { return {c.r, c.g, c.b, c.a}; }
TLuaColor ToLuaColour(const TColorF& c) {
  TLuaColor out;
  out.r = c.r;
  out.g = c.g;
  out.b = c.b;
  out.a = c.a;
  return out;
}

// The draw state of a new window, and of a window while it draws itself
// into a texture: identity, full tint, normal blend, centred at the origin.
VDrawSpec WindowDrawState() {
  VDrawSpec state;
  state.blend = 0;
  state.SetCenter({0.0f, 0.0f, 0.0f});
  return state;
}

}  // namespace

VSceneWindow::VSceneWindow(SceneWindowMode mode)
    : mMode(mode),
      mDrawSpec(WindowDrawState()),
      mCamera(VCamera::CreateShared({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f})) {}

VSceneWindow::~VSceneWindow() {
  mCamera.reset();
  mRenderTexture.reset();
  mBackground.reset();
}

VSceneNode* VSceneWindow::Create() { return new VSceneWindow(SceneWindowMode::kBoth); }

// A node's search for its window lives here, so the node base need not see
// the window.
std::shared_ptr<VSceneWindow> VSceneNode::FindParentWindow(const std::string& name) const {
  return VSceneWindow::CastFrom(FindParentOfKind(VSceneWindow::TypeId(), name));
}

std::shared_ptr<VSceneWindow> VSceneWindow::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSceneWindow>(node);
}

bool VSceneWindow::CanAddChild(const NodePtr& child) const {
  if (child && child->IsKindOf(TypeId())) return false;
  return VSceneNode::CanAddChild(child);
}

TRect VSceneWindow::GetWindowRect() const {
  const int32_t x = WholePixel(mDrawSpec.transform.m[3][0]);
  const int32_t y = WholePixel(mDrawSpec.transform.m[3][1]);
  // Held to the integer range: a window placed at its far end ends there.
  const auto far = [](int32_t origin, int32_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{origin} + size, INT32_MIN, INT32_MAX));
  };
  return {x, y, far(x, mWidth), far(y, mHeight)};
}

void VSceneWindow::SetWindowSize(int32_t width, int32_t height) {
  mWidth = width;
  mHeight = height;
}

void VSceneWindow::SetWindowPos(int32_t x, int32_t y) {
  mDrawSpec.SetTranslation({static_cast<float>(x), static_cast<float>(y)});
}

void VSceneWindow::SetLayer(float layer) {
  mLayer = layer;
  MarkParentResort();
}

void VSceneWindow::SetScale(float sx, float sy, float sz) {
  mDrawSpec.transform.m[0][0] = sx;
  mDrawSpec.transform.m[1][1] = sy;
  mDrawSpec.transform.m[2][2] = sz;
}

void VSceneWindow::SetBackgroundTexture(std::shared_ptr<TTexture> texture) {
  mBackground = std::move(texture);
  if (mBackground) SetWindowSize(mBackground->GetWidth(), mBackground->GetHeight());
}

void VSceneWindow::SetProjection(float nearPlane, float farPlane, float fieldOfView) {
  mNear = nearPlane;
  mFar = farPlane;
  mFieldOfView = fieldOfView;
}

void VSceneWindow::SetHitTest(bool self, bool children) {
  // A change can put another node under the resting mouse: the core
  // replays the mouse position on its next tick, so hover states follow.
  if (self != mHitTestSelf || children != mHitTestChildren) {
    const std::shared_ptr<VSceneContext> context = GetSceneContext();
    if (context && context->core) context->core->FakeMouseMove();
  }
  mHitTestSelf = self;
  mHitTestChildren = children;
}

// Hit testing.

VSceneNode::NodePtr VSceneWindow::HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) {
  const TRect rect = GetWindowRect();
  if (point.x < rect.left || point.y < rect.top || point.x >= rect.right || point.y >= rect.bottom) return {};
  const VDrawSpec combined = mDrawSpec.Combine(parentState);
  if (mHitTestChildren) {
    if (NodePtr hit = VSceneNode::HitTest(point, combined, hitState)) return hit;
  }
  if (!mHitTestSelf) return {};
  if (hitState != nullptr) *hitState = parentState;  // as every node answers: the state above it
  return SelfPtr();
}

// Events and drawing.

void VSceneWindow::OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) {
  if (event.type >= 101 && event.type <= 199) {
    if (event.Is(SceneEventType::kDraw) && event.renderer != nullptr && mMode == SceneWindowMode::k2D) {
      DrawBackground(*event.renderer, parentState);
    }
    HandleRenderEvent(event, parentState);
  } else if (event.type >= 1 && event.type <= 49) {
    HandleMouseEvent(event, parentState);
  }
}

void VSceneWindow::DrawBackground(ISceneRenderer& renderer, const VDrawSpec& state) {
  if (mBackground) {
    VSceneDrawing::DrawTextureQuad(renderer, mBackground, state);
  } else if (mBgColour.a > 0.0f) {
    VSceneDrawing::FillRect(renderer, GetLocalRect(), mBgColour, state);
  }
}

VDrawSpec VSceneWindow::LocalState() const {
  VDrawSpec local = mDrawSpec;
  local.transform = TMatrix4();
  return local;
}

void VSceneWindow::SendDraw(ISceneRenderer& renderer, const VDrawSpec& state) {
  VSceneEvent draw(SceneEventType::kDraw);
  draw.renderer = &renderer;
  VSceneNode::HandleEvent(draw, state, true);
}

void VSceneWindow::RenderPass(ISceneRenderer& renderer) {
  NodePtr keepAlive = SelfPtr();  // a handler below may detach the window
  const TRect rect = GetWindowRect();
  VDrawSpec local = LocalState();
  ISceneRenderer* outer = std::exchange(mPassRenderer, &renderer);
  renderer.SetAmbientLight(mAmbient);
  renderer.PushDisplayViewport(rect);
  if (!mRenderTexture && mMode != SceneWindowMode::k2D) {
    if (mBackground) {
      // A background image of a 3-D window is drawn as a 2-D window draws
      // its own, in a block of its own before the 3-D block.
      const bool begun2d = renderer.Begin2d();
      VSceneDrawing::DrawTextureQuad(renderer, mBackground, local);
      if (begun2d) renderer.End2d();
    } else if (mBgColour.a > 0.0f) {
      renderer.FillViewportRect(GetLocalRect(), mBgColour);
    }
    const bool begun = renderer.Begin3d();
    renderer.SetCamera(mCamera->GetViewMatrix(), mNear, mFar, mFieldOfView);
    renderer.SetDepthBuffer(mZBuffer);
    SendDraw(renderer, local);
    if (begun) renderer.End3d();
  } else {
    const bool begun = renderer.Begin2d();
    if (mRenderTexture) {
      local.SetFlag(DrawFlag::kLighting, false);
      VSceneDrawing::DrawTextureQuad(renderer, mRenderTexture, local);
    } else {
      SendDraw(renderer, local);
    }
    if (begun) renderer.End2d();
  }
  renderer.PopDisplayViewport();
  mPassRenderer = outer;
}

void VSceneWindow::SetLight(uint32_t index, const TLightData* light) {
  if (mPassRenderer != nullptr) mPassRenderer->SetLight(index, light);
}

void VSceneWindow::RenderToTexture(bool on) {
  mRenderTexture.reset();
  if (!on) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->textures) return;
  // Without a texture the window goes on drawing its subtree.
  std::shared_ptr<TTexture> texture = TTexture::CreateRenderTarget(*context->textures, mWidth, mHeight, true);
  if (!texture) return;
  const VDrawSpec saved = mDrawSpec;
  mDrawSpec = WindowDrawState();
  VSceneRendererAdapter renderer(context->textures->Renderer());
  for (TRenderTargetMode mode : {TRenderTargetMode::kColourPass, TRenderTargetMode::kAlphaPass}) {
    if (!renderer.BeginRenderTarget(texture, mode)) continue;
    RenderPass(renderer);
    renderer.EndRenderTarget();
  }
  mDrawSpec = saved;
  mRenderTexture = std::move(texture);
}

// Descriptions.

void VSceneWindow::ReadDescription(const VLuaTable& table) {
  VSceneNode::ReadDescription(table);
  mMode = static_cast<SceneWindowMode>(table.GetInt("mode", static_cast<int32_t>(mMode)));
  // A description without a name (one that adds to a window already made)
  // keeps the window's name.
  mName = table.GetString("name", TString(mName.c_str())).CStr();
  mClip = table.GetBool("clip", mClip);
  mHitTestSelf = table.GetBool("hittestself", mHitTestSelf);
  mHitTestChildren = table.GetBool("hittestchildren", mHitTestChildren);
  mBgColour = ToColour(table.GetColor("bgcolor", ToLuaColour(mBgColour)));
  if (const std::shared_ptr<VSceneContext> context = GetSceneContext(); context && context->assets) {
    // A handle that does not own the description: the loader only reads it.
    const std::shared_ptr<VLuaTable> borrowed(std::shared_ptr<VLuaTable>(), const_cast<VLuaTable*>(&table));
    std::shared_ptr<TAsset> asset;
    if (context->assets->LoadFromTable(borrowed, asset)) {
      std::shared_ptr<TTexture> texture = std::dynamic_pointer_cast<TTexture>(asset);
      if (texture) SetBackgroundTexture(std::move(texture));
    }
  }
  mDrawSpec.ReadFromTable(table);
  if (const std::shared_ptr<VLuaTable> camera = table.GetTable("camera", false); camera && camera->IsTable()) {
    mCamera->ReadDescription(*camera);
  }
  mNear = table.GetFloat("near", mNear);
  mFar = table.GetFloat("far", mFar);
  mFieldOfView = table.GetFloat("fov", mFieldOfView);
  mZBuffer = table.GetBool("zbuffer", mZBuffer);
  mAmbient = ToColour(table.GetColor("ambient", ToLuaColour(mAmbient)));
  ReadSizeLayout(table);
  mWidth = WholePixel(table.GetFloat("w", static_cast<float>(mWidth)));
  mHeight = WholePixel(table.GetFloat("h", static_cast<float>(mHeight)));
  SetLayer(table.GetFloat("layer", mLayer));
}

void VSceneWindow::OnAddedToScene(const VLuaTable& table) {
  VSceneNode::OnAddedToScene(table);
  ReadPositionLayout(table);
  const TVec2 currentScale = mDrawSpec.GetScaleVector();
  TVec2 scale = currentScale;
  // Only a pair {sx, sy} scales a window; a plain number is ignored.
  if (const std::shared_ptr<VLuaTable> pair = table.GetTable("scale", false); pair && pair->IsTable()) {
    scale = {TableNumberAt(*pair, 1, currentScale.x), TableNumberAt(*pair, 2, currentScale.y)};
  }
  const float rotation = table.GetFloat("rotation", mDrawSpec.GetRotation());
  const float x = table.GetFloat("x", mDrawSpec.transform.m[3][0]);
  const float y = table.GetFloat("y", mDrawSpec.transform.m[3][1]);
  mDrawSpec.BuildMatrix({x, y}, scale, rotation);
  RenderToTexture(table.GetBool("rendertotexture", false));
}
