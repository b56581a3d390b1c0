/*
 * Hosts particle systems in the scene tree and keeps their live inputs current. Systems and source
 * groups sit in two tables keyed by the same system name; a new system is handed the shared
 * sources of its group, so values written through the group later reach its expressions. A timed
 * update steps the systems and a draw event renders them. Each draw feeds position, scale and
 * alpha first; the update does so only until the first draw. Sources have to be stored before
 * their system is made, and vars set before its script runs, the order AddParticleSystem follows.
 */
#include "framework/particles/particle_node.h"

#include <algorithm>

#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_services.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/script.h"
#include "core/platform/script/script_code.h"
#include "core/render/renderer/renderer.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/framework_platform.h"
#include "framework/core/services/asset_manager.h"
#include "framework/particles/data_source_functions.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/node_updates.h"

namespace {

// The start, the IsUpdating query and the check in Update have to agree on this name.
constexpr const char* kUpdateName = "particles";
constexpr uint32_t kUpdateInterval = 20;

// The width of a description's "size": the number truncated, its low byte.
uint8_t WidthOf(double size) {
  // Written as a negation so that NaN, which fails both comparisons, also gives 0, the width
  // callers treat as no source. In range, 2.9 gives 2, 256 gives 0 and -1 gives 255.
  if (!(size > -2147483648.0 && size < 2147483648.0)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(size) & 0xFF);
}

}  // namespace

V2DParticleNode::V2DParticleNode() : mDataSources(nullptr), mSystems(nullptr) {}

V2DParticleNode::~V2DParticleNode() {
  // The update callback captures `this` and walks mSystems, so the updates go before the tables
  // are cleared.
  mUpdates.reset();
  RemoveParticleSystem(TString());
}

// The updates run on the clock they were started with: they follow the
// node's, so that none keeps the clock of a layer the node has left (the
// layer's clock dies with the layer).
void V2DParticleNode::OnUpdateClockSet(TClock* clock) {
  V2DNode::OnUpdateClockSet(clock);
  if (mUpdates) mUpdates->SetUpdateClock(clock);
}

VSceneNode* V2DParticleNode::Create() { return new V2DParticleNode(); }

// With `make` set the result is not null: a missing group is created and stored, even when no
// system of that name exists yet. Without it a miss returns null and leaves the table as it was.
std::shared_ptr<V2DParticleNode::SourceGroup> V2DParticleNode::Group(const TString& name,
                                                                     bool make) {
  std::shared_ptr<SourceGroup> group = mDataSources.Find(name);
  if (!group && make) {
    group = std::make_shared<SourceGroup>(nullptr);
    mDataSources.Store(name, group);
  }
  return group;
}

void V2DParticleNode::StoreSource(const TString& system, const TString& source,
                                  std::shared_ptr<VDataSource> value) {
  Group(system, true)->Store(source, std::move(value));
}

V2DParticleNode::SystemPtr V2DParticleNode::CreateParticleSystem(const TString& name,
                                                                 const TString& file) {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  // Returns before either table is touched, so a system already held under this name stays.
  if (!context || !context->particles) {
    Log("ParticleNode2D: no particle services; the system '%s' is not made", name.CStr());
    return nullptr;
  }
  auto system = std::make_shared<TLuaParticleSystem>(context->particles);
  RegisterDataSourceTypes(*system);
  // Stored before the feed below, because FeedSources reaches only the systems in this table.
  mSystems.Store(name, system);
  // These come after the sources of a description, so a described "dLocus" or "dScale" is replaced
  // by a fresh one of width 2.
  StoreSource(name, "dLocus", std::make_shared<VDataSource>(2));
  StoreSource(name, "dScale", std::make_shared<VDataSource>(2));
  // The group is handed over once, here: a source put into it afterwards does not reach this
  // system.
  for (const auto& [hash, entry] : Group(name, true)->Entries()) {
    (void)hash;
    if (entry.value) system->AddDataSource(entry.name, entry.value);
  }
  // The emitter point is the node's place from the start: a burst made on
  // the system's first update, before the node has been drawn, comes from
  // where the node is, not from the scene's corner.
  FeedSourcesFromTree();
  // A script that cannot be loaded is only reported; the system stays in the table and is
  // returned.
  if (!file.IsEmpty()) RunScriptFile(*system, file);
  StartUpdates();
  return system;
}

