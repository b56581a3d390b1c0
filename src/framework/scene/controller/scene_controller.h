#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/lua_event_dispatcher.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/controller/declaration_group.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/nodes/scene_declarer.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/scene/nodes/scene_type_names.h"

class VLuaTable;

// Turns Lua scene declarations into nodes, runs scene files into nodes and
// saves nodes back as declaration text; published to scripts as the package
// "scene".
//
// Every node type is registered under a Lua name with its factory, and every
// name (node types and other declaration hooks) becomes a global function of
// the main Lua state: Sprite{ ... } notes where it was called and returns a
// closure, and the closures of a description run later, in table order, each
// creating its node under the current parent (which may ask that place, to
// name a fault of its description). A node is attached before it reads its description, reads
// it, declares its children and then finishes reading. Styles and groups
// apply to the declarations that follow them within one parent.
//
// Nodes that scripts create or detach are kept alive until the next tick.
// Main thread only.
class VSceneController : public ILuaPackage,
                         public ISceneDeclarer,
                         public ILuaEventDispatcher,
                         public IMessageHook {
 public:
  using NodePtr = VSceneNode::NodePtr;
  using TablePtr = std::shared_ptr<VLuaTable>;
  // A declaration hook: runs under the current parent with the current style
  // (both may be empty); the call's Lua arguments are on L's stack with the
  // hook's name on top. Answers its Lua result count.
  using Hook = std::function<int(const NodePtr& parent, const TablePtr& style, lua_State* L)>;

  // The native stack one level of nested node declarations takes at most
  // (the interpreter's calls from the declaration runner to the node's
  // hook and the hook's own frames, in a sanitized build; two thirds more
  // than measured): a declaration is refused, with words, when the stack
  // left below the reserve of the scene's walks holds no more.
  static size_t DeclarationLevelBytes();

  // `manager` gives the main Lua state; the package also carries the Lua
  // methods of `managerMethods` (the scene manager's) when it is not null.
  explicit VSceneController(IMainSceneManager& manager, ILuaMappable* managerMethods = nullptr);
  ~VSceneController() override;

  // Registration of node types and hooks; registering a name again replaces
  // it and redefines its declaration function.
  void RegisterNodeType(const std::string& name, VSceneNode::Factory factory);
  void RegisterDCHook(const std::string& name, Hook hook, int parameterCount);
  // The names of the registered node types, in order.
  std::vector<std::string> NodeTypeNames() const;
  // Defines the declaration function of `name` in L; nothing for a null
  // state or a name that is not a plain Lua name.
  static void BuildHookFunction(lua_State* L, const std::string& name, int parameterCount);
  // The registered name of a node class, or "SceneNode".
  std::string GetTypeName(base::TypeToken token) const override { return mNames.GetTypeName(token); }
  const VSceneTypeNames& TypeNames() const { return mNames; }

  // Makes a node of a registered type (running `table` on it when given) and
  // keeps it alive until the next tick; empty for an unknown type.
  NodePtr CreateNode(const std::string& name, const TablePtr& table);
  // Detaches the node from its parent and keeps it alive until the next tick.
  void SafeRemoveNode(const NodePtr& node);
  size_t KeptAliveCount() const { return mKeptAlive.size(); }
  // The engine services handed to every node this controller makes.
  void SetSceneContext(std::shared_ptr<VSceneContext> context) { mContext = std::move(context); }
  const std::shared_ptr<VSceneContext>& GetSceneContext() const { return mContext; }

  // Runs a scene file, or Lua text, with the node as the current parent;
  // MakeScene{ ... } inside it describes that node. False for an empty node
  // or a script that failed: its error is reported with its file and line
  // (ReportLuaError) and the failure handler is told the node.
  bool MakeSceneFromFile(const NodePtr& node, const TString& path);
  bool DoLuaString(const NodePtr& node, const TString& text);
  // Told each scene script run into a node: whether it ran to its end,
  // whether it described the node (called MakeScene), and when it did not
  // run to its end, its error (the scene manager, which lets a layer that
  // cannot open go); empty: nobody.
  using SceneScriptOutcome =
      std::function<void(const NodePtr& node, bool ran, bool madeScene, const TString& error)>;
  void SetSceneScriptHandler(SceneScriptOutcome handler) { mSceneScriptDone = std::move(handler); }
  // Reads the table as the node's description and runs its declarations
  // under it; no layout decoding, no style.
  void RunTable(const NodePtr& node, const TablePtr& table) override;
  // The place of the innermost declaration being made: where its
  // declaration function (Sprite{ ... }) or scene.CreateNode was called.
  TString DeclarationPlace() const override;
  // A declaration's place: its file as the language shows a chunk's name
  // (empty when not known) and its line.
  struct DeclarationPlaceOf {
    TString file;
    int line = 0;
  };
  // The node and `depth` levels of its subtree (negative: all) as scene text;
  // empty when a table of theirs is too long to write (SceneTextWriter).
  TString SaveNode(VSceneNode& node, int depth, bool pretty, int precision) const;

  // Decodes "x", "y", "w", "h" values offset by kMax (from the far edge,
  // mode 1) or kCenter (centred, mode 2) into the values and their mode keys.
  static void ApplyLayout(const VLuaTable& description);

  // Radio groups: "BeginRadioGroup" gives the innermost declaration frame (a
  // parent's or a Group's) a new group made by the factory (replacing the one
  // it had; nothing outside a declaration or without a factory),
  // "EndRadioGroup" and the end of the frame close it, and every node
  // declared in the frame while it is open is offered to it once complete.
  using GroupFactory = std::function<std::shared_ptr<IDeclarationGroup>()>;
  void SetRadioGroupFactory(GroupFactory factory) { mMakeRadioGroup = std::move(factory); }
  void BeginRadioGroup();
  void EndRadioGroup();
  std::shared_ptr<IDeclarationGroup> CurrentRadioGroup() const;

  // The declaration stacks: parent, style and group frames.
  void PushParent(const NodePtr& node);
  void PopParent();
  TablePtr GetStyle() const;
  void SetStyle(const TablePtr& style);
  void ClearStyle();
  void SetDefaultStyle(const TablePtr& style) { mDefaultStyle = style; }
  NodePtr CurrentParent() const { return mParents.empty() ? NodePtr() : mParents.front(); }

  // Empties the kept-alive set on the tick; never consumes an event.
  bool HandleMessage(const TPlatformEvent& event);
  bool OnMessage(const TPlatformEvent& event) override { return HandleMessage(event); }

  // Publishes the package and defines every declaration function and the
  // predefined declaration helpers in L.
  void Register(lua_State* L, const TString& name) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

  lua_State* GetMainState() const;

 private:
  struct HookEntry {
    Hook hook;
    int parameterCount = 1;
  };
  class DeclarationFrame;

  // The hook of every node type.
  int NodeCreator(const NodePtr& parent, const TablePtr& style, lua_State* L);
  // Names a declaration (its table at 1 of L) whose parent did not take
  // the node, at the declaration's place: the node is in no scene.
  void SayRefusedChild(lua_State* L, const VSceneNode& parent, const std::string& typeName) const;
  // Runs the declarations of a table on the Lua thread L (null: the
  // table's own state); with `fallBacks`, also those of its chain of
  // fall-back tables. Declarations nest by calls from C, of which each
  // thread may nest only a few hundred: where L has few left, they run on
  // a fresh thread of L's world, so that only the stack bounds how deep
  // they go.
  static void RunDeclarations(lua_State* L, const TablePtr& table, bool fallBacks);
  // Runs the functions of the table on top of L, as above, and pops it.
  static void RunTopDeclarations(lua_State* L);
  bool RunSceneScript(const NodePtr& node,
                      const std::function<bool(lua_State*, TString* error)>& run);
  // The style and radio-group frames that a parent and a Group{} open.
  void PushGroupFrames();
  void PopGroupFrames();

  // The Lua side (wrap_scene_controller.cpp).
  // What a declaration function keeps of its call and hands to the closure
  // it makes (upvalues of the functions BuildHookFunction defines, reached
  // by nothing else): the place of the call, and that place given to the
  // next DoDCHook.
  static int LuaDeclarationPlace(lua_State* L);
  static int LuaDeclareAt(lua_State* L);
  int LuaDoDCHook(lua_State* L);
  int LuaMakeScene(lua_State* L);
  int LuaGroup(lua_State* L);
  int LuaCreateNode(lua_State* L);
  int LuaSaveNodeToString(lua_State* L);

  IMainSceneManager& mManager;
  ILuaMappable* mManagerMethods;
  SceneScriptOutcome mSceneScriptDone;
  std::set<NodePtr> mKeptAlive;
  std::shared_ptr<VSceneContext> mContext;
  std::list<NodePtr> mParents;
  std::list<TablePtr> mStyles;
  TablePtr mDefaultStyle;
  std::map<std::string, VSceneNode::Factory> mTypes;
  VSceneTypeNames mNames;
  std::map<std::string, HookEntry> mHooks;
  GroupFactory mMakeRadioGroup;
  // The open radio group of each declaration frame, innermost first (empty
  // where none is open); kept beside the style frames.
  std::list<std::shared_ptr<IDeclarationGroup>> mRadioGroups;
  // The description tables being declared, innermost last: a description
  // that declares itself again is refused instead of recursing forever.
  std::vector<const void*> mDeclaring;
  // The places of the declarations being made, innermost last.
  std::vector<DeclarationPlaceOf> mDeclarationPlaces;
  // How many times MakeScene described a node: a scene script that leaves
  // it as it was described nothing.
  uint64_t mScenesMade = 0;
  // Whether SaveNodeToString said on standard error that a node's text
  // would be too long: later refusals go to the log alone.
  bool mSaidTextTooLong = false;
};
