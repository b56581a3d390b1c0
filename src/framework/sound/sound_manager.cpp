#include "framework/sound/sound_manager.h"

#include <algorithm>
#include <vector>

#include "core/platform/assets/asset.h"
#include "core/platform/log/log.h"
#include "core/platform/tasks/task_list.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "framework/core/services/asset_manager.h"
#include "framework/core/values/app_state.h"
#include "framework/sound/sound.h"
#include "framework/sound/sound_callback.h"
#include "framework/sound/sound_fade.h"
#include "framework/sound/sound_manager_update.h"

namespace {

// The manager that runs: the end callbacks and the buttons reach it here.
VSoundManager* gCurrent = nullptr;

constexpr const char* kSoundLevelBlock = "app_soundlevel";
constexpr const char* kMusicLevelBlock = "app_musiclevel";
constexpr const char* kSoundOffBlock = "app_soundoff";

float EngineLevel(int32_t level) { return static_cast<float>(level / 1000.0); }

}  // namespace

VSoundManager::VSoundManager(Services services)
    : ILuaPackage(services.mainState, "sound"), mServices(std::move(services)) {
  gCurrent = this;
  mUpdate = std::make_unique<VSoundManagerUpdate>(*this);
  if (mServices.tasks) mServices.tasks->AddBorrowed(mUpdate.get());
  if (mServices.mainState) Register(mServices.mainState, TString());
  // The player's stored levels and mute hold from the start, also for an
  // engine sound manager that is newer than the application state's set-up.
  if (const std::shared_ptr<RState> state = mServices.state ? mServices.state() : nullptr)
    state->InitializeSound();
  mPools.Load(mServices.poolsFile);
}

VSoundManager::~VSoundManager() {
  // The tick and the fades leave the task list before they go.
  if (mServices.tasks) {
    mServices.tasks->Remove(mUpdate.get());
    for (const Fade& fade : mFades) mServices.tasks->Remove(fade.task.get());
  }
  mUpdate.reset();
  mFades.clear();
  PurgeSounds();
  PurgeVOQueue();
  if (mServices.mainState) Unregister(mServices.mainState, TString());
  mPools.Clear();
  mCurrentVoiceOver.reset();
  mMusic.reset();
  mVoiceOverQueue.clear();
  mPlaying.clear();
  if (gCurrent == this) gCurrent = nullptr;
}

VSoundManager* VSoundManager::Get() { return gCurrent; }

// Assets and sounds.

namespace {

// A sound's name without the "?group=..." that may follow it.
TString WithoutQuery(const TString& name) {
  const int query = name.FindChar('?');
  return query >= 0 ? name.Substr(0, static_cast<unsigned>(query)) : name;
}

}  // namespace

std::shared_ptr<TSound> VSoundManager::GetSoundAsset(const TString& name, int32_t group) {
  std::shared_ptr<TSound> sound;
  if (!name.IsEmpty()) {
    if (VAssetManager* assets = mServices.assets ? mServices.assets() : nullptr) {
      const std::shared_ptr<TAsset> asset = assets->LoadSound(name, true, group);
      sound = AssetCast<TSound>(asset.get());
    }
  }
  // A sound whose file is there but cannot be played was named once by its
  // reader; only a sound without a file is missing.
  if (!sound && !TSoundDataSource::HasFile(WithoutQuery(name)))
    Log("VSoundManager: Asset Missing (%s)", name.CStr());
  return sound;
}

std::shared_ptr<VSound> VSoundManager::MakeSound(std::shared_ptr<TSound> asset,
                                                 std::unique_ptr<VSoundCallBack> callback) {
  if (!callback) callback = std::make_unique<VSoundCallBack>();
  std::shared_ptr<VSound> sound = VSound::Create(std::move(asset));
  callback->SetOwner(sound);
  sound->SetCallBack(std::move(callback));
  return sound;
}

