/*
 * Keeps a small button on top of a scene node and turns mouse work on the button into changes of
 * the node. Create puts the button in the scene and runs its style; after that a timed match
 * compares the node's absolute matrix with the last one seen and moves the button when it differs.
 * A drag goes the other way: the step is converted into the node's space and applied there, and
 * the remembered matrix is brought up to date. Both ways pass a change on to the listed child
 * grabbers.
 */
#include "framework/editor/editor_grabber.h"

#include <algorithm>

#include "base/math/matrix3.h"
#include "base/math/vec3.h"
#include "framework/core/binding/lua_table.h"
#include "framework/editor/editor_window.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/mesh/mesh_sprite.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/scene/window/scene_window.h"

namespace {

// A matrix that turns directions only: the inverse of a transform with its
// translation row taken out.
TMatrix3 DirectionsToLocal(const TMatrix4& transform) {
  // Drag steps are differences between two points, so no offset may be added to them. Under a
  // parent moved by (100, 50) and scaled by 2, a step of (10, 0) becomes (5, 0) wherever the
  // parent stands.
  TMatrix3 m = VSceneQuads::ScreenToNodeMatrix(transform);
  m.m[2][0] = 0.0f;
  m.m[2][1] = 0.0f;
  m.m[2][2] = 1.0f;
  return m;
}

// The look of a grabber when no style is set: a small framed square.
void ApplyDefaultLook(VEditorGrabber& grabber) {
  grabber.SetSize(12, 12);
  grabber.SetBGColor(TColorF(1.0f, 1.0f, 1.0f, 0.5f));
  grabber.SetBorder(1, TColorF(0.0f, 0.0f, 0.0f, 1.0f), true);
}

}  // namespace

VEditorGrabber::VEditorGrabber(const NodePtr& node, GrabberMode mode, int32_t flags)
    : mNode(node), mMode(mode), mFlags(flags) {}

VEditorGrabber::~VEditorGrabber() {
  mChildGrabbers.clear();
  // A glow left on would light the node for good.
  if (mHoverGlow) mHoverGlow->SetOn(false);
  mHoverGlow.reset();
  mNode.reset();
}

// The kind check is what makes the static cast valid. GetClassTypeId would not do for it, since it
// answers the button's type.
std::shared_ptr<VEditorGrabber> VEditorGrabber::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VEditorGrabber>(node);
}

std::shared_ptr<VEditorGrabber> VEditorGrabber::SharedGrabber() { return CastFrom(SelfPtr()); }

std::shared_ptr<VEditorGrabber> VEditorGrabber::Create(const NodePtr& node, const NodePtr& parent,
                                                       GrabberMode mode, int32_t flags) {
  auto grabber = std::make_shared<VEditorGrabber>(node, mode, flags);
  VSceneEditor* editor = VSceneEditor::Current();
  VSceneController* controller = editor ? editor->Controller() : nullptr;
  if (controller) grabber->SetSceneContext(controller->GetSceneContext());
  // Attached before the first match, because MatchBoundNode subtracts the position of the
  // grabber's parent.
  if (parent) parent->AddChild(grabber);
  std::shared_ptr<VLuaTable> style = editor ? editor->GetGrabberStyle() : nullptr;
  if (!style || !style->IsValid()) {
    ApplyDefaultLook(*grabber);
    lua_State* L = controller ? controller->GetMainState() : nullptr;
    // An empty table lets an unstyled grabber go through RunTable like a styled one. Without a Lua
    // state it stays null and the grabber is matched directly below.
    style = L ? VLuaTable::NewTable(L) : nullptr;
  }
  if (controller && style) {
    controller->RunTable(grabber, style);
  } else {
    // Without Lua there is no description: the grabber still matches.
    grabber->MatchBoundNode();
  }
  return grabber;
}

void VEditorGrabber::OnAddedToScene(const VLuaTable& table) {
  VSpriteButton::OnAddedToScene(table);
  MatchBoundNode();
  // A negative delay is raised to 0, since the cast to unsigned would turn -1 into 4294967295.
  const int32_t delay = table.GetInt("match_delay", static_cast<int32_t>(kDefaultMatchDelay));
  StartUpdate(kMatchName, static_cast<uint32_t>(std::max(delay, 0)), false);
}

bool VEditorGrabber::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                            uint32_t sinceStart) {
  if (mUnbound) return false;
  if (!(name == kMatchName)) return VSpriteButton::Update(name, now, sinceLast, sinceStart);
  if (MatchBoundNode()) return true;
  // Held to the end: handing the current role on rebuilds the grabbers.
  const std::shared_ptr<VEditorGrabber> self = SharedGrabber();
  // Unbound before the editor is told, so a nested update finds the mark set and does not report
  // the same loss twice.
  Unbind();
  VSceneEditor* editor = VSceneEditor::Current();
  if (editor) editor->OnGrabberUnbound(self);
  // Asked only now: the editor may have gone back to the root in OnGrabberUnbound, which empties
  // the container and leaves this grabber without a parent.
  if (GetParent()) {
    if (VSceneController* controller = editor ? editor->Controller() : nullptr) {
      controller->SafeRemoveNode(self);
    } else {
      GetParent()->RemoveChild(self);
    }
  }
  return false;
}

