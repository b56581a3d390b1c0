#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/math/rect.h"
#include "base/rtti/type_token.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/nodes/scene_event.h"
#include "framework/scene/nodes/scene_listener.h"
#include "framework/scene/nodes/scene_spider.h"

class TClock;
class VLuaTable;
class VSceneDescription;
class VSceneWindow;

// The spaces a node lives in; a child is accepted only when it shares one
// with its parent.
enum class SceneSpace : uint32_t { kNone = 0, k2D = 1, k3D = 2, kBoth = 3 };

// A point in display pixels.
struct VScenePoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The base of every object in the scene tree. Parents own their children;
// children refer to their parent weakly. Nodes are always owned through
// shared pointers (see CreateFromFactory). Scripts reach a node through its
// Lua proxy (wrap_scene_node.cpp).
class VSceneNode : public std::enable_shared_from_this<VSceneNode>, public ILuaMappable {
 public:
  using NodePtr = std::shared_ptr<VSceneNode>;
  using Factory = VSceneNode* (*)();

  VSceneNode() = default;
  virtual ~VSceneNode();
  VSceneNode(const VSceneNode&) = delete;
  VSceneNode& operator=(const VSceneNode&) = delete;

  // Kind test (base/rtti/type_token.h): a node class's token is the address
  // of its Create, the function the controller registers it with. Each
  // derived class declares DECLARE_KIND_MADE_BY(Class, Base, Create).
  static VSceneNode* Create();
  DECLARE_ROOT_KIND_MADE_BY(VSceneNode, Create)
  // Calls the factory and takes the new node into shared ownership.
  static NodePtr CreateFromFactory(Factory factory);

  // Reading a Lua description: the first stage runs once the node is in the
  // tree but before its children are declared, the second after they exist.
  virtual void ReadDescription(const VLuaTable& table);
  virtual void OnAddedToScene(const VLuaTable& table) { (void)table; }
  // Writes the settings that differ from their defaults (scene saving).
  virtual void WriteDescription(VSceneDescription& out) const;
  // Layout readers: turn "x"/"y" with "xmode"/"ymode" (and "w"/"h" with
  // "wmode"/"hmode") into absolute values against the parent's local
  // rectangle and write them back into the table. Mode 1 measures from the
  // parent's far edge, mode 2 centres in it.
  void ReadPositionLayout(const VLuaTable& table) const;
  void ReadSizeLayout(const VLuaTable& table) const;

  // The Lua method table of every node (wrap_scene_node.cpp); derived
  // classes call it first and then add their own.
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The live node behind a Lua proxy as a shared pointer, or empty.
  static NodePtr FromLuaValue(lua_State* L, int index);
  // The words of the calling thread's last attachment refused for the depth,
  // by `what` (the method or declaration that tried it), and the Lua error
  // raising them.
  static std::string TooDeepMessage(const char* what);
  [[noreturn]] static void RaiseTooDeep(lua_State* L, const char* what);

  virtual SceneSpace GetSpaceMask() const { return SceneSpace::kNone; }
  virtual std::string GetName() const { return {}; }

  // Tree operations; refused attachments and foreign removals change nothing.
  // AddChild also refuses a child whose subtree would reach deeper below the
  // root than the calling thread's stack can walk: the walks of a tree
  // (drawing, hit tests, measuring, the searches) recurse once per level
  // (scene_walk::DeepestLevel; some thousands of levels on a main thread's
  // 8 MiB, while a scene of the game lies a dozen deep).
  virtual bool CanAddChild(const NodePtr& child) const;
  virtual void AddChild(const NodePtr& child);
  virtual bool RemoveChild(const NodePtr& child);
  virtual void RemoveAllChildren();
  // Called on a child when attached (with the parent) or detached (empty).
  virtual void OnParentChanged(const NodePtr& newParent) { (void)newParent; }
  NodePtr GetParent() const { return mParent.lock(); }
  // How many levels the node lies below the root of its tree (0 at a root).
  int GetDepth() const { return mDepth; }
  // How many levels the node's subtree reaches below it (0 for a leaf).
  int GetSubtreeHeight() const;
  // How many attachments the calling thread saw refused for the depth alone,
  // so that a caller can tell that reason from the others, and the depth
  // the last of them would have reached.
  static uint64_t DepthRefusals() { return tDepthRefusals; }
  static int LastRefusedDepth() { return tLastRefusedDepth; }
  // The engine services of the scene this node belongs to: its own when set,
  // else its nearest ancestor's; null when none is known.
  void SetSceneContext(const std::shared_ptr<VSceneContext>& context) { mContext = context; }
  std::shared_ptr<VSceneContext> GetSceneContext() const;
  const std::list<NodePtr>& GetChildren() const { return mChildren; }
  // A copy of the children, for a walk that lets the tree change under it
  // (out of line, as the walks that recurse take it).
  std::vector<NodePtr> ChildrenSnapshot() const;

  // Sorting by sort key, stable, only when marked.
  virtual void MarkResort() { mResort = true; }
  virtual void MarkParentResort();
  virtual void ResortChildren();
  virtual float GetSortKey() const { return 0.0f; }

