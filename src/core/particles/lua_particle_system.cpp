/*
 * Runs particle systems described by Lua scripts. The constructor joins the services and sets up a
 * Lua state, either its own or one shared between systems; LoadScript then runs the script, and
 * Update calls the script's update function before animating the particles. Compiled steps gather
 * in one list and are moved to the init list, run once on each new record, or to the anim list,
 * run on each live record per update. Members must be allocated before SetNumParticles, which
 * fixes the width of the stored records.
 */
#include "core/particles/lua_particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/particles/asset_map/asset_map.h"
#include "core/particles/particle_functions.h"
#include "core/particles/particle_library_scripts.h"
#include "core/particles/particle_renderer_2d.h"
#include "core/particles/particle_services.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/script.h"
#include "core/platform/script/script_code.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "lua/lauxlib.h"
#include "lua/lualib.h"

namespace {

// The type names of the built-in functions registered with a Lua
// constructor, in order, after the eleven operators entered directly.
#define PARTICLE_CONSTRUCTED_TYPES(X) \
  X("fTimeScale", FTimeScale)         \
  X("fAge", FAge)                     \
  X("fPick", FPick)                   \
  X("fFade", FFade)                   \
  X("fOpenCycle", FOpenCycle)         \
  X("fClosedCycle", FClosedCycle)     \
  X("fAlpha", FAlpha)                 \
  X("fDebug", FDebug)                 \
  X("fDistance", FDistance)           \
  X("f2dRadius", F2dRadius)           \
  X("f2dRotation", F2dRotation)       \
  X("fVec", FVec)                     \
  X("fRange", FRange)                 \
  X("fExpire", FExpire)               \
  X("fLess", FLt)                     \
  X("fLessEqual", FLe)

#define PARTICLE_OPERATOR_TYPES(X) \
  X("assign", FAssign)             \
  X("lt", FLt)                     \
  X("le", FLe)                     \
  X("add", FAdd)                   \
  X("unm", FUnm)                   \
  X("mul", FMul)                   \
  X("div", FDiv)                   \
  X("sub", FSub)                   \
  X("index", FIndex)               \
  X("vindex", FVIndex)             \
  X("newindex", FNewIndex)

constexpr const char* kLibraryChunk = "particles.lua";
constexpr const char* kAttributeChunk = "TLuaParticleSystem ParticleRenderer init string";
// Where a script file is looked for after its own folder.
constexpr const char* kSearchPath = "?;assets/?;assets/fx/?";

// Calls the global function `name` with the number, through the script
// object, which logs a failure (a missing function included).
void CallGlobal(TScript& script, const char* name, double argument) {
  lua_State* L = script.GetState();
  TLuaStackGuard guard(L);
  // The script's own function (its "Update", kept under the system's
  // number in a shared state), which it may give through its globals'
  // metatable.
  LuaLookUpGlobal(L, name);
  lua_pushnumber(L, argument);
  script.RunFunction(1, 0);
}

// System 7 keeps its function as "Update7", so systems sharing a state do not overwrite each
// other's.
TString UpdateName(uint32_t id) { return TString::Format("Update%u", id); }

}  // namespace

TLuaParticleSystem::TLuaParticleSystem(std::shared_ptr<TParticleServices> services,
                                       std::unique_ptr<TParticleRenderer> renderer)
    : mServices(std::move(services)),
      mRenderer(std::move(renderer)),
      mStack(std::make_unique<TParticleStack>()) {
  // The renderer has to exist before InitScriptState, which asks it for its attribute script.
  if (!mRenderer) mRenderer = std::make_unique<T2dParticleRenderer>(*mServices);
  mSerial = mServices->Join(*this);
  // The mode is fixed for the system's life, so that a setting changed
  // later never makes it release a state it does not hold.
  mShared = mServices->Settings().IsEnabled(kSettingLpsOneScript);
  if (mShared) mId = mServices->Shared().nextId++;
  InitScriptState();
}

TLuaParticleSystem::~TLuaParticleSystem() {
  TParticleServices::SharedScript& shared = mServices->Shared();
  if (mShared && shared.script && mScript == shared.script.get()) {
    // The last user closes the shared state. Any earlier one only removes its own numbered update
    // function, since the other systems still run in that state.
    if (--shared.users == 0) {
      shared.script.reset();
    } else {
      lua_State* L = shared.script->GetState();
      TLuaStackGuard guard(L);
      const TString name = UpdateName(mId);
      lua_pushnil(L);
      LuaSetGlobal(L, name.CStr());
      // A threshold below the memory in use makes Lua collect at once, so the function just
      // dropped is freed now rather than at some later allocation.
      lua_setgcthreshold(L, 0);
      lua_setgcthreshold(L, 20);
    }
  }
  // This pointer only borrows the script, which belongs to mOwnScript or to the shared slot, so it
  // is cleared before the owner lets go.
  mScript = nullptr;
  mOwnScript.reset();
  // The lists go before the sources they may reach.
  mCompileList.clear();
  mAnimList.clear();
  mInitList.clear();
  mDataSources.clear();
  mServices->Leave(mSerial);
}

