#include "core/sound/sound.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/sound/sound_manager.h"

// The package's methods read their arguments from the first on without
// checking them; the three play methods answer one nil (scripts never hold
// a sound).
void VSoundManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  using lua_binding::ReadText;
  const auto flag = [](lua_State* L, int index) { return lua_toboolean(L, index) != 0; };
  methods.Bind("IsSoundPlaying", this, &VSoundManager::IsSoundPlaying);
  methods.Bind("PurgeSounds", this, &VSoundManager::PurgeSounds);
  methods.Bind("PurgeVOQueue", this, &VSoundManager::PurgeVOQueue);
  methods.Bind("StopSFX", this, &VSoundManager::StopSFX);
  methods.AddRaw("PlaySFX", [this, flag](lua_State* L) {
    PlaySFX(ReadText(L, 1), flag(L, 2));
    lua_pushnil(L);
    return 1;
  });
  methods.AddRaw("PlayMusic", [this, flag](lua_State* L) {
    PlayMusic(ReadText(L, 1), flag(L, 2), flag(L, 3));
    lua_pushnil(L);
    return 1;
  });
  methods.AddRaw("PlayMusicWithFollowingTrack", [this, flag](lua_State* L) {
    PlayMusicWithFollowingTrack(ReadText(L, 1), ReadText(L, 2), flag(L, 3), flag(L, 4), flag(L, 5));
    lua_pushnil(L);
    return 1;
  });
  methods.Bind("PlayVO", this, &VSoundManager::PlayVO);
  methods.Bind("IsSoundMuted", this, &VSoundManager::IsSoundMuted);
  methods.Bind("ToggleSoundMute", this, &VSoundManager::ToggleSoundMute);
  methods.Bind("FadeMusic", this, &VSoundManager::FadeMusic);
  methods.Bind("SetSoundLevel", this, &VSoundManager::SetSoundLevel);
  methods.Bind("SetMusicLevel", this, &VSoundManager::SetMusicLevel);
  methods.Bind("GetSoundLevel", this, &VSoundManager::GetSoundLevel);
  methods.Bind("GetMusicLevel", this, &VSoundManager::GetMusicLevel);
  // Beside those: mute set directly (an options control), and a pool's
  // sounds for scripts that pick one.
  methods.Bind("SetSoundMuted", this, &VSoundManager::SetSoundMuted);
  methods.AddRaw("GetPoolSounds", [this](lua_State* L) {
    lua_newtable(L);
    int index = 0;
    for (const TString& name : mPools.GetSounds(ReadText(L, 1))) {
      lua_pushlstring(L, name.CStr(), name.Length());
      lua_rawseti(L, -2, ++index);
    }
    return 1;
  });
}