std::shared_ptr<TSoundInstance> VSoundManager::PlayListed(const std::shared_ptr<VSound>& sound,
                                                          bool loop) {
  std::shared_ptr<TSoundInstance> instance = sound->Play(loop);
  // The engine would never report the end of a play that did not start.
  if (!instance) sound->SetFinished(true);
  return instance;
}

// Effects.

std::shared_ptr<TSoundInstance> VSoundManager::PlaySFX(const TString& name, bool loop) {
  return PlayEffect(name, nullptr, loop);
}

std::shared_ptr<TSoundInstance> VSoundManager::PlayEffect(const TString& name,
                                                          std::unique_ptr<VSoundCallBack> callback,
                                                          bool loop) {
  std::shared_ptr<TSound> asset = GetSoundAsset(name, kEffectsGroup);
  if (!asset) return {};
  std::shared_ptr<VSound> sound = MakeSound(std::move(asset), std::move(callback));
  mPlaying.push_back(sound);
  return PlayListed(sound, loop);
}

// Music.

std::shared_ptr<TSoundInstance> VSoundManager::PlayMusic(const TString& name, bool loop,
                                                         bool crossFade) {
  return StartMusic(name, nullptr, loop, crossFade, false);
}

std::shared_ptr<TSoundInstance> VSoundManager::PlayMusicWithFollowingTrack(const TString& name,
                                                                           const TString& nextName,
                                                                           bool crossFade,
                                                                           bool nextLoop,
                                                                           bool nextCrossFade) {
  return StartMusic(name,
                    std::make_unique<VPlayNextMusicCallBack>(nextName, nextLoop, nextCrossFade),
                    false, crossFade, false);
}

std::shared_ptr<TSoundInstance> VSoundManager::StartMusic(const TString& name,
                                                          std::unique_ptr<VSoundCallBack> callback,
                                                          bool loop, bool crossFade, bool force) {
  if (!force && mMusic && mMusic->GetAsset() && mMusic->GetAsset()->GetName() == name)
    return mMusic->GetInstance();
  std::shared_ptr<TSound> asset = GetSoundAsset(name, kMusicGroup);
  if (!asset) return {};
  std::shared_ptr<VSound> sound = MakeSound(std::move(asset), std::move(callback));
  mPlaying.push_back(sound);
  std::shared_ptr<TSoundInstance> instance = PlayListed(sound, loop);
  std::shared_ptr<VSound> old = std::move(mMusic);
  // Whether the track this change replaces started since the last tick.
  const bool oldUnheard = old && mMusicStartTick == mTicks;
  mMusic = sound;
  mMusicStartTick = mTicks;
  // Changes within one tick merge: a track started and replaced between
  // two ticks was never heard. One that waits for the tick to drop it goes
  // at once when the music changes again, and one that a cross-fade
  // replaces stops at once rather than fade out from full volume, while
  // the tracks that were heard fade on, each its full time. So music
  // changed many times between two ticks keeps no more tracks than music
  // changed once.
  if (const std::shared_ptr<VSound> waiting = mUnheardReplaced.lock(); waiting && waiting != old) {
    RemoveAndStop(waiting);
    DropFades(waiting.get());
  }
  mUnheardReplaced.reset();
  if (old) {
    // The replaced track's following track must not undo this request.
    if (VSoundCallBack* oldCallBack = old->GetCallBack()) oldCallBack->OnReplaced();
    if (oldUnheard && crossFade) {
      RemoveAndStop(old);
      DropFades(old.get());
    } else if (crossFade) {
      MakeFade(old, false, true);
    } else {
      old->SetFinished(true);
      if (oldUnheard) mUnheardReplaced = old;
    }
  }
  if (crossFade) MakeFade(sound, true, true);
  return instance;
}

bool VSoundManager::FadeMusic(bool fadeIn) { return MakeFade(mMusic, fadeIn, false); }

// Voice-overs.

void VSoundManager::PlayVO(const TString& name, bool interrupt, bool onlyWhenIdle) {
  StartVoiceOver(name, nullptr, interrupt, onlyWhenIdle);
}