// Takes the compiled script through the scene's asset manager when there is one, else loads the
// file directly, and runs the chunk in the system's state. The chunk is not run when loading
// fails.
void V2DParticleNode::RunScriptFile(TLuaParticleSystem& system, const TString& file) {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  std::shared_ptr<TScriptCode> code;
  if (context && context->assets) {
    code = TScriptCode::FromAsset(context->assets->LoadScript(file, TString()));
  } else {
    code = TScriptCode::Load(file, TString());
  }
  if (!code) {
    // The asset manager keeps no reason: compiling once more gives the
    // compiler's, with the script's line.
    TString reason;
    TScriptCode::Load(file, TString(), &reason);
    ReportLuaError(reason.IsEmpty() ? TString("the particle script cannot be loaded") : reason,
                   file);
    return;
  }
  system.RunScriptChunk(code->GetChunk(), code->GetSize());
}

// Called for each system made. The updates object is built on first need; without a context or
// platform the system exists but no timer steps it. Update returns false once the table is empty,
// so every new system asks for a start again.
void V2DParticleNode::StartUpdates() {
  if (!mUpdates) {
    const std::shared_ptr<VSceneContext> context = GetSceneContext();
    if (!context || !context->platform) return;
    mUpdates = std::make_unique<VNodeUpdates>(
        context->platform->GetTaskList(),
        [this](const TString& n, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) {
          return Update(n, now, sinceLast, sinceStart);
        });
  }
  mUpdates->StartUpdate(kUpdateName, kUpdateInterval, false, GetUpdateClock());
}

bool V2DParticleNode::IsUpdating() const { return mUpdates && mUpdates->IsUpdating(kUpdateName); }

// Works on the raw Lua stack: fills the source group, makes the system without a script, copies
// "vars" into its state and runs the file last.
void V2DParticleNode::AddParticleSystem(const VLuaTable& description) {
  const TString name = description.GetString("name", TString());
  const TString file = description.GetString("file", TString());
  if (name.IsEmpty() || file.IsEmpty()) return;
  lua_State* L = description.GetState();
  if (L == nullptr) return;
  TLuaStackGuard guard(L);
  if (!description.Push()) return;
  // An absolute index stays right while more values are pushed above the table.
  const int table = lua_gettop(L);
  // The system's own data sources.
  lua_pushstring(L, "datasources");
  lua_gettable(L, table);
  if (lua_istable(L, -1)) {
    const int sources = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, sources) != 0) {
      if (lua_istable(L, -1)) {
        const int entry = lua_gettop(L);
        lua_pushstring(L, "name");
        lua_gettable(L, entry);
        // lua_isstring accepts numbers too, so a name of 5 becomes "5". The conversion changes the
        // stack copy, not the table.
        const TString sourceName = lua_isstring(L, -1) ? TString(lua_tostring(L, -1)) : TString();
        lua_pushstring(L, "size");
        lua_gettable(L, entry);
        // A missing size reads as 0, and the entry is then skipped.
        const uint8_t width = WidthOf(lua_tonumber(L, -1));
        lua_pushstring(L, "data");
        lua_gettable(L, entry);
        if (!sourceName.IsEmpty() && width != 0) {
          auto source = std::make_shared<VDataSource>(width);
          if (lua_istable(L, -1)) {
            for (uint32_t i = 0; i < width; ++i) {
              lua_rawgeti(L, -1, static_cast<int>(i) + 1);
              // Only real numbers count here, not numeric strings: width 3 with data {1, "2"}
              // stores 1, 0, 0.
              source->SetValue(i, lua_type(L, -1) == LUA_TNUMBER
                                      ? static_cast<float>(lua_tonumber(L, -1))
                                      : 0.0f);
              lua_pop(L, 1);
            }
          }
          StoreSource(name, sourceName, std::move(source));
        }
        // Drops name, size and data but keeps the entry, so the pop below leaves the key that
        // lua_next needs.
        lua_settop(L, entry);
      }
      lua_pop(L, 1);
    }
  }
  lua_settop(L, table);
  // The empty file name holds the script back until the vars are set; the sources are already in
  // the group for the hand-over.
  const SystemPtr system = CreateParticleSystem(name, TString());
  if (!system) return;
  // The script's values, as globals of its state before it runs.
  lua_pushstring(L, "vars");
  lua_gettable(L, table);
  if (lua_istable(L, -1)) {
    const int vars = lua_gettop(L);
    lua_State* target = system->GetState();
    const LuaCopyPurpose purpose(TString::Format(
        "the vars of particle system \"%s\" of node \"%s\"", name.CStr(), GetName().c_str()));
    lua_pushnil(L);
    while (lua_next(L, vars) != 0) {
      // The exact type is tested because lua_tostring would turn a number key into a string in
      // place and upset lua_next. Number keys are skipped.
      if (lua_type(L, -2) == LUA_TSTRING) {
        const TString key = TString::FromBytes(lua_tostring(L, -2), lua_strlen(L, -2));
        // The copy works on a duplicate. One pop follows, so the loop relies on the duplicate
        // being consumed whether or not the copy succeeds.
        lua_pushvalue(L, -1);
        if (LuaCopyTopValue(L, target)) LuaSetGlobal(target, {key.CStr(), key.Length()});
      }
      lua_pop(L, 1);
    }
  }
  RunScriptFile(*system, file);
}

