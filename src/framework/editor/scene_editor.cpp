/*
 * Runs an editing session over a scene tree: it shows a HUD window built from a scene file, hangs
 * grabbers for the current node's descendants in a container there, and reports changes to Lua as
 * events. StartEditing builds the HUD and hands over to Reset, which makes the container and
 * selects the root as current node; SetCurrentGrabber then rebuilds the grabbers at each change.
 * Selection, band and placement work on those grabbers. Since events run scripts that may stop or
 * restart editing, members are copied before an event or checked again after it.
 */
#include "framework/editor/scene_editor.h"

#include <algorithm>

#include "base/math/matrix3.h"
#include "core/platform/files/file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "framework/core/binding/lua_table.h"
#include "framework/editor/editor_grabber.h"
#include "framework/editor/editor_window.h"
#include "framework/editor/grabber_setup_spider.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/nodes/v2d_node.h"

namespace {

VSceneEditor* gCurrent = nullptr;
// Log ids count up over the whole process: never reset, never reused.
uint32_t gLogCounter = 0;

constexpr int32_t kShiftKey = 16;
constexpr float kPlacementLayer = 10000.0f;
constexpr float kContainerLayer = 1000.0f;

// An event's %m argument is handed over as an ILuaMappable pointer, so the conversion is made
// here; an empty node gives null.
ILuaMappable* Mappable(const std::shared_ptr<VSceneNode>& node) { return node.get(); }

bool CanOpen(const TString& path) {
  TFile file;
  return file.Open(path, kFileReadBinary);
}

}  // namespace

VSceneEditor::VSceneEditor(lua_State* L, EditorServices services)
    : ILuaPackage(L, "editor"), mState(L), mServices(std::move(services)) {
  gCurrent = this;
  if (mState) ILuaPackage::Register(mState, TString());
}

VSceneEditor::~VSceneEditor() {
  // Stopped first, while the package is still registered and Current still answers, so that
  // listeners and grabbers can reach the editor during the teardown.
  StopEditing();
  if (mState) ILuaPackage::Unregister(mState, TString());
  // A newer editor may have taken the place already, and must keep it.
  if (gCurrent == this) gCurrent = nullptr;
}

VSceneEditor* VSceneEditor::Current() { return gCurrent; }

// Looked up on each call, because the controller may be made after the editor; callers must be
// ready for null.
VSceneController* VSceneEditor::Controller() const {
  if (mServices.controller) return mServices.controller();
  return dynamic_cast<VSceneController*>(ILuaPackage::FindPackage(mState, "scene"));
}

void VSceneEditor::ClearFocus() const {
  if (mServices.scenes) mServices.scenes->Input().SetFocusNode({});
}

void VSceneEditor::SafeRemove(const NodePtr& node) const {
  if (!node) return;
  if (VSceneController* controller = Controller()) {
    controller->SafeRemoveNode(node);
  } else if (NodePtr parent = node->GetParent()) {
    parent->RemoveChild(node);
  }
}

void VSceneEditor::Remove(std::vector<GrabberPtr>& set, const GrabberPtr& grabber) {
  set.erase(std::remove(set.begin(), set.end(), grabber), set.end());
}

// Starting and stopping.

void VSceneEditor::StartEditing(const NodePtr& root, const TString& hudFile,
                                const TString& callerPlace) {
  // An earlier session is taken down completely, so the new one starts without its selection,
  // style or callbacks.
  StopEditing();
  mEditLock = true;
  VSceneController* controller = Controller();
  if (!mServices.scenes || !controller) {
    Log("Scene editor: no scene to edit, editing not started");
    return;
  }
  // A file that is not there is the caller's mistake (a misspelt name):
  // named at the script's line, before any HUD is shown.
  if (!CanOpen(hudFile)) {
    ReportLuaError(callerPlace + TString::Format("editor.StartEditing: the HUD scene file \"%s\" "
                                                 "cannot be opened, editing not started",
                                                 hudFile.CStr()));
    StopEditing();
    return;
  }
  const std::shared_ptr<VEditorWindow> hud = VEditorWindow::Create();
  hud->SetSceneContext(controller->GetSceneContext());
  // Set before the file runs, so that scripts in it already find a HUD, and so that the check
  // below can tell whether it was replaced.
  mHud = hud;
  mServices.scenes->AddOverlayWindow(hud);
  const bool ran = controller->MakeSceneFromFile(hud, hudFile);
  // The file may itself have stopped or restarted editing.
  if (mHud != hud) return;
  if (!ran) {
    Log("Scene editor: the HUD scene file \"%s\" could not be run, editing stopped",
        hudFile.CStr());
    StopEditing();
    return;
  }
  Reset(root);
}

