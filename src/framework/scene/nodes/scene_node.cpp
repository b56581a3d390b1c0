#include "framework/scene/nodes/scene_node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "base/math/matrix4.h"
#include "base/tree/depth_limit.h"
#include "core/platform/tasks/clock.h"
#include "core/platform/tasks/platform_time.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/nodes/scene_walk_stack.h"

namespace {

bool SharesSpace(SceneSpace a, SceneSpace b) {
  return (static_cast<uint32_t>(a) & static_cast<uint32_t>(b)) != 0;
}

// The rectangle holding both, as TRect::Union makes it; taken and answered
// by value, so that the measuring walk keeps no rectangle of its own on
// the stack for it.
TRect Joined(TRect a, TRect b) {
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The children a drawing pass visits, from `skip` on; with negativeOnly,
// those before the first whose key is 0 or more (they are sorted by key).
// Made apart from the walk, which recurses: only the copy stays on the
// stack while the children draw.
[[gnu::noinline]] std::vector<VSceneNode::NodePtr> ChildrenToDraw(const std::list<VSceneNode::NodePtr>& children,
                                                                  bool negativeOnly, size_t skip) {
  auto first = std::next(children.begin(), static_cast<long>(std::min(skip, children.size())));
  auto last = children.end();
  if (negativeOnly) {
    last = std::find_if(first, last, [](const VSceneNode::NodePtr& child) { return !(child->GetSortKey() < 0.0f); });
  }
  return {first, last};
}

// The children that the nodes being destroyed on this thread leave to the
// outermost destructor, which releases them one at a time; null while no
// node is being destroyed.
thread_local std::list<VSceneNode::NodePtr>* tReleasing = nullptr;

}  // namespace

VSceneNode::~VSceneNode() {
  // Children that stay alive elsewhere find their parent gone, and become
  // the roots of their own trees; listeners are released without being told.
  mListeners.clear();
  for (const NodePtr& child : mChildren) {
    child->mListed = false;
    if (child.use_count() > 1) child->SetSubtreeDepth(0);
  }
  if (mChildren.empty()) return;
  // A child released here may be the last owner of its own children, and so
  // on down: released in turn, a deep tree would take a frame of the stack
  // per level. The destructor that runs first takes the children of all the
  // nodes destroyed meanwhile and releases them one by one, so that each is
  // destroyed after its parent and the stack holds one destructor at most
  // below it.
  if (tReleasing != nullptr) {
    tReleasing->splice(tReleasing->end(), mChildren);
    return;
  }
  std::list<NodePtr> releasing;
  releasing.splice(releasing.end(), mChildren);
  tReleasing = &releasing;
  while (!releasing.empty()) {
    // Taken out before it goes: its destructor adds its children at the end.
    NodePtr next = std::move(releasing.front());
    releasing.pop_front();
    next.reset();
  }
  tReleasing = nullptr;
}

VSceneNode* VSceneNode::Create() { return new VSceneNode(); }

VSceneNode::NodePtr VSceneNode::CreateFromFactory(Factory factory) {
  if (factory == nullptr) return {};
  return NodePtr(factory());  // an empty pointer when the factory made nothing
}

bool VSceneNode::CanAddChild(const NodePtr& child) const {
  if (!child) return false;
  if (!SharesSpace(child->GetSpaceMask(), GetSpaceMask())) return false;
  if (child.get() == this) return false;
  if (child->GetParent()) return false;
  // A node may not become a descendant of itself. A node without children
  // is no one's ancestor: attaching a leaf, the common case, costs no walk
  // up the tree.
  if (child->mChildren.empty()) return true;
  for (NodePtr up = GetParent(); up; up = up->GetParent()) {
    if (up == child) return false;
  }
  return true;
}

int VSceneNode::GetSubtreeHeight() const {
  if (mChildren.empty()) return 0;
  // Walked without recursion: the subtree is not known to fit the stack.
  int height = 0;
  std::vector<std::pair<const VSceneNode*, int>> pending{{this, 0}};
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    height = std::max(height, level);
    for (const NodePtr& child : node->mChildren) pending.emplace_back(child.get(), level + 1);
  }
  return height;
}

void VSceneNode::SetSubtreeDepth(int depth) {
  if (mChildren.empty()) {
    mDepth = depth;
    return;
  }
  std::vector<std::pair<VSceneNode*, int>> pending{{this, depth}};
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    node->mDepth = level;
    for (const NodePtr& child : node->mChildren) pending.emplace_back(child.get(), level + 1);
  }
}

