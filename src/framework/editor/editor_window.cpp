/*
 * Turns mouse presses on the free space of the editor's overlay into placement, band selection or
 * a step up the node tree, and passes keys to the current editor. A left press opens a band, each
 * drag step recomputes its rectangle and has the editor mark the grabbers in it, and the release
 * commits them. The window keeps just the band's state; the selection and the pending node belong
 * to the editor.
 */
#include "framework/editor/editor_window.h"

#include <algorithm>

#include "framework/editor/scene_editor.h"
#include "framework/scene/drawing/scene_drawing.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/manager/scene_modal.h"

namespace {

constexpr uint32_t kLeftBit = static_cast<uint32_t>(MouseButton::kLeftButton);
constexpr uint32_t kRightBit = static_cast<uint32_t>(MouseButton::kRightButton);

}  // namespace

VEditorWindow::VEditorWindow() : VSceneWindow(SceneWindowMode::k2D) {}

VEditorWindow::~VEditorWindow() = default;

std::shared_ptr<VEditorWindow> VEditorWindow::Create() { return std::make_shared<VEditorWindow>(); }

std::shared_ptr<VEditorWindow> VEditorWindow::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VEditorWindow>(node);
}

void VEditorWindow::OnAddedToScene(const VLuaTable& table) {
  VSceneWindow::OnAddedToScene(table);
  // The size is taken over only from an enclosing modal scene; elsewhere the window keeps the size
  // it has.
  if (const auto modal = VSceneModal::CastFrom(FindParentOfKind(VSceneModal::TypeId(), {}))) {
    const TRect rect = modal->GetLocalRect();
    SetWindowSize(rect.Width(), rect.Height());
    modal->SetDefaultFocus(SelfPtr());
  }
  SetWindowPos(0, 0);
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (context && context->input) context->input->SetFocusNode(SelfPtr());
}

void VEditorWindow::OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) {
  VSceneWindow::OnEvent(event, parentState);
  // After the window's content: the band is drawn over everything in it.
  if (event.Is(SceneEventType::kPostRenderAll) && mBanding && event.renderer != nullptr)
    VSceneDrawing::DrawFrameRect(event, mBandRect, TColorF(0.0f, 1.0f, 0.0f, 1.0f), VDrawSpec(), 1, true);
}

void VEditorWindow::OnMouseDown(TVec2& pos, uint32_t buttons) {
  // Script events sent from the editor may stop editing and drop the window, so it is held until
  // the press is handled.
  NodePtr keepAlive = SelfPtr();
  VSceneEditor* editor = VSceneEditor::Current();
  if (!editor) return;
  if ((buttons & kLeftBit) != 0) {
    if (editor->InPlacementMode()) {
      editor->PlaceNode(pos.x, pos.y);
    } else {
      mBandRect = TRect(0, 0, 0, 0);
      mBanding = true;
      mBandStart = pos;
      // With shift held the old selection stays, and the band adds to it.
      if (!editor->IsShiftHeld()) editor->ClearSelection();
    }
  } else if ((buttons & kRightBit) != 0) {
    // One right press undoes one thing: first a pending placement, then the selection, and only
    // then does it climb to the parent.
    if (editor->InPlacementMode()) {
      editor->CancelPlacement();
    } else if (!editor->GetSelection().empty()) {
      editor->ClearSelection();
    } else if (const auto parent = editor->GetParentGrabber()) {
      editor->SetCurrentGrabber(parent);
    }
  }
  editor->ClearFocus();
}

void VEditorWindow::OnMouseDrag(TVec2& pos, uint32_t held) {
  if (!mBanding || (held & kLeftBit) == 0) return;
  // The corners are sorted, since a drag may go any way: from (50, 80) to (20, 100) gives left 20,
  // top 80, right 50, bottom 100.
  mBandRect = TRect(static_cast<int32_t>(std::min(mBandStart.x, pos.x)),
                    static_cast<int32_t>(std::min(mBandStart.y, pos.y)),
                    static_cast<int32_t>(std::max(mBandStart.x, pos.x)),
                    static_cast<int32_t>(std::max(mBandStart.y, pos.y)));
  if (VSceneEditor* editor = VSceneEditor::Current()) editor->SelectInRect(mBandRect);
}

void VEditorWindow::OnMouseUp(TVec2& pos, uint32_t buttons) {
  (void)pos;
  (void)buttons;
  if (mBanding) {
    // After a press without a drag the band list is empty and the commit does nothing.
    if (VSceneEditor* editor = VSceneEditor::Current()) editor->CommitBandSelection();
  }
  mBanding = false;
}

bool VEditorWindow::OnKeyDown(int8_t key, uint32_t modifiers) {
  VSceneEditor* editor = VSceneEditor::Current();
  return editor && editor->OnKeyDown(key, modifiers);
}

bool VEditorWindow::OnKeyUp(int8_t key) {
  VSceneEditor* editor = VSceneEditor::Current();
  return editor && editor->OnKeyUp(key);
}

bool VEditorWindow::OnChar(uint8_t character) {
  VSceneEditor* editor = VSceneEditor::Current();
  return editor && editor->OnChar(character);
}