void VSceneEditor::StopEditing() {
  if (const std::shared_ptr<VEditorWindow> hud = mHud) {
    // Held through the event and the removal of the window, as a listener may drop the member.
    const NodePtr root = mRoot;
    FireEvent("OnEditingStopped", "%m", Mappable(root));
    if (mServices.scenes) mServices.scenes->RemoveOverlayWindow(hud);
  }
  mHud.reset();
  mContainer.reset();
  mCurrent.reset();
  mParentGrabber.reset();
  mSelection.clear();
  mBand.clear();
  mPlacementNode.reset();
  mRoot.reset();
  mPlacementTable.reset();
  mPlacementType = TString();
  mStyle.reset();
  mEditLock = false;
  mShift = false;
  // Last, because the stop event above still has to reach the listeners. All the clearing also
  // runs without a HUD, so a second stop does no harm.
  ClearCallbackTables();
}

void VSceneEditor::Reset(const NodePtr& root) {
  if (!EditingInProgress()) return;
  ClearSelection();
  CancelPlacement();
  mParentGrabber.reset();
  mCurrent.reset();
  if (const GrabberPtr container = mContainer) {
    // Emptied so that GetGrabberContainer below makes a new one; the old container is bound to the
    // old root.
    mContainer.reset();
    SafeRemove(container);
  }
  // An empty argument keeps the root of before; if there was none, the HUD itself is edited.
  if (root) mRoot = root;
  if (!mRoot) mRoot = mHud;
  if (const GrabberPtr& container = GetGrabberContainer()) {
    container->SetVisible(mEditLock);
    mHud->SetHitTest(mEditLock, true);
    mHud->AddChild(container);
  }
  // mCurrent was emptied above, so this is not taken for a repeated choice and the grabbers are
  // built.
  SetCurrentGrabber(mContainer);
  FireEvent("OnEditingStarted", "%m", Mappable(mRoot));
}

// The edit lock.

void VSceneEditor::SetEditLock(bool on) {
  // Changes the flag and sends the event, with or without a session. Showing the container and the
  // HUD's hit test are left to Reset and ToggleEditLock.
  if (on == mEditLock) return;
  mEditLock = on;
  FireEvent("OnEditLockChanged", "%b", mEditLock ? 1 : 0);
}

void VSceneEditor::ToggleEditLock() {
  if (!EditingInProgress()) return;
  mEditLock = !mEditLock;
  FireEvent("OnEditLockChanged", "%b", mEditLock ? 1 : 0);
  // The listener may have stopped editing, and mHud would then be empty.
  if (!EditingInProgress()) return;
  if (mContainer) mContainer->SetVisible(mEditLock);
  mHud->SetHitTest(mEditLock, true);
  if (!mEditLock && InPlacementMode()) CancelPlacement();
}

// The log.

void VSceneEditor::ClearLog() {
  mLog.clear();
  FireEvent("OnLogCleared", "");
}

uint32_t VSceneEditor::AddLogEntry(const TString& text) {
  // Ids begin at 1, so 0 can stand for "nothing added".
  if (text.IsEmpty()) return 0;
  const uint32_t id = ++gLogCounter;
  mLog[id] = text;
  FireEvent("OnLogEntryAdded", "%s%i", text.CStr(), static_cast<int>(id));
  return id;
}

bool VSceneEditor::RemoveLogEntry(uint32_t id) {
  const auto it = mLog.find(id);
  if (it == mLog.end()) return false;
  // Copied, since the event still needs the text after the entry is erased.
  const TString text = it->second;
  mLog.erase(it);
  FireEvent("OnLogEntryRemoved", "%s%i", text.CStr(), static_cast<int>(id));
  return true;
}

TString VSceneEditor::GetLogEntry(uint32_t id) const {
  const auto it = mLog.find(id);
  return it == mLog.end() ? TString() : it->second;
}

// The core's hook and the keys.