void VEditorGrabber::Unbind() {
  // Marked before the children are visited, so that lists which refer back to this grabber end the
  // recursion instead of looping.
  mUnbound = true;
  mNode.reset();
  // A snapshot: the lists are not changed here, but a child may list us.
  const std::vector<std::shared_ptr<VEditorGrabber>> children = mChildGrabbers;
  for (const auto& child : children) {
    if (child && !child->mUnbound) child->Unbind();
  }
}

TMatrix4 VEditorGrabber::AbsoluteMatrix(const V2DNode& node) {
  VDrawSpec parent;
  node.GetParentTransform(parent, SceneSpace::kNone);
  return node.DrawSpec().Combine(parent).transform;
}

IMeshRenderable::Vertex* VEditorGrabber::FindVertex(VMeshSprite& mesh) const {
  const int32_t columns = mesh.GetColumns();
  // The flags hold column + row * columns, as SetMode packs them: with 3 columns, 5 means column
  // 2, row 1. Zero columns must be refused before the division.
  if (columns <= 0 || mFlags < 0) return nullptr;
  return mesh.FindVertex(mFlags % columns, mFlags / columns);
}

bool VEditorGrabber::MatchBoundNode() {
  // A false answer makes the timed Update let go of the node, so cases with nothing to move but a
  // living node answer true.
  if (mMode == GrabberMode::kNone) return true;
  const NodePtr node = mNode.lock();
  if (!node) return false;
  // A window counts as matched without moving the grabber. This comes before the 2-D and parent
  // tests, which would otherwise decide for it.
  if (VSceneWindow::CastFrom(node)) return true;
  const std::shared_ptr<V2DNode> node2d = V2DNode::CastFrom(node);
  if (!node2d || !node->GetParent()) return false;
  std::shared_ptr<VMeshSprite> mesh;
  const IMeshRenderable::Vertex* vertex = nullptr;
  if (mMode == GrabberMode::kSkew) {
    mesh = VMeshSprite::CastFrom(node);
    vertex = mesh ? FindVertex(*mesh) : nullptr;
    // The grid may have lost this vertex since the handle was made; the handle then goes the way
    // of one whose node is gone.
    if (!vertex) return false;
  }
  const TMatrix4 absolute = AbsoluteMatrix(*node2d);
  const bool vertexMoved = vertex && !(vertex->pos == mLastVertex);
  // mMatched forces the first pass through even if the node's matrix equals the initial
  // mLastMatrix. The vertex is compared separately, because a grid edit leaves the matrix as it
  // was.
  if (mMatched && !vertexMoved && TMatrix4::IsEqual(absolute, mLastMatrix)) return true;
  mLastMatrix = absolute;
  mMatched = true;
  if (vertex) mLastVertex = vertex->pos;
  VDrawSpec drawState;
  TVec3 point;
  switch (mMode) {
    case GrabberMode::kPosition: {
      // The node's position is given in its parent's space, so only the ancestors' transform is
      // applied to it.
      node->GetParentTransform(drawState, SceneSpace::kNone);
      const TVec2 position = node2d->GetPosition();
      point = TVec3(position.x, position.y, 0.0f);
      break;
    }
    case GrabberMode::kResize:
    case GrabberMode::kRotate: return true;
    case GrabberMode::kSkew: {
      VDrawSpec parent;
      node->GetParentTransform(parent, SceneSpace::kNone);
      // A vertex lies in the node's own space, so the node's transform has to be combined with its
      // ancestors'.
      drawState = node2d->DrawSpec().Combine(parent);
      point = TVec3(vertex->pos.x, vertex->pos.y, 0.0f);
      break;
    }
    default: break;
  }
  point = TMatrix4::TransformPoint(point, drawState.transform);
  // The point is absolute while a grabber's position counts from its parent: x 130 under a parent
  // at 100 becomes 30. Only the offset is taken out, not a scale or turn of the parent.
  if (const std::shared_ptr<V2DNode> parent = V2DNode::CastFrom(GetParent())) {
    const TVec2 offset = parent->GetPosition();
    point.x -= offset.x;
    point.y -= offset.y;
  }
  SetPositionXY(point.x, point.y);
  const std::vector<std::shared_ptr<VEditorGrabber>> children = mChildGrabbers;
  // A child's false answer is ignored here; its own timed match does the unbinding.
  for (const auto& child : children) {
    if (child) child->MatchBoundNode();
  }
  return true;
}

