#include "framework/scene/controller/scene_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_table_text.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"
#include "framework/scene/controller/scene_saver.h"
#include "framework/scene/description/scene_text_writer.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/nodes/scene_walk_stack.h"
#include "lua/lauxlib.h"

namespace {

// Layout offsets that scripts add to a position or size (the Lua globals
// kMax and kCenter), and how far a value may lie from one to count as it.
constexpr float kFromFarEdgeOffset = 160000.0f;
constexpr float kCentredOffset = 80000.0f;
constexpr float kLayoutTolerance = kCentredOffset * 0.5f - 100.0f;

// Fall-back chains of styles are followed at most this far (they may loop).
constexpr int kMaxStyleChain = 32;

// See DeclarationLevelBytes: measured 3,648 bytes a level sanitized
// (address and undefined-behaviour checks at -O1) and 1,296 optimized (-O3).
constexpr size_t kDeclarationLevelBytes = scene_walk::ForThisBuild(6144, 4096, 2176);

// Whether `node` is `root` or lies below it.
bool IsWithin(const VSceneNode::NodePtr& node, const VSceneNode::NodePtr& root) {
  for (VSceneNode::NodePtr at = node; at; at = at->GetParent()) {
    if (at == root) return true;
  }
  return false;
}

}  // namespace

namespace {

// For the script reference.
constexpr VLuaDoc kPlainNodeDocs[] = {
    {VSceneTypeNames::kPlainNode, "(description: table) -> declaration: function",
     "Declares a plain node that only holds its children (placed by its parent)."},
};

}  // namespace

VSceneController::VSceneController(IMainSceneManager& manager, ILuaMappable* managerMethods)
    : ILuaPackage(VScript::StateOf(manager.GetScript()), "scene"),
      mManager(manager),
      mManagerMethods(managerMethods) {
  RegisterNodeType(VSceneTypeNames::kPlainNode, &VSceneNode::Create);
  DocumentGlobals(nullptr, "", kPlainNodeDocs);
  Register(GetMainState(), TString());
}

VSceneController::~VSceneController() {
  mParents.clear();
  mStyles.clear();
  mRadioGroups.clear();
  mKeptAlive.clear();
}

lua_State* VSceneController::GetMainState() const {
  std::shared_ptr<VScript> script = mManager.GetScript();
  return script ? script->GetState() : nullptr;
}

// Registration.

std::vector<std::string> VSceneController::NodeTypeNames() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : mTypes) names.push_back(name);
  return names;
}

void VSceneController::RegisterNodeType(const std::string& name, VSceneNode::Factory factory) {
  mTypes[name] = factory;
  mNames.Register(base::TypeToken::Of(factory), name);
  RegisterDCHook(
      name,
      [this](const NodePtr& parent, const TablePtr& style, lua_State* L) {
        return NodeCreator(parent, style, L);
      },
      1);
}

void VSceneController::RegisterDCHook(const std::string& name, Hook hook, int parameterCount) {
  mHooks[name] = HookEntry{std::move(hook), parameterCount};
  BuildHookFunction(GetMainState(), name, parameterCount);
}

void VSceneController::BuildHookFunction(lua_State* L, const std::string& name,
                                         int parameterCount) {
  // The name becomes a global function name in Lua source: only plain names
  // are accepted, so a name can never carry code of its own.
  if (L == nullptr || !IsLuaName(name)) return;
  std::string parameters;
  for (int i = 0; i < parameterCount; ++i) {
    if (i > 0) parameters += ',';
    parameters += 'p';
    parameters += std::to_string(i);
  }
  std::string arguments = parameters;
  if (!arguments.empty()) arguments += ',';
  arguments += LuaQuoteString(name);
  // The closure carries the place of the call, which is gone from the
  // stack by the time the closure runs: the chunk answers a maker that
  // takes the two functions that keep it, and the maker the declaration
  // function.
  const TString text = TString::Format(
      "return function( place, at ) return function( %s ) local file, line = place() return "
      "function() at( file, line ); scene.DoDCHook( %s ); end end end",
      parameters.c_str(), arguments.c_str());
  const int top = lua_gettop(L);
  const std::string chunkName = "=" + name + " declaration";
  if (LuaLoadEngineChunk(L, {text.CStr(), text.Length()}, chunkName.c_str()) == 0 &&
      LuaPCall(L, 0, 1, true) == 0) {
    lua_pushcfunction(L, LuaDeclarationPlace);
    lua_pushcfunction(L, LuaDeclareAt);
    if (LuaPCall(L, 2, 1, true) == 0) LuaSetGlobal(L, name);
  }
  lua_settop(L, top);
}