bool VSceneEditor::HandleMessage(const TPlatformEvent& event) {
  // True means the event was dealt with here; false lets it go on to the rest of the core.
  if (!EditingInProgress() || !mEditLock) return false;
  switch (event.type) {
    case PlatformEventType::kCloseRequest: {
      // The HUD may answer the close itself; when nothing listens for it
      // the core goes on to its quit script, so the game can always end.
      const bool handled = FindCallbackTable("OnApplicationClose") != nullptr;
      FireEvent("OnApplicationClose", "");
      return handled;
    }
    case PlatformEventType::kMouseMove:
      // Remembered without a pending node too, because BeginPlacement starts a new node at this
      // point.
      mMouse = TVec2{static_cast<float>(event.x), static_cast<float>(event.y)};
      if (const std::shared_ptr<V2DNode> node = V2DNode::CastFrom(mPlacementNode))
        node->SetPositionVec(mMouse);
      return false;
    case PlatformEventType::kKeyDown:
      if (event.code == kShiftKey) mShift = true;
      // Ctrl+D is used up here, so it reaches neither the OnKeyDown event nor the rest of the
      // core.
      if ((event.code == 'D' || event.code == 'd') && (event.data & kModifierCtrl) != 0) {
        DeleteSelection();
        return true;
      }
      // The code is cut to a signed byte, so 200 reaches the script as -56. The key is reported
      // and still goes on to others.
      OnKeyDown(static_cast<int8_t>(event.code & 0xFF), event.data);
      return false;
    case PlatformEventType::kKeyUp:
      if (event.code == kShiftKey) mShift = false;
      OnKeyUp(static_cast<int8_t>(event.code & 0xFF));
      return false;
    case PlatformEventType::kCharacter:
      OnChar(static_cast<uint8_t>(event.code & 0xFF));
      return false;
    default: return false;
  }
}

bool VSceneEditor::OnKeyDown(int8_t key, uint32_t modifiers) {
  if (!EditingInProgress() || !mEditLock) return false;
  FireEvent("OnKeyDown", "%i%b%b%b", static_cast<int>(key), (modifiers & kModifierShift) ? 1 : 0,
            (modifiers & kModifierCtrl) ? 1 : 0, (modifiers & kModifierAlt) ? 1 : 0);
  // True says the key was offered to the script, whether or not anything listens.
  return true;
}

bool VSceneEditor::OnKeyUp(int8_t key) {
  if (!EditingInProgress() || !mEditLock) return false;
  FireEvent("OnKeyUp", "%i", static_cast<int>(key));
  return true;
}

bool VSceneEditor::OnChar(uint8_t character) {
  if (!EditingInProgress() || !mEditLock) return false;
  FireEvent("OnChar", "%c", static_cast<int>(character));
  return true;
}

// Grabbers and the current node.

const VSceneEditor::GrabberPtr& VSceneEditor::GetGrabberContainer() {
  if (!mContainer && mRoot) {
    // Made without a parent; Reset hangs it in the HUD. Being bound to the root, it also serves as
    // the root's own grabber.
    mContainer = VEditorGrabber::Create(mRoot, {}, GrabberMode::kPosition, 0);
    if (mContainer) {
      mContainer->SetLayer(kContainerLayer);
      mContainer->SetRendering(false, true);
    }
  }
  return mContainer;
}

VSceneEditor::NodePtr VSceneEditor::GetCurrentNode() const {
  return mCurrent ? mCurrent->GetBoundNode() : NodePtr();
}

