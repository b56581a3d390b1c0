#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/math/random.h"
#include "core/render/display/vertex_set.h"
#include "lua/lua.h"

class TLuaParticleSystem;
class TScript;
class TSettingsStore;
class TTextureContext;

// What every particle system of a game shares: the settings it reads, the
// texture context that textures are made on, the random generator, the one
// Lua state of "lpsonescript", the vertex and index buffers of the 2-D
// renderers, and the table through which Lua functions find the system
// they are bound to. Made once by start-up (or a test) and held by every
// system it serves; main thread only.
class TParticleServices {
 public:
  // Records a system may hold, whatever a script asks for.
  static constexpr uint32_t kDefaultParticleLimit = 100000;

  TParticleServices(TSettingsStore& settings, std::shared_ptr<TTextureContext> textures);
  ~TParticleServices();
  TParticleServices(const TParticleServices&) = delete;
  TParticleServices& operator=(const TParticleServices&) = delete;

  TSettingsStore& Settings() const { return mSettings; }
  TTextureContext* Textures() const { return mTextures.get(); }

  // The largest record count "SetNumParticles" accepts.
  uint32_t ParticleLimit() const { return mParticleLimit; }
  void SetParticleLimit(uint32_t limit) { mParticleLimit = limit; }
  // Makes the Lua states of new script objects; none (the default): the
  // script object opens its own.
  using StateFactory = std::function<lua_State*()>;
  void SetStateFactory(StateFactory factory) { mStateFactory = std::move(factory); }
  lua_State* NewState() const { return mStateFactory ? mStateFactory() : nullptr; }

  // The shared random generator: made with the first system (seeded from a
  // new GUID) and dropped with the last. Null while no system exists.
  TRandom* Random() const { return mRandom.get(); }

  // Systems join when made and leave when destroyed; the number a system
  // gets finds it again for as long as it lives.
  uint32_t Join(TLuaParticleSystem& system);
  void Leave(uint32_t serial);
  TLuaParticleSystem* FindSystem(uint32_t serial) const;
  size_t SystemCount() const { return mSystems.size(); }

  // The shared script of "lpsonescript", with its users and the next number
  // a system takes in it.
  struct SharedScript {
    std::unique_ptr<TScript> script;
    uint32_t users = 0;
    uint32_t nextId = 0;
  };
  SharedScript& Shared() { return mShared; }

  // The buffers the 2-D renderers share: vertices prefilled with what never
  // changes, and 16-bit indices of quads.
  struct QuadBuffers {
    std::vector<TColoredVertex> vertices;
    std::vector<uint16_t> indices;
    uint32_t cornersPerQuad = 0;
    uint32_t renderers = 0;
  };
  QuadBuffers& Buffers() { return mBuffers; }

 private:
  TSettingsStore& mSettings;
  std::shared_ptr<TTextureContext> mTextures;
  uint32_t mParticleLimit = kDefaultParticleLimit;
  StateFactory mStateFactory;
  std::unique_ptr<TRandom> mRandom;
  std::map<uint32_t, TLuaParticleSystem*> mSystems;
  uint32_t mNextSerial = 1;
  SharedScript mShared;
  QuadBuffers mBuffers;
};