lua_State* TLuaParticleSystem::GetState() const { return mScript ? mScript->GetState() : nullptr; }

// Empties the compiled lists, sources and particles, then joins the shared state or makes a new
// one, and finally runs the set-up chunks. The types and globals are registered before any chunk
// runs.
void TLuaParticleSystem::InitScriptState() {
  mCompileList.clear();
  mAnimList.clear();
  mInitList.clear();
  mDataSources.clear();
  mMemberWidths.clear();
  mCollection.Clear();

  TParticleServices::SharedScript& shared = mServices->Shared();
  bool made = false;
  if (mShared && shared.script) {
    // Counted only when the system is not yet on this state: a repeated call would otherwise add a
    // second use, while the destructor takes off just one.
    if (mScript != shared.script.get()) ++shared.users;
    mScript = shared.script.get();
  } else {
    mOwnScript.reset();
    auto script = std::make_unique<TScript>(mServices->NewState());
    lua_State* L = script->GetState();
    {
      TLuaStackGuard guard(L);
      luaopen_math(L);
    }
    {
      // The table must exist before data sources are added, because AddDataSource sets it as the
      // metatable of each value it publishes.
      TLuaStackGuard guard(L);
      lua_newtable(L);
      LuaSetGlobal(L, "ParticleMemberMT");
    }
    made = true;
    if (mShared) {
      shared.script = std::move(script);
      shared.users = 1;
      mScript = shared.script.get();
    } else {
      mOwnScript = std::move(script);
      mScript = mOwnScript.get();
    }
  }
  RegisterBuiltInTypes();
  RegisterGlobals();
  lua_State* L = mScript->GetState();
  // A joined shared state already ran the library when it was made, so only a new state runs it.
  if (made) {
    // A precompiled chunk: loading it compiles nothing.
    const EmbeddedScript* library = ParticleLibraryChunks().Find("lua/particles.lua");
    if (library != nullptr) LuaRunEngineChunk(L, library->text, kLibraryChunk);
  }
  // The width restarts at 0 before the renderer's attribute script, so members allocated from here
  // on begin at the front of the record, where CreateParticles copies the renderer's default
  // values.
  mWidth = 0;
  const TString attributes = mRenderer->GetAttributeScript();
  LuaRunEngineChunk(L, {attributes.CStr(), attributes.Length()}, kAttributeChunk);
}

// The operators only enter the factory map that MakeFunction reads, while the other types go
// through RegisterFunctionType. A class may have two names: "lt" and "fLess" both create FLt.
void TLuaParticleSystem::RegisterBuiltInTypes() {
#define PARTICLE_ENTER_TYPE(name, Class) mTypeMap[name] = &Class::Create;
  PARTICLE_OPERATOR_TYPES(PARTICLE_ENTER_TYPE)
#undef PARTICLE_ENTER_TYPE
#define PARTICLE_REGISTER_TYPE(name, Class) RegisterFunctionType(name, &Class::Create);
  PARTICLE_CONSTRUCTED_TYPES(PARTICLE_REGISTER_TYPE)
#undef PARTICLE_REGISTER_TYPE
}

// Returns null for an unknown name, after passing a message to the script's _ALERT if that is a
// function. An error inside _ALERT is caught by lua_pcall and goes no further.
std::shared_ptr<TParticleFunction> TLuaParticleSystem::MakeFunction(const TString& name) {
  const auto it = mTypeMap.find(name);
  if (it != mTypeMap.end() && it->second != nullptr) return it->second();
  // The name reaches the alert as a value, never as Lua text.
  lua_State* L = GetState();
  if (L != nullptr) {
    TLuaStackGuard guard(L);
    LuaGetGlobal(L, "_ALERT");
    if (lua_type(L, -1) == LUA_TFUNCTION) {
      const TString text = "Type not found: " + name;
      lua_pushlstring(L, text.CStr(), text.Length());
      lua_pcall(L, 1, 0, 0);
    }
  }
  return nullptr;
}