V2DParticleNode::SystemPtr V2DParticleNode::FindParticleSystem(const TString& name) const {
  return mSystems.Find(name);
}

// The group goes with the system, so one made later under the same name does not inherit its old
// sources.
void V2DParticleNode::RemoveParticleSystem(const TString& name) {
  if (name.IsEmpty()) {
    mSystems.Clear();
    mDataSources.Clear();
    return;
  }
  mSystems.Remove(name);
  mDataSources.Remove(name);
}

void V2DParticleNode::AddDataSource(const TString& system, const TString& source, uint8_t width,
                                    const float* values) {
  if (width == 0 || system.IsEmpty() || source.IsEmpty()) return;
  auto made = std::make_shared<VDataSource>(width);
  if (values != nullptr) {
    // `values` has to hold at least `width` floats; no count is passed to check it.
    for (uint32_t i = 0; i < width; ++i) made->SetValue(i, values[i]);
  }
  StoreSource(system, source, std::move(made));
}

std::shared_ptr<VDataSource> V2DParticleNode::FindDataSource(const TString& system,
                                                             const TString& source) const {
  const std::shared_ptr<SourceGroup> group = mDataSources.Find(system);
  return group ? group->Find(source) : nullptr;
}

void V2DParticleNode::SetDataSourceValues(const TString& system, const TString& source,
                                          const float* values, int count) {
  const std::shared_ptr<VDataSource> found = FindDataSource(system, source);
  if (!found || values == nullptr) return;
  // The smaller of count and width bounds the writes: with width 2, three values lose the last,
  // and a single value leaves the second float unchanged.
  for (int i = 0; i < count && i < found->GetWidth(); ++i)
    found->SetValue(static_cast<uint32_t>(i), values[i]);
}

bool V2DParticleNode::Update(const TString& name, uint32_t now, uint32_t sinceLast,
                             uint32_t sinceStart) {
  (void)now;
  (void)sinceStart;
  if (!(name == kUpdateName)) return false;
  // A hidden node skips the stepping but still returns true while it has systems, so stepping can
  // resume when it is shown.
  if (IsVisible()) {
    // Until the node is first drawn, its place in the tree gives the
    // emitter point (the node may have moved since its systems were added).
    if (!mDrawn) FeedSourcesFromTree();
    // A snapshot: a script may change the node's systems meanwhile.
    std::vector<SystemPtr> systems;
    for (const auto& [hash, entry] : mSystems.Entries()) {
      (void)hash;
      if (entry.value) systems.push_back(entry.value);
    }
    // A system removed by an earlier script in this pass is kept alive by the vector and still
    // stepped.
    for (const SystemPtr& system : systems) system->Update(sinceLast);
  }
  // Read after the stepping, since scripts may have added or removed systems.
  return !mSystems.Entries().empty();
}