void VSceneEditor::SetCurrentGrabber(const GrabberPtr& requested) {
  ClearSelection();
  // A copy, because the argument may refer to a member reset below and the container may hold the
  // last other reference. An empty request means the root.
  const GrabberPtr grabber = requested ? requested : mContainer;
  if (grabber == mCurrent) return;
  if (mCurrent) {
    mCurrent->SetCurrent(false);
    // Only the list is emptied; the grabbers leave the scene when the container drops its children
    // below.
    mCurrent->ClearChildGrabbers(false);
  }
  mCurrent = grabber;
  mParentGrabber.reset();
  const GrabberPtr container = mContainer;
  if (container) container->RemoveAllChildren();
  if (!mCurrent) return;
  mCurrent->ShowBlock("current");
  // Emptying the container took the chosen grabber out as well, so it is put back. The container
  // cannot be its own child.
  if (mCurrent != container && container) container->AddChild(mCurrent);
  mCurrent->SetCurrent(true);
  const NodePtr node = mCurrent->GetBoundNode();
  if (node) {
    // Run merely builds the spider. The walk happens in ForEachDescendant, which lists a grabber
    // under mCurrent for each visited node that is not part of a grabber.
    const std::shared_ptr<VGrabberSetupSpider> spider =
        VGrabberSetupSpider::Run(mCurrent, container);
    node->ForEachDescendant(*spider, -1);
    // For root > A > B: with B current, A gets a grabber of its own; with A current, the container
    // stands for the root; at the root there is nothing to climb to.
    if (node != mRoot) {
      if (const NodePtr parent = node->GetParent()) {
        if (parent != mRoot) {
          mParentGrabber = VEditorGrabber::Create(parent, container, GrabberMode::kPosition, 0);
          if (mParentGrabber) {
            // Listed under the parent, so that moving the parent's node moves the current grabber
            // too.
            mParentGrabber->AddChildGrabber(mCurrent);
            mParentGrabber->ShowBlock("parent");
          }
        } else {
          mParentGrabber = container;
        }
      }
    }
    const std::string name = node->GetName();
    AddLogEntry(TString::Format("Current active sprite changed to: \"%s\"",
                                name.empty() ? "UNNAMED" : name.c_str()));
  }
  FireEvent("OnCurrentSpriteChanged", "%m%m", Mappable(node),
            static_cast<ILuaMappable*>(mCurrent.get()));
}

void VSceneEditor::OnGrabberUnbound(const GrabberPtr& grabber) {
  if (!grabber) return;
  // Taken out of both lists first, so that no later selection step touches a grabber without a
  // node.
  Remove(mSelection, grabber);
  Remove(mBand, grabber);
  if (grabber == mContainer) {
    // The root is gone: nothing is left to hang grabbers on until a Reset.
    mCurrent.reset();
    mParentGrabber.reset();
    mContainer.reset();
    ClearSelection();
    return;
  }
  // A vanished current node, or the parent above it (whose loss cuts the
  // current node off the scene): editing goes back to the root.
  if (grabber == mCurrent || grabber == mParentGrabber) SetCurrentGrabber(mContainer);
}

// The selection.

bool VSceneEditor::IsSelected(const VEditorGrabber* grabber) const {
  return std::any_of(mSelection.begin(), mSelection.end(),
                     [grabber](const GrabberPtr& selected) { return selected.get() == grabber; });
}

void VSceneEditor::SelectGrabber(const GrabberPtr& grabber, const TVec2& delta) {
  if (!grabber) return;
  // A selected grabber moves the whole group, itself included, by one step. An unselected one
  // replaces the selection first.
  if (IsSelected(grabber.get())) {
    // A snapshot: a listener of the moves may change the selection.
    const std::vector<GrabberPtr> selection = mSelection;
    for (const GrabberPtr& selected : selection) selected->OnSpriteInfoChanged(delta);
    return;
  }
  ClearSelection();
  grabber->OnSpriteInfoChanged(delta);
  // The current node and its parent can be dragged, but keep their own look and are not selected
  // by a press.
  if (grabber == mCurrent || grabber == mParentGrabber) return;
  mSelection.push_back(grabber);
  grabber->ShowBlock("selected");
  FireEvent("OnSelectionChanged", "%i", static_cast<int>(mSelection.size()));
}

void VSceneEditor::ClearSelection() {
  // Moved out first, so that listeners already see an empty selection. The clear that follows is
  // needed because a moved-from vector has no promised content.
  const std::vector<GrabberPtr> selection = std::move(mSelection);
  mSelection.clear();
  for (const GrabberPtr& grabber : selection) grabber->ShowBlock("default");
  if (!selection.empty()) FireEvent("OnSelectionChanged", "%i", 0);
}

void VSceneEditor::SelectInRect(const TRect& rect) {
  // The band is worked out afresh at each drag step, so grabbers it no longer covers drop out.
  mBand.clear();
  if (mCurrent) mCurrent->SelectInRect(rect, mSelection, mBand);
}

void VSceneEditor::CommitBandSelection() {
  if (mBand.empty()) return;
  for (const GrabberPtr& grabber : mBand) {
    // Adds to what is selected without doubling: 2 selected and 3 new ones in the band report 5.
    if (!IsSelected(grabber.get())) mSelection.push_back(grabber);
  }
  mBand.clear();
  FireEvent("OnSelectionChanged", "%i", static_cast<int>(mSelection.size()));
}

