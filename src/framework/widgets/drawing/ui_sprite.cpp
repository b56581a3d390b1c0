/*
 * Turns a Lua description into a sized panel that draws a background, an image and a border, and
 * hands the scene events it receives to Lua. Reading a description or a state calls the virtual
 * SetSize, so a subclass sees its size through its own override. In a render pass OnEvent pushes
 * the clip rectangle on the first event and pops it on the last, with mClipPushed as the record
 * between the two. Timed work goes through StartUpdate, which needs a scene context with a
 * platform, and comes back to the virtual Update, where a false result ends that update.
 */
#include "framework/widgets/drawing/ui_sprite.h"

#include "base/math/clamped_integer.h"
#include "core/platform/log/script_error_log.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/manager/scene_input.h"
#include "framework/scene/nodes/node_updates.h"
#include "framework/widgets/description_keys.h"
#include "framework/widgets/drawing/widget_drawing.h"
#include "framework/widgets/table_elements.h"

namespace {

// Both ends belong to the range: 51 and 99 count as key events, 50 and 100 do not.
bool IsKeyEvent(int32_t type) { return type >= 51 && type <= 99; }

}  // namespace

VUISprite::VUISprite() = default;
// Defined here because the header only forward-declares VNodeUpdates, and the unique_ptr member
// needs the complete type to destroy it.
VUISprite::~VUISprite() = default;

VSceneNode* VUISprite::Create() { return new VUISprite(); }

void VUISprite::ReadAppearance(const VLuaTable& table) {
  const VDescriptionKeys keys(table);
  Apply(table);
  if (const std::shared_ptr<VLuaTable> border = keys.Table("border")) {
    // A border table replaces colour and width together: a missing colour gives opaque black and a
    // missing width gives 0, which draws no border. The inside flag keeps its present value
    // instead.
    mBorderColour = VTableElements::ColorAt(border.get(), 1, TColorF(0.0f, 0.0f, 0.0f, 1.0f));
    mBorderWidth = VTableElements::IntAt(border.get(), 2, 0);
    mBorderInside = VTableElements::BoolAt(border.get(), 3, mBorderInside);
  }
  mBackground = keys.Colour("bgcolor", mBackground);
  mDoSplit9 = keys.Bool("dosplit9", mDoSplit9);
  mClip = keys.Bool("clip", mClip);
}

void VUISprite::ReadDescription(const VLuaTable& table) {
  VSpriteObject::ReadDescription(table);
  ReadAppearance(table);
  ReadWidgetSizeLayout(table);
  const VDescriptionKeys keys(table);
  SetSize(keys.Int("w", mWidth), keys.Int("h", mHeight));
  if (keys.Bool("focus", false)) GetFocus();
  // A function under "onupdate" alone starts nothing; one of these two keys must be there as well.
  // With just "update_draw" the delay is 1000.
  if (keys.Has("update_delay") || keys.Has("update_draw")) {
    mUpdateFunction = keys.Function(kUpdateName);
    if (mUpdateFunction && mUpdateFunction->IsValid()) {
      const int32_t delay = keys.Int("update_delay", static_cast<int32_t>(kDefaultUpdateDelay));
      // A negative delay becomes 0 before the cast, as -5 would otherwise turn into 4294967291.
      StartUpdate(kUpdateName, static_cast<uint32_t>(std::max(delay, 0)), keys.Bool("update_draw", false));
    }
  }
  // Tables are shared handles; one made on the stack cannot be kept.
  if (auto self = std::const_pointer_cast<VLuaTable>(
          std::static_pointer_cast<const VLuaTable>(table.weak_from_this().lock()))) {
    RegisterCallbackTable(self);
  }
}

void VUISprite::ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) {
  if (!state) return;
  VSpriteObject::ApplyStateDescription(state);
  ReadAppearance(*state);
  const VDescriptionKeys keys(*state);
  // With neither key in the state the present size goes in again, so the size event fires for a
  // state that changes only colours.
  SetSize(keys.Int("w", mWidth), keys.Int("h", mHeight));
}