void VSceneNode::AddChild(const NodePtr& child) {
  if (!CanAddChild(child)) return;
  NodePtr self = SelfPtr();
  if (!self) return;  // only shared nodes can be parents: children hold them weakly
  const int reached = mDepth + 1 + child->GetSubtreeHeight();
  if (reached > scene_walk::DeepestLevel()) {
    ++tDepthRefusals;
    tLastRefusedDepth = reached;
    return;
  }
  child->mParent = self;
  child->SetSubtreeDepth(mDepth + 1);
  child->OnParentChanged(self);
  child->SetUpdateClock(mClock);
  // The hook may have detached the child again or attached it elsewhere, or
  // detached it and attached it here again, which listed it already.
  if (child->GetParent() != self || child->mListed) return;
  child->mPlace = mChildren.insert(mChildren.end(), child);
  child->mListed = true;
  mResort = true;
}

void VSceneNode::Detach(VSceneNode& child) {
  child.mParent.reset();
  child.SetSubtreeDepth(0);
  child.OnParentChanged({});
  child.SetUpdateClock(nullptr);
}

bool VSceneNode::RemoveChild(const NodePtr& child) {
  if (!child || child->GetParent().get() != this) return false;
  NodePtr keep = child;  // the list may hold the last reference
  // Not yet listed when a hook of its own AddChild detaches it again. Taken
  // out before the hooks of Detach run: they may attach the child anew, or
  // empty this list (its place would then be gone with the list taken).
  if (child->mListed) mChildren.erase(child->mPlace);
  child->mListed = false;
  Detach(*child);
  return true;
}

void VSceneNode::RemoveAllChildren() {
  std::list<NodePtr> children;
  children.swap(mChildren);
  for (const NodePtr& child : children) child->mListed = false;
  for (const NodePtr& child : children) {
    if (child->GetParent().get() == this) Detach(*child);
  }
}

void VSceneNode::MarkParentResort() {
  if (NodePtr parent = GetParent()) parent->MarkResort();
}

void VSceneNode::ResortChildren() {
  if (!mResort) return;
  mResort = false;
  // std::list::sort is a stable merge sort that moves no nodes.
  mChildren.sort([](const NodePtr& a, const NodePtr& b) { return a->GetSortKey() < b->GetSortKey(); });
}

VSceneNode::NodePtr VSceneNode::HitTest(VScenePoint point, const VDrawSpec& parentState,
                                        VDrawSpec* hitState) {
  NodePtr hit;
  if (mChildren.empty() || !scene_walk::MayGoDeeper(mDepth)) return hit;
  const std::vector<NodePtr> snapshot = ChildrenSnapshot();
  for (size_t i = snapshot.size(); i-- > 0 && !hit;) {
    if (snapshot[i]->IsVisible()) hit = snapshot[i]->HitTest(point, parentState, hitState);
  }
  return hit;
}

TRect VSceneNode::GetLocalRect() const {
  NodePtr parent = GetParent();
  // Each parent without a rectangle of its own asks its own parent in turn.
  return parent && scene_walk::MayGoDeeper(mDepth) ? parent->GetLocalRect() : TRect();
}

TRect VSceneNode::OwnAbsRect(const VDrawSpec& combined, const VDrawSpec& parentState) const {
  TRect rect = GetLocalRect();
  if (rect.IsEmpty()) return rect;
  const TVec3 a =
      TMatrix4::TransformPoint(TVec3(float(rect.left), float(rect.top), 0.0f), combined.transform);
  const TVec3 b =
      TMatrix4::TransformPoint(TVec3(float(rect.right), float(rect.bottom), 0.0f), combined.transform);
  const auto ax = static_cast<int32_t>(a.x), ay = static_cast<int32_t>(a.y);
  const auto bx = static_cast<int32_t>(b.x), by = static_cast<int32_t>(b.y);
  rect = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  if (parentState.HasFlag(DrawFlag::kFlipHorizontal)) rect = {-rect.right, rect.top, -rect.left, rect.bottom};
  if (parentState.HasFlag(DrawFlag::kFlipVertical)) rect = {rect.left, -rect.bottom, rect.right, -rect.top};
  return rect;
}