void VSoundManager::StartVoiceOver(const TString& name, std::unique_ptr<VSoundCallBack> callback,
                                   bool interrupt, bool onlyWhenIdle) {
  std::shared_ptr<TSound> asset = GetSoundAsset(name, kEffectsGroup);
  if (!asset) return;
  if (onlyWhenIdle && !mVoiceOverQueue.empty()) return;
  if (interrupt && (!mVoiceOverQueue.empty() || mCurrentVoiceOver)) PurgeVOQueue();
  if (!callback) callback = std::make_unique<VVOCallBack>();
  mVoiceOverQueue.push_back(MakeSound(std::move(asset), std::move(callback)));
}

void VSoundManager::PurgeVOQueue() {
  // The queue goes first: the stop ends the current voice-over, whose end
  // would start the next one.
  mVoiceOverQueue.clear();
  if (std::shared_ptr<VSound> current = mCurrentVoiceOver) {
    const StopScope stopping(mStopping);
    current->Stop();
    mCurrentVoiceOver.reset();
  }
}

void VSoundManager::OnVoiceOverEnded(const std::shared_ptr<VSound>& sound) {
  if (!sound || mCurrentVoiceOver != sound) return;
  mCurrentVoiceOver.reset();
  // At its natural end the next line follows at once rather than on the
  // next tick, so the lines of a conversation have no pause between them;
  // one stopped by the manager leaves the next to the tick.
  if (mStopping == 0) StartNextVoiceOver();
}

void VSoundManager::StartNextVoiceOver() {
  if (mCurrentVoiceOver || mVoiceOverQueue.empty()) return;
  std::shared_ptr<VSound> next = mVoiceOverQueue.front();
  mVoiceOverQueue.pop_front();
  mPlaying.push_back(next);
  mCurrentVoiceOver = next;
  // A voice-over that cannot play must not hold up the queue.
  if (!PlayListed(next, false) && mCurrentVoiceOver == next) mCurrentVoiceOver.reset();
}

// The playing list.

bool VSoundManager::IsSoundPlaying(const TString& name) const {
  return std::any_of(mPlaying.begin(), mPlaying.end(),
                     [&name](const std::shared_ptr<VSound>& sound) {
                       return sound->GetAsset() && sound->GetAsset()->GetName() == name;
                     });
}

void VSoundManager::StopSFX(const TString& name) {
  const auto it =
      std::find_if(mPlaying.begin(), mPlaying.end(), [&name](const std::shared_ptr<VSound>& sound) {
        return sound->GetAsset() && sound->GetAsset()->GetName() == name;
      });
  if (it == mPlaying.end()) return;
  RemoveAndStop(*it);
}

void VSoundManager::RemoveAndStop(const std::shared_ptr<VSound>& listed) {
  // Out of the list first: the stop runs the sound's end callback, which may
  // play, stop or drop sounds of the list.
  const std::shared_ptr<VSound> sound = listed;
  const auto it = std::find(mPlaying.begin(), mPlaying.end(), sound);
  if (it == mPlaying.end()) return;
  mPlaying.erase(it);
  const StopScope stopping(mStopping);
  sound->Stop();
}

void VSoundManager::PurgeSounds() {
  // Handed to a local first: a dropped sound's asset may go with it.
  std::list<std::shared_ptr<VSound>> dropped;
  dropped.swap(mPlaying);
  dropped.clear();
}

void VSoundManager::PlayNextVoiceOver() {
  ++mTicks;
  StartNextVoiceOver();
  DropFades(nullptr);
  // The finished sounds as they are now; each stop may change the list.
  std::vector<std::shared_ptr<VSound>> finished;
  for (const auto& sound : mPlaying)
    if (sound->IsFinished()) finished.push_back(sound);
  for (const auto& sound : finished) RemoveAndStop(sound);
}

// Fades.

