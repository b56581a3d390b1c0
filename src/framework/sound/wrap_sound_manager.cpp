/*
 * Publishes the sound manager's methods to Lua under the names that scripts call. The table of
 * signatures and texts is handed to the method table first, then the names are bound one after
 * another. They go straight to a member function, except for the three play methods, whose small
 * raw handlers read the Lua stack by position, call the member and answer nil. The handlers keep a
 * plain pointer to this manager, which therefore has to exist for as long as scripts can call
 * them.
 */
#include "core/sound/sound.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/sound/sound_manager.h"

namespace {

// For the script reference.
constexpr VLuaDoc kSoundDocs[] = {
    {"IsSoundPlaying", "(sound: string) -> boolean",
     "Whether a sound made from that asset is playing (a track faded out with FadeMusic(false) "
     "still is)."},
    {"PurgeSounds", "() -> nothing", "Forgets every playing sound."},
    {"PurgeVOQueue", "() -> nothing",
     "Stops the voice-over that plays and empties the voice-over queue."},
    {"StopSFX", "(sound: string) -> nothing",
     "Stops the first playing sound made from that asset: an effect, a voice-over or the music "
     "(StopSFX(track) is how music stops)."},
    {"PlaySFX", "([sound: string], [loop: boolean]) -> nil",
     "Plays a sound effect at the effects level, looped with loop; a missing asset is logged and "
     "nothing plays."},
    {"PlayMusic", "([track: string], [loop: boolean], [crossFade: boolean]) -> nil",
     "Plays a music track in place of the one before (cut, or cross-faded over 1 s); the track "
     "already playing is left as it is, and so is the music when the track is missing (\"\" "
     "too: it is logged as \"VSoundManager: Asset Missing ()\"). StopSFX(track) stops it."},
    {"PlayMusicWithFollowingTrack",
     "([track: string], [next: string], [crossFade: boolean], [nextLoop: boolean], [nextCrossFade: "
     "boolean]) -> nil",
     "Plays a music track once and, when it ends, the next track."},
    {"PlayVO", "(sound: string, interrupt: boolean, onlyWhenIdle: boolean) -> nothing",
     "Queues a voice-over, played after those before it; interrupt stops them first, onlyWhenIdle "
     "drops it while others wait."},
    {"IsSoundMuted", "() -> boolean", "Whether the current player muted the sound."},
    {"ToggleSoundMute", "() -> nothing", "Mutes or unmutes all sound and keeps the choice."},
    {"FadeMusic", "(fadeIn: boolean) -> boolean",
     "Fades the music that plays in or out over 1 s; false when there is none, or while the "
     "sound is muted (a fade-out then stops the track). Faded out, the track plays on silent, "
     "IsSoundPlaying still true, until FadeMusic(true) or a change of level or mute brings it "
     "back: StopSFX(track) stops it."},
    {"SetSoundLevel", "(level: integer) -> nothing",
     "Sets and keeps the level of effects and voice-overs, in thousandths (750: three quarters)."},
    {"SetMusicLevel", "(level: integer) -> nothing",
     "Sets and keeps the music level, in thousandths."},
    {"GetSoundLevel", "() -> integer", "The level of effects and voice-overs, in thousandths."},
    {"GetMusicLevel", "() -> integer", "The music level, in thousandths."},
};

}  // namespace

// The package's methods read their arguments from the first on without
// checking them; the three play methods answer one nil (scripts never hold
// a sound).
void VSoundManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  // Documented before the first name is bound, and the result is held until the function returns;
  // as an unnamed temporary it would be gone before the first Bind. The names bound below are
  // spelled as in kSoundDocs, so a rename has to be made in both places.
  const auto docs = methods.Document(kSoundDocs);
  using lua_binding::ReadText;
  // Follows Lua's truth rule: nil, false and a missing argument give false, anything else gives
  // true, so PlaySFX("a", 0) asks for a loop. It is copied into the handlers, which outlive this
  // function's locals.
  const auto flag = [](lua_State* L, int index) { return lua_toboolean(L, index) != 0; };
  methods.Bind("IsSoundPlaying", this, &VSoundManager::IsSoundPlaying);
  methods.Bind("PurgeSounds", this, &VSoundManager::PurgeSounds);
  methods.Bind("PurgeVOQueue", this, &VSoundManager::PurgeVOQueue);
  methods.Bind("StopSFX", this, &VSoundManager::StopSFX);
  methods.AddRaw("PlaySFX", [this, flag](lua_State* L) {
    PlaySFX(ReadText(L, 1), flag(L, 2));
    lua_pushnil(L);
    // Tells Lua how many values were pushed as results; it has to match the single nil above.
    return 1;
  });
  // Flags left out count as false: PlayMusic("a", true) loops the track and does not cross-fade.
  methods.AddRaw("PlayMusic", [this, flag](lua_State* L) {
    PlayMusic(ReadText(L, 1), flag(L, 2), flag(L, 3));
    lua_pushnil(L);
    return 1;
  });
  methods.AddRaw("PlayMusicWithFollowingTrack", [this, flag](lua_State* L) {
    // The last three arguments are all bool, so two of them swapped would still compile; their
    // order here is the one scripts are told in kSoundDocs.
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
}