void VEditorGrabber::OnSpriteInfoChanged(const TVec2& delta) {
  const std::shared_ptr<V2DNode> node = V2DNode::CastFrom(mNode.lock());
  // A zero step changes nothing and sends no event, which lets SelectGrabber be used for a plain
  // press.
  if (node && mFlags >= 0 && (delta.x != 0.0f || delta.y != 0.0f)) {
    VDrawSpec parent;
    node->GetParentTransform(parent, SceneSpace::kNone);
    if (mMode == GrabberMode::kPosition) {
      // The node moves in its parent's space, so the parent's transform alone is inverted; a
      // vertex below needs the node's transform as well.
      const TVec2 step = TMatrix3::TransformPoint(delta, DirectionsToLocal(parent.transform));
      node->SetPositionVec(node->GetPosition() + step);
    } else if (mMode == GrabberMode::kSkew) {
      const std::shared_ptr<VMeshSprite> mesh = VMeshSprite::CastFrom(node);
      if (IMeshRenderable::Vertex* vertex = mesh ? FindVertex(*mesh) : nullptr) {
        const TMatrix3 m = DirectionsToLocal(node->DrawSpec().Combine(parent).transform);
        const TVec2 moved = vertex->pos + TMatrix3::TransformPoint(delta, m);
        const int32_t columns = mesh->GetColumns();
        mesh->SetVertexPos(mFlags % columns, mFlags / columns, moved);
        // Remembered as already matched, or the next match would take the drag for an outside grid
        // edit.
        mLastVertex = moved;
      }
    }
    const TMatrix4 absolute = AbsoluteMatrix(*node);
    // Moving the node carries its descendants along, so their grabbers follow at once instead of
    // waiting for their own timers.
    if (!TMatrix4::IsEqual(absolute, mLastMatrix)) {
      mLastMatrix = absolute;
      const std::vector<std::shared_ptr<VEditorGrabber>> children = mChildGrabbers;
      for (const auto& child : children) {
        if (child) child->MatchBoundNode();
      }
    }
    if (VSceneEditor* editor = VSceneEditor::Current())
      editor->FireEvent("OnSpriteInfoChanged", "%m", static_cast<ILuaMappable*>(node.get()));
  }
  // The grabber itself moves by the unconverted step, whatever became of the node.
  SetPositionVec(GetPosition() + delta);
}

void VEditorGrabber::SelectInRect(const TRect& rect,
                                  const std::vector<std::shared_ptr<VEditorGrabber>>& selection,
                                  std::vector<std::shared_ptr<VEditorGrabber>>& band) {
  for (const auto& child : mChildGrabbers) {
    if (!child || !child->IsVisible() || child->mMode != GrabberMode::kPosition) continue;
    // Grabbers already selected are passed over, so a band drawn with shift held neither adds them
    // twice nor resets their look.
    if (std::find(selection.begin(), selection.end(), child) != selection.end()) continue;
    const TVec2 at = child->GetAbsPosition();
    const auto x = static_cast<int32_t>(at.x);
    const auto y = static_cast<int32_t>(at.y);
    // Right and bottom edges are outside: with left 10 and right 20, an x of 19.9 is cut to 19 and
    // lies inside, while 20 does not.
    if (rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom) {
      if (std::find(band.begin(), band.end(), child) == band.end()) band.push_back(child);
      child->ShowBlock("selected");
    } else {
      child->ShowBlock("default");
    }
  }
}

void VEditorGrabber::SetMode(GrabberMode mode) {
  if (mMode != GrabberMode::kPosition) return;
  const NodePtr node = mNode.lock();
  if (!V2DNode::CastFrom(node)) return;
  const std::shared_ptr<VMeshSprite> mesh = VMeshSprite::CastFrom(node);
  if (mode == GrabberMode::kSkew && mesh) {
    if (!mesh->HasGrid()) {
      // The grid is laid over the sprite's own rectangle, in its units.
      const TRect rect = mesh->GetLocalRect();
      mesh->SetSubdivisions(1, 1);
      mesh->SetRect(rect);
    }
    VSceneEditor* editor = VSceneEditor::Current();
    const NodePtr container = editor ? NodePtr(editor->GetGrabberContainer()) : GetParent();
    const int32_t columns = mesh->GetColumns();
    for (int32_t c = 0; c < columns; ++c) {
      for (int32_t r = 0; r < mesh->GetRows(); ++r) {
        if (!mesh->FindVertex(c, r)) continue;
        std::shared_ptr<VEditorGrabber> handle =
            Create(node, container, GrabberMode::kSkew, c + r * columns);
        handle->ShowBlock("edit");
        AddChildGrabber(handle);
      }
    }
  }
  for (const auto& child : mChildGrabbers) {
    // Handles of the other mode are hidden and stay listed, so going back to kPosition shows the
    // node grabbers again.
    if (child) child->SetVisible(child->mMode == mode);
  }
}