void VSceneEditor::DeleteSelection() {
  const std::vector<GrabberPtr> selection = std::move(mSelection);
  mSelection.clear();
  for (const GrabberPtr& grabber : selection) {
    // Held here, so the node is still alive for the event after its parent has let go of it.
    const NodePtr node = grabber->GetBoundNode();
    if (const NodePtr parent = grabber->GetParent()) {
      parent->RemoveChild(grabber);
      if (node) {
        if (const NodePtr nodeParent = node->GetParent()) {
          nodeParent->RemoveChild(node);
          FireEvent("OnSpriteDeleted", "%m", Mappable(node));
        }
      }
    } else {
      // A grabber that has already left the scene: its node is taken from the root directly, and
      // no event is sent.
      if (mContainer) mContainer->RemoveChild(grabber);
      if (mRoot && node) mRoot->RemoveChild(node);
    }
    // Out of the current node's list too, so that a band cannot mark it again.
    if (mCurrent) mCurrent->RemoveChildGrabber(grabber);
  }
}

// Placement.

void VSceneEditor::CancelPlacement() {
  if (const NodePtr node = mPlacementNode) {
    // Emptied before the removal, so that a nested call finds nothing left to cancel. The table
    // and type stay until BeginPlacement replaces them or editing stops.
    mPlacementNode.reset();
    SafeRemove(node);
  }
}

bool VSceneEditor::BeginPlacement(const TString& type, const TablePtr& table) {
  if (!EditingInProgress() || !mEditLock) return false;
  CancelPlacement();
  VSceneController* controller = Controller();
  NodePtr node;
  if (controller && table && table->IsValid()) {
    table->SetNumber("layer", kPlacementLayer);
    table->SetNumber("x", mMouse.x);
    table->SetNumber("y", mMouse.y);
    // The pending node sits under the mouse; without hit tests the press passes through it to the
    // HUD window, which does the placing.
    table->SetBool("hittestself", false);
    table->SetBool("hittestchildren", false);
    node = controller->CreateNode(type.CStr(), table);
  }
  // Building the node may run a script that stops editing, and there would be no HUD to add it to.
  if (!node || !EditingInProgress()) {
    mPlacementTable.reset();
    mPlacementType = TString();
    return false;
  }
  mPlacementNode = node;
  mPlacementTable = table;
  mPlacementType = type;
  mHud->AddChild(node);
  return true;
}

VSceneEditor::NodePtr VSceneEditor::CreatePlacedNode(float x, float y) {
  VSceneController* controller = Controller();
  if (!controller || !mPlacementTable || !mPlacementTable->IsValid() || mPlacementType.IsEmpty())
    return {};
  // The table given to BeginPlacement is used again with just x and y replaced.
  mPlacementTable->SetNumber("x", x);
  mPlacementTable->SetNumber("y", y);
  return controller->CreateNode(mPlacementType.CStr(), mPlacementTable);
}

void VSceneEditor::PlaceNode(float x, float y) {
  if (!EditingInProgress() || !InPlacementMode() || !mCurrent) return;
  const NodePtr parent = GetCurrentNode();
  if (!parent) return;
  // The press in the parent's own coordinates: through the ancestors'
  // transforms and, for a 2-D node, the parent's own (a window's own
  // transform only places its viewport).
  VDrawSpec drawState;
  parent->GetParentTransform(drawState, SceneSpace::kNone);
  if (const std::shared_ptr<V2DNode> parent2d = V2DNode::CastFrom(parent))
    drawState = parent2d->DrawSpec().Combine(drawState);
  // With an unscaled parent at (100, 50), a press at (130, 90) gives (30, 40).
  const TVec2 p =
      TMatrix3::TransformPoint(TVec2{x, y}, VSceneQuads::ScreenToNodeMatrix(drawState.transform));
  // A fresh node is made for each press while the pending one stays, so several can be placed in a
  // row.
  const NodePtr node = CreatePlacedNode(p.x, p.y);
  // A parent that refuses the node ends the attempt without an event; the new node is simply
  // released.
  if (!node || !parent->CanAddChild(node)) return;
  parent->AddChild(node);
  if (const GrabberPtr grabber =
          VEditorGrabber::Create(node, mContainer, GrabberMode::kPosition, 0)) {
    // Checked again, since adding the node may have run scripts. Listing the grabber lets bands
    // and mode changes include the new node at once.
    if (mCurrent) mCurrent->AddChildGrabber(grabber);
  }
  FireEvent("OnNodePlaced", "%m", Mappable(node));
}
