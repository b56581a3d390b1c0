#include "framework/scene/mesh/mesh_sprite.h"

#include <algorithm>
#include <cmath>

#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/events/updateable.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/drawing/texture_refresh_handler.h"

namespace {

const TString kTransformUpdate("transform");

// Truncated toward zero and held to the 32-bit range; NaN reads 0.
int32_t TruncatedCoordinate(float v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

}  // namespace

// The sprite's named timed updates, in the task list of its scene.
class VMeshSprite::TransformUpdates : public IUpdateable {
 public:
  TransformUpdates(TTaskList& tasks, VMeshSprite& sprite) : IUpdateable(tasks), mSprite(sprite) {}
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override {
    return mSprite.Update(name, now, sinceLast, sinceStart);
  }

 private:
  VMeshSprite& mSprite;
};

// The sprite's place in the restore list of its scene.
class VMeshSprite::ImageRefresh : public ITextureRefreshHandler {
 public:
  ImageRefresh(TTaskList& restoreTasks, VMeshSprite& sprite) : ITextureRefreshHandler(restoreTasks), mSprite(sprite) {}
  bool RefreshTextures() override { return mSprite.RefreshImage(); }

 private:
  VMeshSprite& mSprite;
};

VMeshSprite::VMeshSprite() = default;
VMeshSprite::~VMeshSprite() = default;

VSceneNode* VMeshSprite::Create() { return new VMeshSprite(); }

std::shared_ptr<VMeshSprite> VMeshSprite::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VMeshSprite>(node);
}

void VMeshSprite::ReadDescription(const VLuaTable& table) {
  ReadMesh(table);
  VSpriteObject::ReadDescription(table);
  const std::shared_ptr<VLuaTable> transform = table.GetTable("transform", false);
  if (transform && transform->IsTable()) InitializeTransforms(*transform);
}

void VMeshSprite::WriteDescription(VSceneDescription& out) const {
  if (HasGrid() && out.tableState) {
    // The grid goes into a table of its own that the text writer names
    // "mesh", so that it reads back through ReadMesh.
    const std::shared_ptr<VLuaTable> holder = VLuaTable::NewTable(out.tableState);
    WriteMesh(*holder);
    const std::shared_ptr<VLuaTable> mesh = holder->GetTable("mesh", false);
    if (mesh && mesh->IsTable()) {
      mesh->SetMetricString("__vlua_name", "mesh");
      out.AddDeclarationTable(mesh);
    }
  }
  VSpriteObject::WriteDescription(out);
}

TRect VMeshSprite::GetLocalRect() const {
  if (!HasMesh()) return VSpriteObject::GetLocalRect();
  TRect rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (int32_t r = 0; r < GetRows(); ++r) {
    for (int32_t c = 0; c < GetColumns(); ++c) {
      const TVec2& pos = FindVertex(c, r)->pos;
      const int32_t x = TruncatedCoordinate(pos.x);
      const int32_t y = TruncatedCoordinate(pos.y);
      rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x), std::max(rect.bottom, y)};
    }
  }
  return rect;
}

void VMeshSprite::OnDraw(const VDrawSpec& state) {
  if (!HasMesh()) {
    VSpriteObject::OnDraw(state);
    return;
  }
  TRenderer* renderer = DrawRenderer() ? DrawRenderer()->EngineRenderer() : nullptr;
  if (renderer) RenderMesh(*renderer, GetTexture(), state);
}

void VMeshSprite::DoTransform(float durationMs, bool loop) {
  StartTransform(durationMs, loop);
  if (!mUpdates) {
    const std::shared_ptr<VSceneContext> context = GetSceneContext();
    if (!context || !context->platform) return;
    mUpdates = std::make_unique<TransformUpdates>(context->platform->GetTaskList(), *this);
  }
  mUpdates->StartUpdate(kTransformUpdate, 0, true, GetUpdateClock());
}

// The updates run on the clock they were started with: they follow the
// node's, so that none keeps the clock of a layer the node has left (the
// layer's clock dies with the layer).
void VMeshSprite::OnUpdateClockSet(TClock* clock) {
  VSpriteObject::OnUpdateClockSet(clock);
  if (mUpdates) mUpdates->SetUpdateClock(clock);
}

bool VMeshSprite::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)now;
  (void)sinceStart;
  if (!(name == kTransformUpdate)) return false;
  return StepTransform(static_cast<float>(sinceLast));
}

void VMeshSprite::RenderToTexture(bool on) {
  SetRendering(RendersSelf(), true);
  if (mShowsImage) {
    // The sprite's own texture (or none) back, set directly: frames and
    // sizes stay.
    VSprite::SetTexture(mSavedTexture);
    mSavedTexture.reset();
    mShowsImage = false;
  }
  if (!on) return;

  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->textures) return;
  mGridSetAside = true;
  // Measured and drawn in the sprite's own space (its own transform undone),
  // so that the image, shown as the sprite's quad under that transform,
  // lies where the content was wherever the sprite is placed.
  VDrawSpec undo;
  undo.transform = DrawSpec().transform.Inverse();
  const TRect bounds = GetAbsRect(undo, -1);
  std::shared_ptr<TTexture> image;
  if (bounds.Width() > 0 && bounds.Height() > 0)
    image = TTexture::CreateRenderTarget(*context->textures, bounds.Width(), bounds.Height(), true);
  if (!image) {
    mGridSetAside = false;
    return;
  }
  const TVec2 offset(-static_cast<float>(bounds.left), -static_cast<float>(bounds.top));
  VDrawSpec above;
  GetParentTransform(above, SceneSpace::k2D);
  VDrawSpec state = DrawSpec().Combine(above);
  TMatrix4 toImage;
  toImage.Translate(offset.x, offset.y, 0.0f);
  state.transform = TMatrix4::Multiply(undo.transform, toImage);

  TRenderer& renderer = context->textures->Renderer();
  VSceneRendererAdapter adapter(renderer);
  VSceneEvent draw(SceneEventType::kDraw);
  draw.renderer = &adapter;
  for (TRenderTargetMode mode : {TRenderTargetMode::kColourPass, TRenderTargetMode::kAlphaPass}) {
    if (!renderer.BeginRenderTarget(image, mode)) continue;
    if (renderer.Begin2d()) {
      HandleEvent(draw, state, true);
      renderer.End2d();
    }
    renderer.EndRenderTarget();
  }
  mSavedTexture = GetTexture();
  mShowsImage = true;
  VSprite::SetTexture(image);
  mGridSetAside = false;
  mImageOffset = offset;
  SetRegPosition(true, offset.x, offset.y);
  if (context->restoreTasks) {
    if (!mRefresh) mRefresh = std::make_unique<ImageRefresh>(*context->restoreTasks, *this);
    mRefresh->EnsureRefreshTask();
  }
  SetRendering(RendersSelf(), false);
}

bool VMeshSprite::RefreshImage() {
  if (!mShowsImage) return false;
  RenderToTexture(true);
  return true;
}