  // The node under a point: the base asks its visible children topmost first.
  virtual NodePtr HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState);
  // Bounding rectangle in display pixels; depth 0 the node alone, negative
  // the whole subtree.
  virtual TRect GetAbsRect(const VDrawSpec& parentState, int depth);
  // The node's rectangle in its own coordinates: the parent's in the base.
  virtual TRect GetLocalRect() const;
  // The node's draw state; null for nodes that do not draw.
  virtual VDrawSpec* GetDrawSpec() { return nullptr; }
  // The accumulated draw state of the ancestors (kNone: the node's own space).
  void GetParentTransform(VDrawSpec& out, SceneSpace space = SceneSpace::kNone) const;

  // Event delivery: listeners first (when asked), then OnEvent; drawing
  // events walk the subtree.
  virtual bool HandleEvent(const VSceneEvent& event, const VDrawSpec& parentState,
                           bool toListeners);
  virtual void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) {
    (void)event;
    (void)parentState;
  }

  // Listener list.
  void AddSceneListener(const std::shared_ptr<VSceneListener>& listener);
  bool RemoveSceneListener(const std::shared_ptr<VSceneListener>& listener);
  size_t ListenerCount() const { return mListeners.size(); }
  // The attached listener that is `listener`, or empty.
  std::shared_ptr<VSceneListener> FindSceneListener(const VSceneListener* listener) const;
  // Detaches every listener whose kind test accepts the token (the scene
  // effects, for instance), leaving the others.
  void RemoveListenersOfKind(base::TypeToken token);

  // Flags.
  void SetVisible(bool visible) { mVisible = visible; }
  bool IsVisible() const { return mVisible; }
  void SetRendering(bool renderSelf, bool renderChildren) {
    mRenderSelf = renderSelf;
    mRenderChildren = renderChildren;
  }
  bool RendersSelf() const { return mRenderSelf; }
  bool RendersChildren() const { return mRenderChildren; }

  // The clock of the node's timed updates, shared by the whole subtree; not
  // owned. Setting it sets it on every node of the subtree (walked without
  // recursion, as it is set wherever a node is attached or detached, and no
  // node may be left with a clock that goes), calling OnUpdateClockSet on
  // each once its own clock is set, and telling its listeners (effects
  // follow the clock of the nodes they run on).
  virtual TClock* GetUpdateClock() const { return mClock; }
  void SetUpdateClock(TClock* clock);
  // The clock's time, or the platform time when the node has no clock.
  uint32_t GetTime() const;

  // Searches. depth: 0 the node itself, n further levels, negative unlimited.
  NodePtr FindChildByName(const std::string& name, int depth = -1);
  NodePtr FindParentByName(const std::string& name) const;
  // The nearest ancestor whose kind test accepts the token and, unless the
  // name is empty, whose name matches.
  NodePtr FindParentOfKind(base::TypeToken token, const std::string& name) const;
  // The nearest scene window above the node (with that name unless empty).
  // Defined beside the window, which the node base knows by name only.
  std::shared_ptr<VSceneWindow> FindParentWindow(const std::string& name = {}) const;
  // Walks the subtree, the node itself excluded: all children of a node are
  // visited before any of their own children, then each child's subtree in
  // order. A false visit ends the walk of that node's children only.
  void ForEachDescendant(VSceneSpider& spider, int depth = -1);

 protected:
  bool DispatchToListeners(const VSceneEvent& event, VDrawSpec& parentState);
  // Sends a synthetic traversal event through the non-drawing path; the
  // listeners may change `state`. It carries the renderer of the drawing
  // event it belongs to.
  bool SendTraversalEvent(SceneEventType type, VDrawSpec& state, bool toListeners,
                          ISceneRenderer* renderer = nullptr);
  // Every visible child that is still attached gets the event. Children are
  // taken from a snapshot so that handlers may change the tree meanwhile.
  // With negativeOnly, the walk stops at the first key of 0 or more and
  // answers how many children it passed; otherwise it starts at skip.
  size_t DrawChildren(const VSceneEvent& event, const VDrawSpec& state, bool toListeners,
                      bool negativeOnly, size_t skip);
  NodePtr SelfPtr();
  // Lua "Init" (declarations: table): a kind that documents it its own way
  // registers it again.
  int LuaInit(lua_State* L);
  // Called on each node of a subtree whose clock SetUpdateClock set: the
  // kinds with timed updates of their own hand the clock on. Overrides call
  // their base's.
  virtual void OnUpdateClockSet(TClock* clock) { (void)clock; }

 private:
  void Detach(VSceneNode& child);
  // Sets the node's own clock and tells the node and its listeners.
  void ChangeOwnClock(TClock* clock);
  // The node's own rectangle in display pixels under `combined`, its state
  // over `parentState`: apart from GetAbsRect, which recurses, so that its
  // locals leave the stack before the children are measured.
  [[gnu::noinline]] TRect OwnAbsRect(const VDrawSpec& combined, const VDrawSpec& parentState) const;
  // Whether `self` (this node's weak pointer) holds `child` as its child.
  static bool IsParentOf(const VSceneNode& child, const std::weak_ptr<VSceneNode>& self);
  // Sets the depth of the node and of its whole subtree below it.
  void SetSubtreeDepth(int depth);

  static inline thread_local uint64_t tDepthRefusals = 0;
  static inline thread_local int tLastRefusedDepth = 0;

  bool mVisible = true;
  bool mResort = false;
  bool mRenderSelf = true;
  bool mRenderChildren = true;
  // Whether mPlace is the node's place in its parent's list of children:
  // kept so that detaching a child costs no search of a long list (a list
  // keeps its places while it is sorted and while others come and go).
  bool mListed = false;
  TClock* mClock = nullptr;
  int mDepth = 0;
  std::list<NodePtr> mChildren;
  std::list<NodePtr>::iterator mPlace;
  std::weak_ptr<VSceneNode> mParent;
  std::weak_ptr<VSceneContext> mContext;
  std::list<std::shared_ptr<VSceneListener>> mListeners;
  std::list<std::shared_ptr<VSceneListener>>::iterator mCursor = mListeners.end();
};