// The declaration stacks.

void VSceneController::PushParent(const NodePtr& node) {
  mParents.push_front(node);
  PushGroupFrames();
}

void VSceneController::PopParent() {
  if (!mParents.empty()) mParents.pop_front();
  PopGroupFrames();
}

void VSceneController::PushGroupFrames() {
  mStyles.push_front(nullptr);
  mRadioGroups.push_front(nullptr);
}

void VSceneController::PopGroupFrames() {
  if (!mStyles.empty()) mStyles.pop_front();
  if (!mRadioGroups.empty()) mRadioGroups.pop_front();
}

void VSceneController::BeginRadioGroup() {
  if (mRadioGroups.empty() || !mMakeRadioGroup) return;
  mRadioGroups.front() = mMakeRadioGroup();
}

void VSceneController::EndRadioGroup() {
  if (!mRadioGroups.empty()) mRadioGroups.front() = nullptr;
}

std::shared_ptr<IDeclarationGroup> VSceneController::CurrentRadioGroup() const {
  return mRadioGroups.empty() ? nullptr : mRadioGroups.front();
}

VSceneController::TablePtr VSceneController::GetStyle() const {
  return mStyles.empty() ? mDefaultStyle : mStyles.front();
}

namespace {

bool SameTable(const std::shared_ptr<VLuaTable>& a, const std::shared_ptr<VLuaTable>& b) {
  if (!a || !b || !a->IsTable() || !b->IsTable()) return false;
  lua_State* L = a->GetState();
  if (!a->Push(L)) return false;
  if (!b->Push(L)) {
    lua_pop(L, 1);
    return false;
  }
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

}  // namespace

void VSceneController::SetStyle(const TablePtr& style) {
  if (mStyles.empty()) return;
  // A style that is the default style would fall back to itself.
  if (style && !SameTable(style, mDefaultStyle)) style->SetParent(mDefaultStyle);
  mStyles.front() = style;
}

void VSceneController::ClearStyle() {
  if (!mStyles.empty()) mStyles.front() = nullptr;
}

// Running declarations.

class VSceneController::DeclarationFrame {
 public:
  DeclarationFrame(VSceneController& owner, const NodePtr& node) : mOwner(owner) {
    mOwner.PushParent(node);
  }
  ~DeclarationFrame() { mOwner.PopParent(); }
  DeclarationFrame(const DeclarationFrame&) = delete;
  DeclarationFrame& operator=(const DeclarationFrame&) = delete;