void V2DParticleNode::OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) {
  if (!event.Is(SceneEventType::kDraw)) return;
  Draw(parentState, event.renderer != nullptr ? event.renderer->EngineRenderer() : nullptr);
}

void V2DParticleNode::FeedSourcesFromTree() {
  VDrawSpec parent;
  GetParentTransform(parent);
  FeedSources(DrawSpec().Combine(parent));
}

void V2DParticleNode::FeedSources(const VDrawSpec& state) {
  const TVec3 display = TMatrix4::TransformPoint(TVec3{0.0f, 0.0f, 0.0f}, state.transform);
  // The node's place is applied once, here or as the origin in Draw. For a node at (100, 50),
  // absolute gives a locus of (100, 50) and origin 0; otherwise the locus is 0 and the origin
  // (100, 50).
  const TVec3 position = mAbsolute ? display : TVec3{0.0f, 0.0f, 0.0f};
  // The smaller axis scale wins: an unrotated node scaled by 2 and 0.5 feeds 0.5.
  const float scale = std::min(state.transform.m[0][0], state.transform.m[1][1]);
  for (const auto& [hash, entry] : mSystems.Entries()) {
    (void)hash;
    if (!entry.value) continue;
    // This may add a group, which is harmless to the loop because it walks the other table.
    const std::shared_ptr<SourceGroup> group = Group(entry.name, true);
    if (const std::shared_ptr<VDataSource> locus = group->Find("dLocus")) {
      locus->SetValue(0, position.x);
      locus->SetValue(1, position.y);
    }
    if (const std::shared_ptr<VDataSource> dscale = group->Find("dScale"))
      dscale->SetValue(0, scale);
    entry.value->SetAlpha(state.tint.a);
  }
}

void V2DParticleNode::Draw(const VDrawSpec& state, TRenderer* renderer) {
  // Leaves mDrawn false, so a system added later is still fed from the tree until a draw finds it.
  if (mSystems.Entries().empty()) return;
  mDrawn = true;
  FeedSources(state);
  if (renderer == nullptr) return;
  const TVec3 origin = mAbsolute ? TVec3{0.0f, 0.0f, 0.0f}
                                 : TMatrix4::TransformPoint(TVec3{0.0f, 0.0f, 0.0f}, state.transform);
  std::vector<SystemPtr> systems;
  for (const auto& [hash, entry] : mSystems.Entries()) {
    (void)hash;
    if (entry.value) systems.push_back(entry.value);
  }
  TMatrix4 identity;
  identity.SetIdentity();
  for (const SystemPtr& system : systems) {
    // Placement comes from the locus or the origin, not the world transform, which is reset for
    // each system so that none inherits what the previous one set.
    renderer->SetWorldTransform(identity);
    system->Draw(*renderer, origin);
  }
}

void V2DParticleNode::OnAddedToScene(const VLuaTable& table) {
  V2DNode::OnAddedToScene(table);
  // Read before the system is added, because making a system feeds "dLocus" at once and that
  // depends on this flag.
  mAbsolute = table.GetBool("absolute", mAbsolute);
  if (table.HasField("system")) {
    if (const std::shared_ptr<VLuaTable> system = table.GetTable("system", false))
      AddParticleSystem(*system);
  }
}

void V2DParticleNode::WriteDescription(VSceneDescription& out) const {
  V2DNode::WriteDescription(out);
  // Only the non-default value is written; a new node reading a description without the key stays
  // absolute.
  if (!mAbsolute) out.SetBool("absolute", false);
}

// Runs before the system's script, so the names are known when the script uses them.
void V2DParticleNode::RegisterDataSourceTypes(TLuaParticleSystem& system) {
#define PARTICLE_NODE_REGISTER_TYPE(name, Class) system.RegisterFunctionType(name, &Class::Create);
  PARTICLE_DATA_SOURCE_TYPES(PARTICLE_NODE_REGISTER_TYPE)
#undef PARTICLE_NODE_REGISTER_TYPE
}