bool VSoundManager::MakeFade(const std::shared_ptr<VSound>& sound, bool fadeIn, bool finishAtEnd) {
  if (!sound) return false;
  if (IsSoundMuted()) {
    if (!fadeIn) {
      sound->SetFinished(true);
    } else if (sound->IsPlaying()) {
      sound->SetFinished(false);
    }
    return false;
  }
  if (!mServices.tasks) return false;
  DropFades(sound.get());
  auto task =
      std::make_unique<VSoundFade>(sound, fadeIn, kFadeMs, finishAtEnd, mServices.engine.lock());
  mServices.tasks->AddBorrowed(task.get());
  mFades.push_back({sound, std::move(task)});
  return true;
}

void VSoundManager::DropFades(const VSound* sound) {
  if (!mServices.tasks) return;
  // Out of the list first: the fades go once the loop is done.
  std::vector<std::unique_ptr<VSoundFade>> dropped;
  for (auto it = mFades.begin(); it != mFades.end();) {
    const std::shared_ptr<VSound> faded = it->sound.lock();
    const bool ended = !mServices.tasks->Contains(it->task.get());
    if (!faded || ended || faded.get() == sound) {
      mServices.tasks->Remove(it->task.get());
      dropped.push_back(std::move(it->task));
      it = mFades.erase(it);
    } else {
      ++it;
    }
  }
}

// Levels and mute.

namespace {

std::shared_ptr<RIntBlock> IntBlock(const std::function<std::shared_ptr<RState>()>& state,
                                    const char* name) {
  const std::shared_ptr<RState> current = state ? state() : nullptr;
  return current ? current->GetIntBlock(name) : nullptr;
}

std::shared_ptr<RBoolBlock> BoolBlock(const std::function<std::shared_ptr<RState>()>& state,
                                      const char* name) {
  const std::shared_ptr<RState> current = state ? state() : nullptr;
  return current ? current->GetBoolBlock(name) : nullptr;
}

}  // namespace

void VSoundManager::SetSoundLevel(int32_t level) {
  if (const std::shared_ptr<TSoundManager> engine = mServices.engine.lock()) {
    engine->SetGroupVolume(kEffectsGroup, EngineLevel(level));
    engine->SetGroupVolume(kEngineGroup, EngineLevel(level));
  }
  if (const auto block = IntBlock(mServices.state, kSoundLevelBlock)) {
    block->SetValue(level);
    block->Save();
  }
}

void VSoundManager::SetMusicLevel(int32_t level) {
  if (const std::shared_ptr<TSoundManager> engine = mServices.engine.lock())
    engine->SetGroupVolume(kMusicGroup, EngineLevel(level));
  if (const auto block = IntBlock(mServices.state, kMusicLevelBlock)) {
    block->SetValue(level);
    block->Save();
  }
}

int32_t VSoundManager::GetSoundLevel() const {
  const auto block = IntBlock(mServices.state, kSoundLevelBlock);
  return block ? block->GetValue() : kDefaultLevel;
}

int32_t VSoundManager::GetMusicLevel() const {
  const auto block = IntBlock(mServices.state, kMusicLevelBlock);
  return block ? block->GetValue() : kDefaultLevel;
}

bool VSoundManager::IsSoundMuted() const {
  const auto block = BoolBlock(mServices.state, kSoundOffBlock);
  return block && block->GetValue();
}

void VSoundManager::ToggleSoundMute() {
  const auto block = BoolBlock(mServices.state, kSoundOffBlock);
  if (!block) return;
  block->SetValue(!block->GetValue());
  block->Save();
  // Mute is the player's share of the master volume; the group levels stay.
  if (const std::shared_ptr<TSoundManager> engine = mServices.engine.lock())
    engine->SetMasterVolume(block->GetValue() ? 0.0f : 1.0f);
}

bool PlaySoundEffect(const TString& name) {
  VSoundManager* manager = VSoundManager::Get();
  return manager != nullptr && manager->PlaySFX(name, false) != nullptr;
}