 private:
  VSceneController& mOwner;
};

namespace {

// Nested calls from C a level of declarations may make besides the one that
// runs its declarations (the node's description may call scripts): below
// this many left, the next level runs on a fresh thread.
constexpr int kDeclarationCallMargin = 16;

// The body of a fresh thread that runs the declarations of the table given.
int RunTableFunctionsOfArgument(lua_State* T) {
  LuaRunTableFunctions(T);
  return 0;
}

}  // namespace

void VSceneController::RunTopDeclarations(lua_State* L) {
  if (lua_ccallroom(L) > kDeclarationCallMargin) {
    LuaRunTableFunctions(L);
    lua_pop(L, 1);
    return;
  }
  lua_State* T = lua_newthread(L);  // held on L's stack while it runs
  lua_pushcfunction(T, &RunTableFunctionsOfArgument);
  lua_pushvalue(L, -2);
  lua_xmove(L, T, 1);
  if (lua_resume(T, 1) != 0) {
    // The body itself failed (the declarations' own errors stay in them):
    // the error goes on in L.
    lua_xmove(T, L, 1);
    lua_remove(L, -2);
    lua_remove(L, -2);
    lua_error(L);
  }
  lua_pop(L, 2);
}

void VSceneController::RunDeclarations(lua_State* L, const TablePtr& table, bool fallBacks) {
  int links = 0;
  for (const VLuaTable* t = table.get(); t != nullptr && links < kMaxStyleChain; ++links) {
    lua_State* S = L != nullptr ? L : t->GetState();
    if (S != nullptr && t->IsTable() && t->Push(S)) RunTopDeclarations(S);
    if (!fallBacks) break;
    t = t->GetParent().get();
  }
}

size_t VSceneController::DeclarationLevelBytes() { return kDeclarationLevelBytes; }

void VSceneController::ApplyLayout(const VLuaTable& description) {
  static constexpr struct {
    const char* key;
    const char* modeKey;
  } kKeys[] = {{"x", "xmode"}, {"y", "ymode"}, {"w", "wmode"}, {"h", "hmode"}};
  for (const auto& k : kKeys) {
    const float v = description.GetFloat(k.key, std::numeric_limits<float>::lowest());
    int mode = 0;
    float value = v;
    if (std::fabs(v - kFromFarEdgeOffset) < kLayoutTolerance) {
      mode = 1;
      value = v - kFromFarEdgeOffset;
    } else if (std::fabs(v - kCentredOffset) < kLayoutTolerance) {
      mode = 2;
      value = v - kCentredOffset;
    }
    if (mode == 0) continue;
    description.SetNumber(k.modeKey, mode);
    description.SetNumber(k.key, value);
  }
}

int VSceneController::NodeCreator(const NodePtr& parent, const TablePtr& style, lua_State* L) {
  if (!lua_istable(L, 1))
    lua_binding::ArgError(L, 1, "Invalid Parameters to Node Creator. Expected 'table.");
  const std::string typeName = LuaToText(L, -1).CStr();
  if (scene_walk::StackBeyondReserve() < kDeclarationLevelBytes) {
    // The interpreter's own refusal would be discarded unsaid by the
    // declaration runner of the enclosing node: this one is named here.
    const std::string message = typeName + ": the node is not declared: declarations would nest " +
                                std::to_string(mParents.size()) +
                                " levels deep, deeper than the stack holds";
    ReportLuaError(message.c_str());
    luaL_error(L, "%s", message.c_str());
  }
  const void* identity = lua_topointer(L, 1);
  if (std::find(mDeclaring.begin(), mDeclaring.end(), identity) != mDeclaring.end())
    luaL_error(L, "Scene declaration of type '%s' contains itself", typeName.c_str());
  NodePtr node = CreateNode(typeName, nullptr);
  if (!node) luaL_error(L, "Failed to make node of type '%s'", typeName.c_str());

  lua_pushvalue(L, 1);
  const TablePtr description = VLuaTable::FromStack(L);
  description->SetParent(style);
  if (parent) {
    const uint64_t refused = VSceneNode::DepthRefusals();
    parent->AddChild(node);
    if (VSceneNode::DepthRefusals() != refused) {
      // The errors of declarations go nowhere where they run: this one is
      // named here, and ends the declaration of the node and its children.
      ReportLuaError(VSceneNode::TooDeepMessage(typeName.c_str()).c_str());
      VSceneNode::RaiseTooDeep(L, typeName.c_str());
    }
    if (node->GetParent() != parent) SayRefusedChild(L, *parent, typeName);
  }
  ApplyLayout(*description);
  node->ReadDescription(*description);
  mDeclaring.push_back(identity);
  {
    DeclarationFrame frame(*this, node);
    RunDeclarations(L, description, false);
    if (style) {
      // The style's own declarations: every node declared under it receives
      // them after its own children, without the style.
      ClearStyle();
      RunDeclarations(L, style, true);
    }
  }
  mDeclaring.pop_back();
  node->OnAddedToScene(*description);
  if (const std::shared_ptr<IDeclarationGroup> group = CurrentRadioGroup())
    group->OnNodeDeclared(node);
  return 0;
}

void VSceneController::SayRefusedChild(lua_State* L, const VSceneNode& parent,
                                       const std::string& typeName) const {
  lua_pushstring(L, "name");
  lua_rawget(L, 1);
  const TString name = LuaToText(L, -1);
  lua_pop(L, 1);
  const TString node = name.IsEmpty()
                           ? TString::Format("a %s", typeName.c_str())
                           : TString::Format("the %s '%s'", typeName.c_str(), name.CStr());
  // A layer takes scene windows alone: the usual slip is a sprite declared
  // straight into one (MakeScene{ Sprite{...} }, a layer's Init).
  const TString why =
      parent.IsKindOf(VSceneModal::TypeId())
          ? TString("a layer takes only scene windows (Window2D{...}) as its children: declare it "
                    "inside one")
          : TString::Format("'%s' (%s) does not take it as a child", parent.GetName().c_str(),
                            parent.GetClassName());
  const TString place = DeclarationPlace();
  ReportLuaError((place.IsEmpty() ? LuaTextAtScriptPlace(L, TString()) : place) + node +
                 " is not declared: " + why);
}

// Nodes made and removed from Lua.

VSceneController::NodePtr VSceneController::CreateNode(const std::string& name,
                                                       const TablePtr& table) {
  const auto it = mTypes.find(name);
  if (it == mTypes.end()) return {};
  NodePtr node = VSceneNode::CreateFromFactory(it->second);
  if (!node) return {};
  if (mContext) node->SetSceneContext(mContext);
  if (table && table->IsTable()) RunTable(node, table);
  mKeptAlive.insert(node);
  return node;
}

void VSceneController::SafeRemoveNode(const NodePtr& node) {
  if (!node) return;
  if (NodePtr parent = node->GetParent()) parent->RemoveChild(node);
  mKeptAlive.insert(node);
}

void VSceneController::RunTable(const NodePtr& node, const TablePtr& table) {
  if (!node || !table) return;
  node->ReadDescription(*table);
  {
    DeclarationFrame frame(*this, node);
    RunDeclarations(nullptr, table, true);
  }
  node->OnAddedToScene(*table);
}

bool VSceneController::HandleMessage(const TPlatformEvent& event) {
  if (event.type == PlatformEventType::kTick) {
    // Moved out first: releasing a node may run code that keeps another.
    std::set<NodePtr> released;
    released.swap(mKeptAlive);
  }
  return false;
}

// Scene files.

bool VSceneController::RunSceneScript(const NodePtr& node,
                                      const std::function<bool(lua_State*, TString* error)>& run) {
  lua_State* L = GetMainState();
  if (!node || L == nullptr) return false;
  PushBoundClosure(L, "MakeScene", GetLuaId(), [this](lua_State* S) { return LuaMakeScene(S); });
  LuaSetGlobal(L, "MakeScene");
  bool ok = false;
  TString error;
  const uint64_t madeBefore = mScenesMade;
  {
    DeclarationFrame frame(*this, node);
    ok = run(L, &error);
  }
  lua_pushnil(L);
  LuaSetGlobal(L, "MakeScene");
  if (!ok) {
    // What the failed script declared into the node is held by the node
    // while it lives and goes with it (a layer that cannot open goes at
    // once): it needs no keeping until the next tick, and a script that
    // opens failing scenes in a loop keeps nothing.
    std::erase_if(mKeptAlive, [&node](const NodePtr& kept) { return IsWithin(kept, node); });
    // The error carries the scene file's name and line.
    if (!error.IsEmpty()) ReportLuaError(error);
  }
  if (mSceneScriptDone) mSceneScriptDone(node, ok, mScenesMade != madeBefore, error);
  return ok;
}

bool VSceneController::MakeSceneFromFile(const NodePtr& node, const TString& path) {
  return RunSceneScript(
      node, [&path](lua_State* L, TString* error) { return LuaRunScriptFile(L, path, error); });
}

bool VSceneController::DoLuaString(const NodePtr& node, const TString& text) {
  return RunSceneScript(
      node, [&text](lua_State* L, TString* error) { return LuaRunString(L, text, error); });
}

// Saving.

TString VSceneController::SaveNode(VSceneNode& node, int depth, bool pretty, int precision) const {
  const VSceneSaver saver(mNames, GetMainState());
  const std::string text = saver.SaveNode(node, depth, SceneTextWriter::Options{pretty, precision});
  return TString(text.c_str(), static_cast<int>(text.size()));
}