// Text containing ".lua" anywhere is taken as a file name; anything else is run as Lua source.
// True means the script was found and handed to Lua, not that it ran without an error.
bool TLuaParticleSystem::LoadScript(const TString& nameOrText) {
  mSpawnCounter = 0.0f;
  if (nameOrText.Find(".lua") >= 0) {
    if (!FileExists(nameOrText)) return false;
    const int slash = nameOrText.FindChar('/', TString::kBackward);
    // For "fx/fire.lua" the folder is "fx/" and the search path becomes
    // "fx/?;assets/?;assets/fx/?". A name without a slash leaves the folder empty. SetTexture uses
    // the folder later.
    mDirectory = slash >= 0 ? nameOrText.Substr(0, static_cast<unsigned>(slash) + 1) : TString();
    TString reason;
    mScriptCode = TScriptCode::Load(nameOrText, mDirectory + kSearchPath, &reason);
    if (!mScriptCode) {
      ReportLuaError(reason.IsEmpty() ? TString("the particle script cannot be loaded") : reason,
                     nameOrText);
      return false;
    }
    RunScriptChunk(mScriptCode->GetChunk(), mScriptCode->GetSize());
  } else {
    RunScriptChunk(nameOrText.CStr(), nameOrText.Length());
  }
  // Cleared after the chunk has run, so a value set while loading does not remain.
  mDone = false;
  return true;
}

void TLuaParticleSystem::RunScriptChunk(const char* bytes, size_t length) {
  if (mScript == nullptr) return;
  mScript->DoLuaString(bytes, static_cast<int>(length));
  if (!mShared) return;
  // Every script loaded into the shared state replaces "Update": keep this
  // system's own under its number.
  lua_State* L = mScript->GetState();
  TLuaStackGuard guard(L);
  LuaLookUpGlobal(L, "Update");
  LuaSetGlobal(L, UpdateName(mId).CStr());
}

// The script gets seconds (16 ms arrives as 0.016), the particles get milliseconds. The script
// runs first, so particles it creates in this call are animated by the full step as well.
void TLuaParticleSystem::Update(uint32_t ms) {
  if (mScript != nullptr) {
    const double seconds = static_cast<double>(ms) / 1000.0;
    if (!mShared) {
      CallGlobal(*mScript, "Update", seconds);
    } else {
      // Other systems use the same globals in a shared state, so these two are bound again before
      // each call to make them act on this system.
      BindGlobal("CreateParticles");
      BindGlobal("Done");
      CallGlobal(*mScript, UpdateName(mId).CStr(), seconds);
    }
  }
  AnimateParticles(ms);
}

void TLuaParticleSystem::Draw(TRenderer& renderer, const TVec3& origin) {
  if (mCollection.GetCount() == 0) return;
  mRenderer->Draw(renderer, origin, mAlpha, mCollection);
}

void TLuaParticleSystem::SetAlpha(float alpha) {
  // The order of the tests also turns NaN into 0, as both comparisons are false for it.
  mAlpha = alpha > 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f);
}

// Sources are numbered downwards from -1, so a negative base tells a source from a record member,
// whose base is 0 or more. The second source gets -2 and sits at index 1. An empty source returns
// 0 and is not stored.
int32_t TLuaParticleSystem::AddDataSource(const TString& name,
                                          std::shared_ptr<TParticleFunction> source) {
  if (!source) return 0;
  mDataSources.push_back(source);
  const int32_t base = -static_cast<int32_t>(mDataSources.size());
  TParticleMember member;
  member.base = static_cast<int16_t>(std::max<int32_t>(base, INT16_MIN));
  member.size = source->Prepare(0, nullptr);
  source->name = name;
  lua_State* L = GetState();
  if (L != nullptr) {
    TLuaStackGuard guard(L);
    // The pointer value is the packed member word itself, not an address, so it must not be
    // dereferenced.
    lua_pushboxeduserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(member.Word())));
    LuaGetGlobal(L, "ParticleMemberMT");
    lua_setmetatable(L, -2);
    LuaSetGlobal(L, {name.CStr(), name.Length()});
  }
  return base;
}

void TLuaParticleSystem::SetNumParticles(int32_t count) {
  const uint32_t limit = mServices->ParticleLimit();
  // Raised to 0 before the unsigned comparison, where -1 would read as 4294967295 and end up as
  // the limit.
  if (count < 0) count = 0;
  if (static_cast<uint32_t>(count) > limit) {
    Log("SetNumParticles: %d particles asked for, at most %u are kept", count, limit);
    count = static_cast<int32_t>(limit);
  }
  // Storage takes the record width as it stands now; members allocated later do not fit into it.
  if (!mCollection.SetStorage(static_cast<uint32_t>(count), mWidth, nullptr)) {
    Log("SetNumParticles: no memory for %d particles of %u floats", count, mWidth);
  }
}

// Tries the name as given, then in the script's folder, so "spark" may be found as "fx/spark".
// HasAsset is asked before GetTexture because GetTexture logs a miss. If neither is found the
// renderer keeps the texture it had.
void TLuaParticleSystem::SetTexture(const TString& name) {
  TTextureContext* textures = mServices->Textures();
  if (textures == nullptr) return;
  TAssetMap map(*textures, nullptr);
  std::shared_ptr<TTexture> texture;
  map.AddAsset(name, nullptr, true);
  if (map.HasAsset(name)) texture = map.GetTexture(name);
  if (!texture && !mDirectory.IsEmpty()) {
    const TString local = mDirectory + name;
    map.AddAsset(local, nullptr, true);
    if (map.HasAsset(local)) texture = map.GetTexture(local);
  }
  if (texture) mRenderer->SetTexture(texture);
}