void VEditorGrabber::ClearChildGrabbers(bool removeFromScene) {
  // Without removal the grabbers stay scene children of the container. SetCurrentGrabber relies on
  // that and empties the container itself.
  if (removeFromScene) {
    VSceneEditor* editor = VSceneEditor::Current();
    VSceneController* controller = editor ? editor->Controller() : nullptr;
    for (const auto& child : mChildGrabbers) {
      if (!child) continue;
      if (controller) {
        controller->SafeRemoveNode(child);
      } else if (const NodePtr parent = child->GetParent()) {
        parent->RemoveChild(child);
      }
    }
  }
  mChildGrabbers.clear();
}

void VEditorGrabber::RemoveChildGrabber(const std::shared_ptr<VEditorGrabber>& grabber) {
  mChildGrabbers.erase(std::remove(mChildGrabbers.begin(), mChildGrabbers.end(), grabber),
                       mChildGrabbers.end());
}

void VEditorGrabber::ShowBlock(const char* block) { ApplyBlock(block, "default", "default"); }

// The mouse.

void VEditorGrabber::OnMouseDown(TVec2& pos, uint32_t buttons) {
  mDragAnchor = pos;
  VSceneEditor* editor = VSceneEditor::Current();
  const std::shared_ptr<VEditorGrabber> self = SharedGrabber();
  // A zero step selects without moving. If the grabber is already selected the whole selection is
  // kept, so a group can be dragged by one of its members.
  if ((buttons & static_cast<uint32_t>(MouseButton::kLeftButton)) != 0 &&
      mMode == GrabberMode::kPosition && editor)
    editor->SelectGrabber(self, TVec2{});
  VSpriteButton::OnMouseDown(pos, buttons);
  if (editor) editor->ClearFocus();
}

void VEditorGrabber::OnMouseClick(uint32_t buttons) {
  VSceneEditor* editor = VSceneEditor::Current();
  if ((buttons & static_cast<uint32_t>(MouseButton::kRightButton)) != 0 &&
      mMode == GrabberMode::kPosition && editor)
    editor->SetCurrentGrabber(SharedGrabber());
}

void VEditorGrabber::OnMouseDrag(TVec2& pos, uint32_t held) {
  if ((held & static_cast<uint32_t>(MouseButton::kLeftButton)) == 0) return;
  // The anchor stays where the press set it; it is not moved on from one drag step to the next.
  const TVec2 step = pos - mDragAnchor;
  const TVec2 target = GetAbsPosition() + step;
  TVec2 correction;
  // A drag never takes the grabber out of its window (one without a size
  // yet does not hold it).
  if (const std::shared_ptr<VSceneWindow> window = FindParentWindow()) {
    const auto width = static_cast<float>(window->GetWindowWidth());
    const auto height = static_cast<float>(window->GetWindowHeight());
    if (width > 0.0f && height > 0.0f) {
      // The correction pulls the target back to the edge: in a window 800 wide, a grabber at 790
      // with a step of 25 aims at 815, gets -15 and moves by 10.
      correction.x = std::min(std::max(target.x, 0.0f), width) - target.x;
      correction.y = std::min(std::max(target.y, 0.0f), height) - target.y;
    }
  }
  const TVec2 delta = step + correction;
  const std::shared_ptr<VEditorGrabber> self = SharedGrabber();
  VSceneEditor* editor = VSceneEditor::Current();
  if (mMode == GrabberMode::kPosition) {
    // The editor applies the same step to every selected grabber, so the limit above is worked out
    // for the dragged one alone.
    if (editor) editor->SelectGrabber(self, delta);
  } else {
    OnSpriteInfoChanged(delta);
  }
}

void VEditorGrabber::OnMouseEnter() {
  VSpriteButton::OnMouseEnter();
  const NodePtr node = mNode.lock();
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!VSpriteObject::CastFrom(node) || !context || !context->platform) return;
  // A second enter without a leave would otherwise drop the old glow while it is still lit.
  if (mHoverGlow) mHoverGlow->SetOn(false);
  mHoverGlow = VSceneGlow::CreateForNode(VEffectContext{context->platform->GetTaskList(), {}}, 1.0f,
                                         150, "cubic");
  mHoverGlow->SetOn(true);
  node->AddSceneListener(mHoverGlow);
}

void VEditorGrabber::OnMouseLeave() {
  VSpriteButton::OnMouseLeave();
  // Switched off before it is released, because the glow was also handed to the node as a
  // listener.
  if (mHoverGlow) mHoverGlow->SetOn(false);
  mHoverGlow.reset();
}