TRect VSceneNode::GetAbsRect(const VDrawSpec& parentState, int depth) {
  VDrawSpec* own = GetDrawSpec();
  if (!IsVisible() || own == nullptr) return {};
  const VDrawSpec combined = own->Combine(parentState);
  TRect rect = OwnAbsRect(combined, parentState);
  if (depth != 0 && !mChildren.empty() && scene_walk::MayGoDeeper(mDepth)) {
    for (const NodePtr& child : mChildren) {
      if (!child->IsVisible()) continue;
      rect = Joined(rect, child->GetAbsRect(combined, NextDepth(depth)));
    }
  }
  return rect;
}

std::shared_ptr<VSceneContext> VSceneNode::GetSceneContext() const {
  if (auto context = mContext.lock()) return context;
  for (NodePtr node = GetParent(); node; node = node->GetParent()) {
    if (auto context = node->mContext.lock()) return context;
  }
  return {};
}

void VSceneNode::GetParentTransform(VDrawSpec& out, SceneSpace space) const {
  out = VDrawSpec();
  if (space == SceneSpace::kNone) space = GetSpaceMask();
  // The ancestors' states, combined from the root down: each one that draws
  // is put over the state of those above it. The ancestors are held by their
  // own parents while nothing else runs; collecting those of a scene's usual
  // depth costs no allocation (measuring may be part of drawing), and those
  // of a deeper tree are walked all the same.
  std::array<VSceneNode*, 64> nearest;
  std::vector<VSceneNode*> further;
  size_t count = 0;
  for (NodePtr up = GetParent(); up; up = up->GetParent(), ++count) {
    if (count < nearest.size()) {
      nearest[count] = up.get();
    } else {
      further.push_back(up.get());
    }
  }
  const bool flat = SharesSpace(space, SceneSpace::k2D);
  while (count > 0) {
    --count;
    VSceneNode* ancestor = count < nearest.size() ? nearest[count] : further[count - nearest.size()];
    if (const VDrawSpec* own = ancestor->GetDrawSpec()) out = flat ? own->Combine(out) : own->Apply(out);
  }
}

VSceneNode::NodePtr VSceneNode::SelfPtr() { return weak_from_this().lock(); }

// Out of line, as the walks that recurse take it: only the copy stays on
// their part of the stack.
[[gnu::noinline]] std::vector<VSceneNode::NodePtr> VSceneNode::ChildrenSnapshot() const {
  return {mChildren.begin(), mChildren.end()};
}

bool VSceneNode::IsParentOf(const VSceneNode& child, const std::weak_ptr<VSceneNode>& self) {
  return !child.mParent.owner_before(self) && !self.owner_before(child.mParent) && !self.expired();
}

bool VSceneNode::SendTraversalEvent(SceneEventType type, VDrawSpec& state, bool toListeners,
                                    ISceneRenderer* renderer) {
  // The drawing handlers that send these hold the node alive.
  VSceneEvent event(type);
  event.renderer = renderer;
  if (toListeners && !mListeners.empty() && DispatchToListeners(event, state)) return true;
  OnEvent(event, state);
  return false;
}

size_t VSceneNode::DrawChildren(const VSceneEvent& event, const VDrawSpec& state, bool toListeners,
                                bool negativeOnly, size_t skip) {
  if (mChildren.empty() || !scene_walk::MayGoDeeper(mDepth)) return 0;
  const std::vector<NodePtr> snapshot = ChildrenToDraw(mChildren, negativeOnly, skip);
  // Compared by owner, which costs no reference count per child.
  const std::weak_ptr<VSceneNode> self = weak_from_this();
  size_t passed = 0;
  for (; passed < snapshot.size(); ++passed) {
    VSceneNode& child = *snapshot[passed];
    if (negativeOnly && !(child.GetSortKey() < 0.0f)) break;
    // A child detached by an earlier handler of this pass is not drawn.
    if (child.IsVisible() && IsParentOf(child, self)) child.HandleEvent(event, state, toListeners);
  }
  return passed;
}