void VUISprite::SetSize(int32_t width, int32_t height) {
  // Stored before the event fires, so that a handler asking for the size gets the new one.
  mWidth = width;
  mHeight = height;
  FireEvent("onsizechanged", "%m%i%i", static_cast<ILuaMappable*>(this), width, height);
}

void VUISprite::SetBorder(int32_t width, const TColorF& colour, bool inside) {
  mBorderWidth = width;
  mBorderColour = colour;
  mBorderInside = inside;
}

void VUISprite::OnPlayComplete(const TString& name) {
  FireEvent("onanimcomplete", "%m%s", static_cast<ILuaMappable*>(this), name.CStr());
}

TRect VUISprite::SizeRect() const {
  // Sizes and centres may come from scripts at either end of the range.
  int32_t dx = mWidth / 2;
  int32_t dy = mHeight / 2;
  // Without a given centre the middle is the registration point: a size of 101 by 40 moves by 50
  // and 20, and spans -50..51 and -20..20.
  if (DrawSpec().HasFlag(DrawFlag::kCenter)) {
    dx = ClampedInt32(DrawSpec().centre.x);
    dy = ClampedInt32(DrawSpec().centre.y);
  }
  // Widened before the sign flips, since -2147483648 has no positive counterpart in 32 bits.
  return TRect(0, 0, mWidth, mHeight).Moved(-int64_t{dx}, -int64_t{dy});
}

TRect VUISprite::GetLocalRect() const {
  // A nine-slice image is laid out to the size, so its own rectangle does not count. Otherwise the
  // result covers both the image and the size, once either dimension is above 0.
  if (mDoSplit9) return SizeRect();
  TRect rect = VSpriteObject::GetLocalRect();
  if (mWidth > 0 || mHeight > 0) {
    TRect joined;
    joined.Union(rect, SizeRect());
    rect = joined;
  }
  return rect;
}

bool VUISprite::ClipsOut(VScenePoint point, const VDrawSpec& parentState) const {
  if (!mClip) return false;
  const int32_t dx = ClampedInt32(DrawSpec().transform.m[3][0] + parentState.transform.m[3][0]);
  const int32_t dy = ClampedInt32(DrawSpec().transform.m[3][1] + parentState.transform.m[3][1]);
  const TRect rect = GetLocalRect().Moved(dx, dy);
  // The left and top edges are inside, the right and bottom ones outside: with a rectangle of
  // 0..100, x = 99 hits and x = 100 misses.
  return point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom;
}

VSceneNode::NodePtr VUISprite::HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) {
  if (ClipsOut(point, parentState)) return {};
  return VSpriteObject::HitTest(point, parentState, hitState);
}

TRenderer* VUISprite::ClipRenderer() const {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  return context && context->textures ? &context->textures->Renderer() : nullptr;
}

void VUISprite::PushClip(const VDrawSpec& state) {
  TRenderer* renderer = ClipRenderer();
  if (!renderer || mClipPushed) return;
  const int32_t dx = ClampedInt32(state.transform.m[3][0]);
  const int32_t dy = ClampedInt32(state.transform.m[3][1]);
  TRect clip;
  // Cutting the rectangle to the present viewport keeps a nested clip from reaching past an outer
  // one: 50..150 in a viewport of 0..120 leaves 50..120.
  clip.Intersect(GetLocalRect().Moved(dx, dy), renderer->GetViewport());
  renderer->PushViewport(clip);
  mClipPushed = renderer;
}

void VUISprite::PopClip() {
  // The pop depends on what was pushed and not on mClip, so clipping switched off between the two
  // events still leaves the viewport stack balanced.
  if (!mClipPushed) return;
  mClipPushed->PopViewport();
  mClipPushed = nullptr;
}

