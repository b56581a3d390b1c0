#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "core/platform/text/string.h"
#include "framework/core/binding/lua_package.h"
#include "framework/sound/sound_pools.h"

class RState;
class TSound;
class TSoundInstance;
class TSoundManager;
class TTaskList;
class VAssetManager;
class VSound;
class VSoundCallBack;
class VSoundFade;
class VSoundManagerUpdate;

// The framework's front end to sound, the Lua package "sound": effects (many
// at once, each optionally looped), music (one current track, optionally
// cross-faded, optionally followed by another track) and voice-overs (played
// one after the other from a queue). It owns the player's sound settings:
// the effects level ("app_soundlevel"), the music level ("app_musiclevel")
// and mute ("app_soundoff"), applied to the engine's sound manager and kept
// in the application state's preferences. A 16 ms tick starts the next
// voice-over and stops and drops the sounds that finished. It reads the
// sound pools file when it is made.
//
// Levels are integers where 1000 is full volume; they are neither clamped
// nor checked. Mute is the player's share of the engine's master volume, so
// it neither undoes nor is undone by a host's or the game state's mute.
//
// Playing an effect from C++ (a button's click, say):
//
//   if (VSoundManager* sound = VSoundManager::Get()) sound->PlaySFX("sounds/click", false);
//
// or simply PlaySoundEffect("sounds/click"). A missing sound logs
// "VSoundManager: Asset Missing (<name>)" and plays nothing; a sound file
// that is there but cannot be played is named once by its reader instead.
//
// One manager runs at a time (the core object makes it); main thread only.
class VSoundManager final : public ILuaPackage {
 public:
  static constexpr int32_t kEngineGroup = 0;
  static constexpr int32_t kEffectsGroup = 1000;
  static constexpr int32_t kMusicGroup = 1001;
  static constexpr int32_t kDefaultLevel = 750;
  static constexpr int32_t kFadeMs = 1000;
  static constexpr const char* kPoolsFile = "xml/soundpools.xml";

  // What the manager works with; every member may be missing: without an
  // engine sound manager nothing plays and levels only reach the
  // preferences, without a state the levels are not kept.
  struct Services {
    lua_State* mainState = nullptr;  // "sound" is published here
    TTaskList* tasks = nullptr;      // the tick and the fades run here
    std::weak_ptr<TSoundManager> engine;
    std::function<VAssetManager*()> assets;
    std::function<std::shared_ptr<RState>()> state;
    TString poolsFile = kPoolsFile;
  };

  explicit VSoundManager(Services services);
  ~VSoundManager() override;
  VSoundManager(const VSoundManager&) = delete;
  VSoundManager& operator=(const VSoundManager&) = delete;

  // The manager that runs, or null.
  static VSoundManager* Get();

  // Effects, in group 1000. Answers the engine instance, empty when nothing
  // plays.
  std::shared_ptr<TSoundInstance> PlaySFX(const TString& name, bool loop);
  std::shared_ptr<TSoundInstance> PlayEffect(const TString& name,
                                             std::unique_ptr<VSoundCallBack> callback, bool loop);

  // Music, in group 1001. Asking for the current track (by name) starts
  // nothing and answers its instance unless `force` is set. Another track
  // replaces the current one: cross-faded over 1000 ms, or at once.
  std::shared_ptr<TSoundInstance> PlayMusic(const TString& name, bool loop, bool crossFade);
  // Plays the track once; at its end the next track plays as PlayMusic would.
  std::shared_ptr<TSoundInstance> PlayMusicWithFollowingTrack(const TString& name,
                                                              const TString& nextName,
                                                              bool crossFade, bool nextLoop,
                                                              bool nextCrossFade);
  std::shared_ptr<TSoundInstance> StartMusic(const TString& name,
                                             std::unique_ptr<VSoundCallBack> callback, bool loop,
                                             bool crossFade, bool force);
  // Fades the current music in or out over 1000 ms (a faded-out track goes
  // on at volume 0); true when a fade started.
  bool FadeMusic(bool fadeIn);

  // Voice-overs, in group 1000, queued and played one after the other.
  // `interrupt` stops the one playing and drops those waiting first;
  // `onlyWhenIdle` drops the request while others wait in the queue.
  void PlayVO(const TString& name, bool interrupt, bool onlyWhenIdle);
  void StartVoiceOver(const TString& name, std::unique_ptr<VSoundCallBack> callback, bool interrupt,
                      bool onlyWhenIdle);
  // Stops the voice-over that plays and empties the queue.
  void PurgeVOQueue();
  // Called by a voice-over's end: frees the current slot when it holds
  // `sound`, and starts the next queued voice-over at once.
  void OnVoiceOverEnded(const std::shared_ptr<VSound>& sound);

