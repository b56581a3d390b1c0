/*
 * Gives each particle system a number by which it can be looked up, and keeps the random generator
 * alive just as long as some system is joined.
 */
#include "core/particles/particle_services.h"

#include <cstring>

#include "core/platform/log/computer_id.h"
#include "core/platform/script/script.h"

TParticleServices::TParticleServices(TSettingsStore& settings,
                                     std::shared_ptr<TTextureContext> textures)
    : mSettings(settings), mTextures(std::move(textures)) {}

TParticleServices::~TParticleServices() = default;

uint32_t TParticleServices::Join(TLuaParticleSystem& system) {
  if (!mRandom) {
    uint8_t guid[16];
    CreateGuid(guid);
    uint32_t words[4];
    std::memcpy(words, guid, sizeof(words));
    mRandom = std::make_unique<TRandom>();
    mRandom->SeedArray(words, 4);
  }
  // Leave does not hand numbers back, so a Lua closure that outlives its system finds null instead
  // of a newer system.
  const uint32_t serial = mNextSerial++;
  mSystems[serial] = &system;
  return serial;
}

void TParticleServices::Leave(uint32_t serial) {
  mSystems.erase(serial);
  if (mSystems.empty()) mRandom.reset();
}

TLuaParticleSystem* TParticleServices::FindSystem(uint32_t serial) const {
  const auto it = mSystems.find(serial);
  return it != mSystems.end() ? it->second : nullptr;
}
