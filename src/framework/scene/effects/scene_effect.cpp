#include "framework/scene/effects/scene_effect.h"

#include <algorithm>
#include <cmath>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/effect_waits.h"
#include "framework/scene/nodes/scene_node.h"

namespace {

// Effect ids: unique in the run, never 0.
uint32_t NextEffectId() {
  static uint32_t next = 0;
  if (++next == 0) ++next;
  return next;
}

}  // namespace

VSceneEffect::VSceneEffect(const VEffectContext& context, bool recursive)
    : IUpdateable(context.tasks), mWaits(context.waits), mId(NextEffectId()), mRecursive(recursive) {}

VSceneEffect::~VSceneEffect() {
  // An effect that is simply dropped still releases the threads waiting for it.
  ReportEnd();
}

VSceneEffect* VSceneEffect::Create(const VEffectContext& context) { return new VSceneEffect(context, false); }

std::shared_ptr<VSceneEffect> VSceneEffect::MakeShared(Factory factory, const VEffectContext& context) {
  if (factory == nullptr) return {};
  return std::shared_ptr<VSceneEffect>(factory(context));
}

void VSceneEffect::ReportEnd() {
  if (mEndReported) return;
  mEndReported = true;
  if (const std::shared_ptr<VEffectWaits> waits = mWaits.lock()) waits->NotifyEnded(mId);
}

void VSceneEffect::Destroy() {
  if (!IsDestroyed()) ReportEnd();
  VSceneListener::Destroy();
}

bool VSceneEffect::OnAttach(VSceneNode& node) {
  if (mRecursive && !mSpreading) SpreadOver(node, true);
  if (GetUpdateClock() == nullptr) SetUpdateClock(node.GetUpdateClock());
  return true;
}

void VSceneEffect::OnDetach(VSceneNode& node) {
  if (mRecursive) {
    if (!mSpreading) SpreadOver(node, false);
  } else if (mRunsOn != nullptr && mRunsOn == node.GetUpdateClock()) {
    // Off its one node, the effect keeps nothing of it: the node's clock
    // may go with the node's layer while the effect is still held.
    SetUpdateClock(nullptr);
  }
  if (!IsDestroyed()) return;
  if (auto* handler = dynamic_cast<IEffectRemovedHandler*>(&node)) handler->OnEffectRemoved(SharedSelf());
}

void VSceneEffect::SpreadOver(VSceneNode& node, bool add) {
  // One walk reaches the whole subtree: the nodes it attaches the effect to
  // (or detaches it from) do not walk their own subtrees again, which would
  // cost a chain's depth times its length.
  struct Spreading {
    bool& flag;
    explicit Spreading(bool& f) : flag(f) { flag = true; }
    ~Spreading() { flag = false; }
  } spreading(mSpreading);
  VAddEffectSpider spider(add, SharedSelf());
  node.ForEachDescendant(spider, -1);
}

void VSceneEffect::OnNodeClockSet(VSceneNode& node, TClock* from, TClock* to) {
  (void)node;
  if (from == mRunsOn) SetUpdateClock(to);
}

void VSceneEffect::SetUpdateClock(TClock* clock) {
  mRunsOn = clock;
  IUpdateable::SetUpdateClock(clock);
}

bool VSceneEffect::HandleEvent(const VSceneEvent& event, VDrawSpec& drawState,
                               const std::shared_ptr<VSceneNode>& node, bool& handled) {
  (void)event;
  (void)drawState;
  (void)node;
  (void)handled;
  return true;
}

void VSceneEffect::ReadDescription(const VLuaTable& table) { mRecursive = table.GetBool("recursive", mRecursive); }

bool VSceneEffect::Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
  (void)name;
  (void)now;
  (void)sinceLast;
  (void)sinceStart;
  return false;
}

void VSceneEffect::DrawGlowPasses(VSceneNode& node, const VDrawSpec& state, float g,
                                  ISceneRenderer* renderer) {
  if (!(g > 0.0f) || !std::isfinite(g)) return;
  VDrawSpec pass = state;
  const float alpha = state.tint.a;
  VSceneEvent draw(SceneEventType::kDraw);
  draw.renderer = renderer;
  if (g > 1.0f) {
    const float fraction = std::fmod(g, 1.0f);
    const int64_t whole = std::min(static_cast<int64_t>(std::min(g - fraction, 1e9f)), kMaxGlowPasses);
    pass.tint.a = alpha;
    for (int64_t i = 0; i < whole; ++i) node.OnEvent(draw, pass);
    pass.tint.a = fraction * alpha * alpha;
  } else {
    pass.tint.a = g * alpha;
  }
  if (pass.tint.a > 0.0f) node.OnEvent(draw, pass);
}

bool VAddEffectSpider::Visit(const std::shared_ptr<VSceneNode>& node) {
  if (!node || !mEffect) return true;
  if (mAdd) {
    node->AddSceneListener(mEffect);
  } else {
    node->RemoveSceneListener(mEffect);
  }
  return true;
}