void VUISprite::OnEvent(const VSceneEvent& event, const VDrawSpec& state) {
  if (event.Is(SceneEventType::kPreRenderAll) && mClip) PushClip(state);
  VSpriteObject::OnEvent(event, state);
  if (IsKeyEvent(event.type)) HandleKeyEvent(event);
  FireLuaCallback(event, state, this);
  if (event.Is(SceneEventType::kPostRenderAll)) PopClip();
}

void VUISprite::OnDraw(const VDrawSpec& state) {
  ISceneRenderer* renderer = DrawRenderer();
  const bool framed = mBackground.a > 0.0f || mBorderWidth > 0;
  const TRect rect = framed ? GetLocalRect() : TRect();
  if (mBackground.a > 0.0f) VWidgetDrawing::FillRect(renderer, rect, mBackground, state);
  if (const std::shared_ptr<TTexture> texture = GetTexture()) {
    if (mDoSplit9) {
      // An animation is cut from the frame the sprite shows, as it draws
      // without the nine-slice.
      SelectStoredFrame();
      Layout(renderer, texture, static_cast<float>(mWidth), static_cast<float>(mHeight), state);
    } else {
      VSpriteObject::OnDraw(state);
    }
  }
  if (mBorderWidth > 0)
    VWidgetDrawing::DrawFrameRect(renderer, rect, mBorderColour, state, mBorderWidth, mBorderInside);
}

void VUISprite::GetFocus() {
  if (mFocused) return;
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  // mFocused is not set here; it changes in OnSetFocus and OnKillFocus.
  if (context && context->input) context->input->SetFocusNode(SelfPtr());
}

void VUISprite::StartUpdate(const TString& name, uint32_t intervalMs, bool frameMode) {
  if (!mUpdates) {
    const std::shared_ptr<VSceneContext> context = GetSceneContext();
    // Without a platform nothing starts and mUpdates stays null, so a later call can try again.
    if (!context || !context->platform) return;
    mUpdates = std::make_unique<VNodeUpdates>(
        context->platform->GetTaskList(),
        [this](const TString& n, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
          return Update(n, now, sinceLast, sinceStart);
        });
  }
  mUpdates->StartUpdate(name, intervalMs, frameMode, GetUpdateClock());
}

void VUISprite::StopUpdate(const TString& name) {
  if (mUpdates) mUpdates->StopUpdate(name);
}

// The updates run on the clock they were started with: they follow the
// node's, so that none keeps the clock of a layer the node has left (the
// layer's clock dies with the layer).
void VUISprite::OnUpdateClockSet(TClock* clock) {
  VSpriteObject::OnUpdateClockSet(clock);
  if (mUpdates) mUpdates->SetUpdateClock(clock);
}

bool VUISprite::IsUpdating(const TString& name) const { return mUpdates && mUpdates->IsUpdating(name); }

bool VUISprite::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  if (!(name == kUpdateName)) return false;
  if (!mUpdateFunction || !mUpdateFunction->IsValid()) return false;
  // The function may let go of the node (take it out of the scene): the
  // node stays until its error, which names it, is said.
  const std::shared_ptr<VSceneNode> self = weak_from_this().lock();
  lua_State* L = mUpdateFunction->GetState();
  PushToLua(L);
  lua_pushnumber(L, now);
  lua_pushnumber(L, sinceLast);
  lua_pushnumber(L, sinceStart);
  TString error;
  lua_State* result = mUpdateFunction->Call(4, 1, &error);
  if (!result) {
    // The error ends the updates: its line says so, as a timer's does, so
    // that a node that stops moving is not taken for one that waits.
    if (!error.IsEmpty())
      ScriptErrorLog::Global().Add(LuaErrorWithConsequence(
          error, TString::Format("(onupdate of '%s' ended)", GetName().c_str())));
    return false;
  }
  // Just a boolean true keeps the updates going; nil or the number 1 ends them.
  const bool keep = lua_type(result, -1) == LUA_TBOOLEAN && lua_toboolean(result, -1) != 0;
  lua_pop(result, 1);
  return keep;
}