  // Whether a sound started from an asset of that name is still listed.
  bool IsSoundPlaying(const TString& name) const;
  // Stops and drops the oldest listed sound of that name.
  void StopSFX(const TString& name);
  // Forgets every listed sound without stopping it.
  void PurgeSounds();

  // The 16 ms tick: starts the next voice-over, stops and drops the
  // finished sounds.
  void PlayNextVoiceOver();
  // A 1000 ms fade of the sound added to the task list, in place of a fade
  // the sound had; false (and no fade) for an empty sound or while muted,
  // when a fade-out ends the sound at once and a fade-in clears its
  // finished mark.
  bool MakeFade(const std::shared_ptr<VSound>& sound, bool fadeIn, bool finishAtEnd);

  // Levels and mute, stored in the preferences when the state has them.
  void SetSoundLevel(int32_t level);
  void SetMusicLevel(int32_t level);
  int32_t GetSoundLevel() const;
  int32_t GetMusicLevel() const;
  bool IsSoundMuted() const;
  void ToggleSoundMute();

  // The sound asset of that name in the group (a "?group=" in the name
  // wins); empty, and logged, when there is none.
  std::shared_ptr<TSound> GetSoundAsset(const TString& name, int32_t group);

  // Sound pools.
  void LoadSoundPools(const TString& path) { mPools.Load(path); }
  bool AddPool(const TString& name) { return mPools.AddPool(name); }
  bool AddSoundToPool(const TString& pool, const TString& sound) {
    return mPools.AddSoundToPool(pool, sound);
  }
  bool HasPool(const TString& name) const { return mPools.HasPool(name); }
  bool PoolHasSound(const TString& pool, const TString& sound) const {
    return mPools.PoolHasSound(pool, sound);
  }
  const VSoundPools& GetPools() const { return mPools; }

  // Inspection.
  const std::list<std::shared_ptr<VSound>>& GetPlaying() const { return mPlaying; }
  const std::list<std::shared_ptr<VSound>>& GetVoiceOverQueue() const { return mVoiceOverQueue; }
  const std::shared_ptr<VSound>& GetMusic() const { return mMusic; }
  const std::shared_ptr<VSound>& GetCurrentVoiceOver() const { return mCurrentVoiceOver; }

  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  // Makes the sound with its callback (a plain one when none is given).
  std::shared_ptr<VSound> MakeSound(std::shared_ptr<TSound> asset,
                                    std::unique_ptr<VSoundCallBack> callback);
  // Plays a listed sound; one that cannot play is marked finished, so that
  // the tick drops it.
  std::shared_ptr<TSoundInstance> PlayListed(const std::shared_ptr<VSound>& sound, bool loop);
  // Starts the first queued voice-over when none plays.
  void StartNextVoiceOver();
  // Takes a sound out of the playing list and stops it (its callback may
  // re-enter); a sound no longer listed is left alone.
  void RemoveAndStop(const std::shared_ptr<VSound>& sound);
  // Takes the fade of `sound` (all ended fades and those of sounds gone
  // too; null: only those) off the task list and deletes it.
  void DropFades(const VSound* sound);

  Services mServices;
  std::list<std::shared_ptr<VSound>> mPlaying;
  std::list<std::shared_ptr<VSound>> mVoiceOverQueue;
  std::shared_ptr<VSound> mMusic;
  // The ticks run so far, and the tick at which the current music started:
  // a track replaced before the next tick was never heard, and stops at
  // once instead of fading (StartMusic).
  uint64_t mTicks = 0;
  uint64_t mMusicStartTick = 0;
  // A track replaced without a cross-fade before it was heard, waiting for
  // the tick to drop it; a further change in the same tick drops it at once.
  std::weak_ptr<VSound> mUnheardReplaced;
  // The fades, one per sound at most, lent to the task list.
  struct Fade {
    std::weak_ptr<VSound> sound;
    std::unique_ptr<VSoundFade> task;
  };
  std::vector<Fade> mFades;
  std::shared_ptr<VSound> mCurrentVoiceOver;
  std::unique_ptr<VSoundManagerUpdate> mUpdate;
  VSoundPools mPools;
  // Stops the manager makes that are under way: their ends are not
  // natural ones.
  int mStopping = 0;
  struct StopScope {
    explicit StopScope(int& depth) : mDepth(depth) { ++mDepth; }
    ~StopScope() { --mDepth; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;
    int& mDepth;
  };
};

// Plays the named effect once through the running sound manager (group
// 1000, at the effects level); false, with nothing played, when no manager
// runs or the sound cannot play (a missing sound is logged).
bool PlaySoundEffect(const TString& name);
