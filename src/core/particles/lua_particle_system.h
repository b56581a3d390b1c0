#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/math/vec3.h"
#include "core/particles/particle_collection.h"
#include "core/particles/particle_function.h"
#include "core/particles/particle_renderer.h"
#include "core/platform/text/string.h"
#include "lua/lua.h"

class TParticleServices;
class TRenderer;
class TScript;
class TScriptCode;

// One particle effect: a pool of particle records, a Lua script that
// declares what a particle holds and how particles are made and move, the
// lists compiled from the script's statements that do that work per
// particle without Lua, and a renderer that draws the live particles.
//
// The script runs in a Lua state of the system's own or, with the setting
// "lpsonescript" on when the system is made, in the one state that every
// such system shares. The Lua functions the system gives its script are
// listed in wrap_lua_particle_system.cpp. Main thread only.
class TLuaParticleSystem {
 public:
  // Without a renderer the system draws with a T2dParticleRenderer. The
  // services must outlive the system; it keeps them alive through its
  // shared pointer.
  explicit TLuaParticleSystem(std::shared_ptr<TParticleServices> services,
                              std::unique_ptr<TParticleRenderer> renderer = nullptr);
  virtual ~TLuaParticleSystem();
  TLuaParticleSystem(const TLuaParticleSystem&) = delete;
  TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

  // Loads a script: a name holding ".lua" is a file looked for beside the
  // name's folder and in "assets/" and "assets/fx/"; any other text is Lua
  // source. False when the file is missing or cannot be compiled. Errors
  // while it runs are logged and do not change the answer.
  virtual bool LoadScript(const TString& nameOrText);
  // Runs the script's "Update" with the seconds, then animates the
  // particles by `ms`.
  virtual void Update(uint32_t ms);
  // Draws the live particles, moved by `origin`.
  void Draw(TRenderer& renderer, const TVec3& origin);
  // The alpha every particle colour is drawn with, clamped to 0..1.
  void SetAlpha(float alpha);
  float GetAlpha() const { return mAlpha; }

  // Makes the source readable in the script under `name` (a global member
  // word) and answers its member base (-1 for the first source). The system
  // holds the source for as long as it lives.
  int32_t AddDataSource(const TString& name, std::shared_ptr<TParticleFunction> source);
  // Registers a function type: compiled expressions may call it by name,
  // and the script gets a Lua function of that name that makes its node.
  void RegisterFunctionType(const TString& name, TParticleFactory factory);
  // A new function of the registered type; empty (with an alert in the
  // script's state) for a name that is not registered.
  std::shared_ptr<TParticleFunction> MakeFunction(const TString& name);

  // Runs a compiled chunk or Lua text in the script state; in the shared
  // state the script's "Update" then also becomes "Update<id>", this
  // system's own.
  void RunScriptChunk(const char* bytes, size_t length);

  // What the script's Lua functions do.
  void SetNumParticles(int32_t count);
  void SetTexture(const TString& name);
  void CreateParticles(float count);
  uint32_t Allocate(uint32_t floats);
  void AnimateParticles(uint32_t ms);
  void Append(TParticleInstruction instruction) { mCompileList.push_back(std::move(instruction)); }
  // The compile list's length, and cutting it back to an earlier length.
  size_t CompiledCount() const { return mCompileList.size(); }
  void TruncateCompiled(size_t count);
  void AccumulateInitStream();
  void AccumulateAnimStream();
  void SetDone() { mDone = true; }
  bool IsDone() const { return mDone; }

  uint32_t GetParticleCount() const { return mCollection.GetCount(); }
  const TParticleCollection& Collection() const { return mCollection; }
  TParticleRenderer& Renderer() { return *mRenderer; }
  TParticleServices& Services() { return *mServices; }
  TScript& Script() { return *mScript; }
  lua_State* GetState() const;
  uint32_t GetId() const { return mId; }
  uint32_t GetSerial() const { return mSerial; }
  bool UsesSharedState() const { return mShared; }
  uint32_t GetRecordWidth() const { return mWidth; }
  float GetSpawnCounter() const { return mSpawnCounter; }
  const std::vector<TParticleInstruction>& InitList() const { return mInitList; }
  const std::vector<TParticleInstruction>& AnimList() const { return mAnimList; }
  const std::vector<TParticleInstruction>& CompileList() const { return mCompileList; }
  const TParticleSources& DataSources() const { return mDataSources; }

 private:
  // Sets up the script state: a new one (or the shared one), the function
  // types, the bound globals, the library and the renderer's attributes.
  void InitScriptState();
  void RegisterBuiltInTypes();
  // Binds the system's Lua functions as globals (wrap_lua_particle_system.cpp).
  void RegisterGlobals();
  // Binds one of them again (the shared state's "CreateParticles", "Done").
  void BindGlobal(const char* name);
  // Runs `list` on one record; answers whether the particle lives on.
  bool RunList(const std::vector<TParticleInstruction>& list, float* record, uint32_t ms);
  // Logs, once per batch, that a list found the value stack full.
  void ReportOverflow();

  std::shared_ptr<TParticleServices> mServices;
  std::unique_ptr<TParticleRenderer> mRenderer;
  TParticleCollection mCollection;
  TScript* mScript = nullptr;
  std::unique_ptr<TScript> mOwnScript;
  bool mShared = false;
  uint32_t mId = 0;
  uint32_t mSerial = 0;
  std::shared_ptr<TScriptCode> mScriptCode;
  TString mDirectory;
  uint32_t mWidth = 0;
  std::vector<uint8_t> mMemberWidths;
  TParticleSources mDataSources;
  std::map<TString, TParticleFactory> mTypeMap;
  std::vector<TParticleInstruction> mInitList;
  std::vector<TParticleInstruction> mAnimList;
  std::vector<TParticleInstruction> mCompileList;
  float mAlpha = 1.0f;
  bool mDone = false;
  float mSpawnCounter = 0.0f;
  std::unique_ptr<TParticleStack> mStack;
};