uint32_t TLuaParticleSystem::Allocate(uint32_t floats) {
  TParticleMember member;
  member.base = static_cast<int16_t>(mWidth);
  // The first test keeps a huge request from wrapping the sum in the second. At width 250 a member
  // of 4 floats fits and gets base 250; a further 2 would make 256 and is refused, leaving the
  // width at 254.
  if (floats > 255 || mWidth + floats > 255) {
    // Records are at most 255 floats wide: the member gets no room.
    Log("Allocate: a particle record holds at most 255 floats");
    member.size = 0;
    return member.Word();
  }
  member.size = static_cast<uint16_t>(floats);
  if (mCollection.GetRecordCount() > 0 && floats > 0) {
    Log("Allocate: called after SetNumParticles; the particle records do not hold the new member");
  }
  mWidth += floats;
  mMemberWidths.push_back(static_cast<uint8_t>(floats));
  return member.Word();
}

// Only shortens the list; a count at or beyond its length changes nothing.
void TLuaParticleSystem::TruncateCompiled(size_t count) {
  if (count < mCompileList.size()) mCompileList.resize(count);
}

// Steps are added behind those of earlier calls. The moved-from ones still occupy the compile
// list, so it is cleared for the next expression.
void TLuaParticleSystem::AccumulateInitStream() {
  for (TParticleInstruction& step : mCompileList) mInitList.push_back(std::move(step));
  mCompileList.clear();
}

void TLuaParticleSystem::AccumulateAnimStream() {
  for (TParticleInstruction& step : mCompileList) mAnimList.push_back(std::move(step));
  mCompileList.clear();
}

// Runs the list on one record and returns false when a step has cleared the alive flag.
// AnimateParticles then releases the record; CreateParticles ignores the result.
bool TLuaParticleSystem::RunList(const std::vector<TParticleInstruction>& list, float* record,
                                 uint32_t ms) {
  TParticleContext context;
  context.record = record;
  // The smaller width keeps steps inside the stored record: with 12 floats allocated but storage
  // made for 8, only 8 may be reached.
  context.recordFloats = std::min<uint32_t>(mWidth, mCollection.GetWidth());
  context.elapsedMs = ms;
  context.alive = 1;
  TParticleFrame frame;
  frame.sources = &mDataSources;
  frame.random = mServices->Random();
  frame.stack = mStack.get();
  RunParticleList(list, context, frame);
  return context.alive != 0;
}

// The flag stays set on the stack across runs, so a whole batch of particles gives one log line
// instead of one per particle.
void TLuaParticleSystem::ReportOverflow() {
  if (!mStack->overflowed) return;
  mStack->overflowed = false;
  Log("Particle value stack full: an expression needs more than %u entries or %u floats",
      kParticleStackEntries, kParticleStackFloats);
}

void TLuaParticleSystem::CreateParticles(float count) {
  if (mCollection.GetRecordCount() == 0) return;
  // A NaN would stay in the counter and stop all spawning until the next LoadScript.
  if (std::isnan(count)) return;
  mSpawnCounter += count;
  const uint32_t width = mCollection.GetWidth();
  const uint32_t defaults = std::min(mRenderer->GetDefaultValueCount(), width);
  // Fractions carry over between calls. From 0, a count of 2.5 makes 3 particles and leaves -0.5,
  // so a following 0.5 makes none.
  while (mSpawnCounter > 0.0f) {
    mSpawnCounter -= 1.0f;
    const uint32_t index = mCollection.TakeFree();
    // When the records run out, the rest of the counter is kept and tried again on the next call.
    if (index == TParticleCollection::kNone) break;
    float* record = mCollection.Record(index);
    // A record may have belonged to a released particle, so old values are wiped before the
    // defaults and the init steps write to it.
    std::fill(record, record + width, 0.0f);
    std::copy(mRenderer->GetDefaultValues(), mRenderer->GetDefaultValues() + defaults, record);
    RunList(mInitList, record, 0);
  }
  ReportOverflow();
}

void TLuaParticleSystem::AnimateParticles(uint32_t ms) {
  if (mCollection.GetCount() == 0) return;
  uint32_t index = mCollection.FirstLive();
  while (index != TParticleCollection::kNone) {
    // Read before the steps run, because releasing the record takes it out of the live list.
    const uint32_t next = mCollection.Next(index);
    if (!RunList(mAnimList, mCollection.Record(index), ms)) mCollection.Release(index);
    index = next;
  }
  ReportOverflow();
}