bool VSceneNode::HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState,
                             bool toListeners) {
  NodePtr keepAlive = SelfPtr();  // handlers may drop the last owner of this node
  VDrawSpec state = parentState;
  if (!event.IsDrawing()) {
    if (toListeners && !mListeners.empty() && DispatchToListeners(event, state)) return true;
    OnEvent(event, parentState);
    return false;
  }
  ResortChildren();
  if (SendTraversalEvent(SceneEventType::kPreRenderAll, state, toListeners, event.renderer)) return true;
  if (!SendTraversalEvent(SceneEventType::kPreRender, state, toListeners, event.renderer)) {
    OnEvent(event, state);
    SendTraversalEvent(SceneEventType::kPostRender, state, toListeners, event.renderer);
  }
  DrawChildren(event, state, toListeners, false, 0);
  return SendTraversalEvent(SceneEventType::kPostRenderAll, state, toListeners, event.renderer);
}

bool VSceneNode::DispatchToListeners(const VSceneEvent& event, VDrawSpec& parentState) {
  NodePtr self = SelfPtr();
  bool handled = false;
  mCursor = mListeners.begin();
  while (mCursor != mListeners.end()) {
    const auto current = mCursor;
    std::shared_ptr<VSceneListener> listener = *current;
    bool keep = false;
    if (!listener->IsDestroyed()) keep = listener->HandleEvent(event, parentState, self, handled);
    if (keep) {
      // Advance only when the cursor still points at this listener: when it
      // removed itself, RemoveSceneListener already moved the cursor on.
      if (mCursor == current) ++mCursor;
      continue;
    }
    if (mCursor != mListeners.end() && mCursor == current) {
      listener->OnDetach(*this);
      // OnDetach may itself have moved the cursor by removing listeners.
      if (mCursor == current) mCursor = mListeners.erase(current);
    }
  }
  return handled;
}

void VSceneNode::AddSceneListener(const std::shared_ptr<VSceneListener>& listener) {
  if (!listener) return;
  if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) return;
  if (!listener->OnAttach(*this)) return;
  mListeners.push_back(listener);
}

bool VSceneNode::RemoveSceneListener(const std::shared_ptr<VSceneListener>& listener) {
  auto it = std::find(mListeners.begin(), mListeners.end(), listener);
  if (it == mListeners.end()) return false;
  if (mCursor == it) ++mCursor;
  std::shared_ptr<VSceneListener> keep = *it;
  mListeners.erase(it);
  keep->OnDetach(*this);
  return true;
}

std::shared_ptr<VSceneListener> VSceneNode::FindSceneListener(const VSceneListener* listener) const {
  for (const auto& attached : mListeners) {
    if (attached.get() == listener) return attached;
  }
  return {};
}

void VSceneNode::RemoveListenersOfKind(base::TypeToken token) {
  // Collected first: a listener told of its removal may remove others.
  std::vector<std::shared_ptr<VSceneListener>> matching;
  for (const auto& listener : mListeners) {
    if (listener->IsKindOf(token)) matching.push_back(listener);
  }
  for (const auto& listener : matching) RemoveSceneListener(listener);
}

void VSceneNode::SetUpdateClock(TClock* clock) {
  ChangeOwnClock(clock);
  if (mChildren.empty()) return;
  // The subtree in the order of a walk down it, each node before its
  // children and each child's subtree before the next child's.
  std::vector<NodePtr> pending(mChildren.rbegin(), mChildren.rend());
  while (!pending.empty()) {
    const NodePtr node = std::move(pending.back());
    pending.pop_back();
    node->ChangeOwnClock(clock);
    pending.insert(pending.end(), node->mChildren.rbegin(), node->mChildren.rend());
  }
}

void VSceneNode::ChangeOwnClock(TClock* clock) {
  TClock* const from = mClock;
  mClock = clock;
  OnUpdateClockSet(clock);
  if (from == clock || mListeners.empty()) return;
  // From a copy: a listener told may detach itself or others.
  const std::vector<std::shared_ptr<VSceneListener>> listeners(mListeners.begin(),
                                                               mListeners.end());
  for (const auto& listener : listeners) listener->OnNodeClockSet(*this, from, clock);
}

VSceneNode::NodePtr VSceneNode::FindChildByName(const std::string& name, int depth) {
  if (GetName() == name) return SelfPtr();
  if (depth == 0 || mChildren.empty() || !scene_walk::MayGoDeeper(mDepth)) return {};
  for (const NodePtr& child : mChildren) {
    if (NodePtr found = child->FindChildByName(name, NextDepth(depth))) return found;
  }
  return {};
}

VSceneNode::NodePtr VSceneNode::FindParentByName(const std::string& name) const {
  for (NodePtr up = GetParent(); up; up = up->GetParent()) {
    if (up->GetName() == name) return up;
  }
  return {};
}

