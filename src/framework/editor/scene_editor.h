#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/events/platform_event.h"
#include "framework/scene/nodes/scene_node.h"

class VEditorGrabber;
class VEditorWindow;
class VLuaTable;
class VSceneController;
class VSceneManager;

// What the editor works with: the scene manager (overlay windows, keyboard
// focus, the main Lua state) and the scene controller (scene files, node
// types, safe removal), which may come to exist after the editor.
struct EditorServices {
  VSceneManager* scenes = nullptr;
  // The controller of the running scene, or null; asked each time it is
  // needed. Empty: the package registered as "scene".
  std::function<VSceneController*()> controller;
};

// The grab modes of a grabber, as the Lua table GRABBER_MODE names them.
enum class GrabberMode : int32_t { kNone = 0, kPosition = 1, kResize = 2, kSkew = 3, kRotate = 4 };

// The in-game scene editor, published as the Lua package "editor". A
// heads-up display script starts editing over a root node with a HUD scene
// file that is built into the editor's own overlay window
// (VEditorWindow), and listens to the editor's events. While editing, every
// descendant of the current node has a grab handle (VEditorGrabber) that
// follows it; handles are clicked to select, dragged to move, a rubber band
// over free space selects several, the selection can be deleted and nodes
// of a chosen type placed with the mouse. The edit lock decides whether the
// editor takes the mouse and keys or lets them through to the scene.
//
// There is one at a time: Current() answers it while it lives. Main thread
// only; the log counter is process-wide.
class VSceneEditor : public ILuaPackage, public ILuaEventDispatcher, public IMessageHook {
 public:
  using NodePtr = VSceneNode::NodePtr;
  using GrabberPtr = std::shared_ptr<VEditorGrabber>;
  using TablePtr = std::shared_ptr<VLuaTable>;

  // Publishes the package on `L` (may be null).
  VSceneEditor(lua_State* L, EditorServices services);
  ~VSceneEditor() override;
  VSceneEditor(const VSceneEditor&) = delete;
  VSceneEditor& operator=(const VSceneEditor&) = delete;

  // The living editor, or null.
  static VSceneEditor* Current();

  // Editing. `callerPlace` ("scripts/x.lua:12: ", or empty) is where a
  // script asked for it: a HUD file that cannot be opened is named there.
  void StartEditing(const NodePtr& root, const TString& hudFile,
                    const TString& callerPlace = TString());
  void StopEditing();
  bool EditingInProgress() const { return mHud != nullptr; }
  const NodePtr& GetRootNode() const { return mRoot; }
  const std::shared_ptr<VEditorWindow>& GetHUDWindow() const { return mHud; }
  // Restarts the editing state on `root` (empty: the current root).
  void Reset(const NodePtr& root);

  // The edit lock.
  void ToggleEditLock();
  void SetEditLock(bool on);
  bool InEditLock() const { return mEditLock; }
  bool IsShiftHeld() const { return mShift; }
  const TVec2& GetMousePosition() const { return mMouse; }

  // The log: ids count up over the whole process and are never reused.
  void ClearLog();
  uint32_t AddLogEntry(const TString& text);
  bool RemoveLogEntry(uint32_t id);
  TString GetLogEntry(uint32_t id) const;
  const std::map<uint32_t, TString>& GetLog() const { return mLog; }

  // The core's hook: see the .cpp.
  bool HandleMessage(const TPlatformEvent& event);
  bool OnMessage(const TPlatformEvent& event) override { return HandleMessage(event); }
  // Key operations: fire "OnKeyDown", "OnKeyUp" and "OnChar" while editing
  // with the lock on; the key is an engine key code read as signed 8 bits.
  bool OnKeyDown(int8_t key, uint32_t modifiers);
  bool OnKeyUp(int8_t key);
  bool OnChar(uint8_t character);

  // Grabbers, the current node and the selection.
  const GrabberPtr& GetGrabberContainer();
  const GrabberPtr& GetCurrentGrabber() const { return mCurrent; }
  const GrabberPtr& GetParentGrabber() const { return mParentGrabber; }
  NodePtr GetCurrentNode() const;
  void SetCurrentGrabber(const GrabberPtr& grabber);
  void SelectGrabber(const GrabberPtr& grabber, const TVec2& delta);
  void ClearSelection();
  void DeleteSelection();
  // In the order the grabbers joined.
  const std::vector<GrabberPtr>& GetSelection() const { return mSelection; }
  const std::vector<GrabberPtr>& GetBandSet() const { return mBand; }
  bool IsSelected(const VEditorGrabber* grabber) const;
  void SelectInRect(const TRect& rect);
  void CommitBandSelection();
  // A grabber let go of its node: when it was current, the container takes
  // over (or, for the container itself, the editor lets go of its
  // grabbers), and it leaves the selection and the band set.
  void OnGrabberUnbound(const GrabberPtr& grabber);

  // Placement.
  bool InPlacementMode() const { return mPlacementNode != nullptr; }
  void CancelPlacement();
  bool BeginPlacement(const TString& type, const TablePtr& table);
  NodePtr CreatePlacedNode(float x, float y);
  void PlaceNode(float x, float y);
  const NodePtr& GetHoverNode() const { return mPlacementNode; }
  const TablePtr& GetPlacementTable() const { return mPlacementTable; }
  const TString& GetPlacementType() const { return mPlacementType; }

  // The description of every new grabber; empty until a script sets it.
  void SetGrabberStyle(const TablePtr& style) { mStyle = style; }
  const TablePtr& GetGrabberStyle() const { return mStyle; }

  VSceneController* Controller() const;
  VSceneManager* Scenes() const { return mServices.scenes; }
  // Clears the keyboard focus of the scene.
  void ClearFocus() const;

  // The package's Lua functions (wrap_scene_editor.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  // Removes a node from its parent through the controller, which keeps it
  // alive until the next tick.
  void SafeRemove(const NodePtr& node) const;
  void Unpublish();
  static void Remove(std::vector<GrabberPtr>& set, const GrabberPtr& grabber);

  lua_State* mState;
  EditorServices mServices;
  std::shared_ptr<VEditorWindow> mHud;
  NodePtr mRoot;
  GrabberPtr mContainer;
  GrabberPtr mCurrent;
  GrabberPtr mParentGrabber;
  std::vector<GrabberPtr> mSelection;
  std::vector<GrabberPtr> mBand;
  TablePtr mStyle;
  NodePtr mPlacementNode;
  TString mPlacementType;
  TablePtr mPlacementTable;
  TVec2 mMouse;
  bool mShift = false;
  bool mEditLock = true;
  std::map<uint32_t, TString> mLog;
};
