#include "framework/scene/manager/scene_modal.h"

#include <string>
#include <vector>

#include "framework/core/binding/lua_table.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/drawing/scene_window_pass.h"

namespace {

uint32_t gLastModalSerial = 0;

}  // namespace

VSceneModal::VSceneModal(IFrameworkPlatform* platform)
    : mName("__" + std::to_string(++gLastModalSerial)), mClock(std::make_unique<TClock>()), mPlatform(platform) {
  VSceneNode::SetUpdateClock(mClock.get());
}

VSceneModal::~VSceneModal() {
  // Nodes that outlive the layer (a script may hold them) must not keep its
  // clock, nor may their timers: the whole tree leaves the clock while it is
  // still there. The children cannot be detached the usual way any more (a
  // parent being destroyed is no longer theirs), so the clock goes first.
  SetUpdateClock(nullptr);
  RemoveAllChildren();
}

VSceneModal::ModalPtr VSceneModal::CreateShared(IFrameworkPlatform* platform) {
  return ModalPtr(new VSceneModal(platform));
}

VSceneNode* VSceneModal::Create() { return new VSceneModal(nullptr); }

VSceneModal::ModalPtr VSceneModal::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VSceneModal>(node);
}

bool VSceneModal::CanAddChild(const NodePtr& child) const {
  if (!child || dynamic_cast<ISceneWindowPass*>(child.get()) == nullptr) return false;
  return VSceneNode::CanAddChild(child);
}

VSceneNode::NodePtr VSceneModal::HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) {
  const std::vector<NodePtr> snapshot(GetChildren().begin(), GetChildren().end());
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    NodePtr hit = (*it)->HitTest(point, parentState, hitState);
    if (!hit) continue;
    return IsExclusiveNode(hit) ? hit : NodePtr();
  }
  return {};
}

TRect VSceneModal::GetLocalRect() const {
  if (!mPlatform) return {};
  const IFrameworkPlatform::DisplayMode mode = mPlatform->GetDisplayMode();
  return {0, 0, mode.width, mode.height};
}

void VSceneModal::ReadDescription(const VLuaTable& table) {
  VSceneNode::ReadDescription(table);
  mName = table.GetString("name", TString(mName.c_str())).CStr();
  mPause = table.GetBool("pause", mPause);
}

void VSceneModal::OnAddedToScene(const VLuaTable& table) {
  VSceneNode::OnAddedToScene(table);
  const TString focus = table.GetString("focus", TString(""));
  if (focus.Length() == 0) return;
  if (NodePtr node = FindChildByName(focus.CStr(), -1)) SetDefaultFocus(node);
}

void VSceneModal::AddExclusiveNode(const NodePtr& node) {
  if (node) mExclusive.insert(node);
}

void VSceneModal::RemoveExclusiveNode(const NodePtr& node) {
  if (node) mExclusive.erase(node);
}

void VSceneModal::ClearExclusiveNodes() { mExclusive.clear(); }

void VSceneModal::SetLockDown(bool on) {
  if (on) {
    ++mLockDown;
  } else if (mLockDown > 0) {
    --mLockDown;
  }
}

bool VSceneModal::IsExclusiveNode(const NodePtr& node) const {
  if (!node) return false;
  if (mExclusive.empty() && mLockDown <= 0) return true;
  return mExclusive.count(node) > 0;
}

void VSceneModal::SetDefaultFocus(const NodePtr& node) { mDefaultFocus = node; }

void VSceneModal::SetFocusNode(const NodePtr& node) { mFocus = node; }

void VSceneModal::SetActive(bool active) {
  if (active) {
    mClock->Resume();
  } else if (mPause) {
    mClock->Pause();
  }
}

void VSceneModal::Render(ISceneRenderer& renderer) {
  // The windows draw in child order, the order in which they were added:
  // a layer is not re-sorted by its windows' layers (these order windows
  // inside a window), so drawing and picking follow the same list.
  // A window pass may change the layer (a script removing a window): the
  // pass walks a snapshot and skips windows that left meanwhile.
  const std::vector<NodePtr> snapshot(GetChildren().begin(), GetChildren().end());
  for (const NodePtr& child : snapshot) {
    if (child->GetParent().get() != this) continue;
    if (auto* window = dynamic_cast<ISceneWindowPass*>(child.get())) window->RenderPass(renderer);
  }
}