void VSceneNode::ForEachDescendant(VSceneSpider& spider, int depth) {
  // Held by a copy: a visit may change the tree.
  const std::vector<NodePtr> snapshot = ChildrenSnapshot();
  for (size_t i = 0; i < snapshot.size(); ++i) {
    if (!spider.Visit(snapshot[i])) return;
  }
  if (depth == 0 || snapshot.empty() || !scene_walk::MayGoDeeper(mDepth)) return;
  for (size_t i = 0; i < snapshot.size(); ++i) snapshot[i]->ForEachDescendant(spider, NextDepth(depth));
}

uint32_t VSceneNode::GetTime() const {
  return mClock ? static_cast<uint32_t>(mClock->GetTime()) : GetPlatformTime();
}

VSceneNode::NodePtr VSceneNode::FindParentOfKind(base::TypeToken token, const std::string& name) const {
  for (NodePtr up = GetParent(); up; up = up->GetParent()) {
    if (up->IsKindOf(token) && (name.empty() || up->GetName() == name)) return up;
  }
  return {};
}

VSceneNode::NodePtr VSceneNode::FromLuaValue(lua_State* L, int index) {
  auto* node = dynamic_cast<VSceneNode*>(ILuaMappable::FromLua(L, index));
  // Nodes that no shared pointer owns (made on the stack) are not handed out.
  return node ? node->SelfPtr() : NodePtr();
}

// Descriptions.

void VSceneNode::ReadDescription(const VLuaTable& table) {
  mVisible = table.GetBool("visible", mVisible);
  mRenderChildren = table.GetBool("renderchildren", mRenderChildren);
  mRenderSelf = table.GetBool("renderself", mRenderSelf);
}

void VSceneNode::WriteDescription(VSceneDescription& out) const {
  if (!mVisible) out.SetBool("visible", false);
  if (!mRenderSelf) out.SetBool("renderself", false);
  if (!mRenderChildren) out.SetBool("renderchildren", false);
}

namespace {

// Layout modes of "xmode", "ymode", "wmode" and "hmode".
enum class LayoutMode : int { kAbsolute = 0, kFromFarEdge = 1, kCentred = 2 };

}  // namespace

void VSceneNode::ReadPositionLayout(const VLuaTable& table) const {
  const float x = table.GetFloat("x", 0.0f);
  const float y = table.GetFloat("y", 0.0f);
  const int xmode = table.GetInt("xmode", 0);
  const int ymode = table.GetInt("ymode", 0);
  if (xmode <= 0 && ymode <= 0) return;
  NodePtr parent = GetParent();
  const TRect outer = parent ? parent->GetLocalRect() : TRect();
  const TRect own = GetLocalRect();
  const auto place = [](int mode, float value, int32_t lo, int32_t hi, int32_t ownLo, int32_t ownHi,
                        float* out) {
    if (mode == static_cast<int>(LayoutMode::kFromFarEdge)) {
      *out = float(hi) + value;
      return true;
    }
    if (mode == static_cast<int>(LayoutMode::kCentred)) {
      // Integer halving, truncated toward zero.
      *out = value + float(lo) + float(((hi - lo) - (ownHi - ownLo)) / 2) - float(ownLo);
      return true;
    }
    return false;
  };
  float resolved = 0.0f;
  if (place(xmode, x, outer.left, outer.right, own.left, own.right, &resolved)) table.SetNumber("x", resolved);
  if (place(ymode, y, outer.top, outer.bottom, own.top, own.bottom, &resolved)) table.SetNumber("y", resolved);
}

void VSceneNode::ReadSizeLayout(const VLuaTable& table) const {
  const float w = table.GetFloat("w", 0.0f);
  const float h = table.GetFloat("h", 0.0f);
  const int wmode = table.GetInt("wmode", 0);
  const int hmode = table.GetInt("hmode", 0);
  if (wmode <= 0 && hmode <= 0) return;
  NodePtr parent = GetParent();
  const TRect outer = parent ? parent->GetLocalRect() : TRect();
  const auto fromFarEdge = static_cast<int>(LayoutMode::kFromFarEdge);
  if (wmode == fromFarEdge) table.SetNumber("w", float(outer.right - outer.left) + w);
  if (hmode == fromFarEdge) table.SetNumber("h", float(outer.bottom - outer.top) + h);
}
