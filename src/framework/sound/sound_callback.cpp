/*
 * Reacts to the end of a sound instance. The plain path tells the chained callbacks, then marks
 * the owner finished; the music variant, while armed, starts the following track instead, and the
 * voice-over variant notifies the manager after the plain path.
 */
#include "framework/sound/sound_callback.h"

#include "framework/sound/sound.h"
#include "framework/sound/sound_manager.h"

// Held weakly, since the sound owns this callback and a strong reference would keep both alive.
VSoundCallBack::VSoundCallBack(const std::shared_ptr<VSound>& owner) : mOwner(owner) {}

VSoundCallBack::~VSoundCallBack() = default;

void VSoundCallBack::OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                                const std::shared_ptr<TSound>& following) {
  EndPlainly(instance, following);
}

void VSoundCallBack::EndPlainly(const std::shared_ptr<TSoundInstance>& instance,
                                const std::shared_ptr<TSound>& following) {
  for (const auto& chained : mChained) chained->OnSoundEnd(instance, following);
  if (std::shared_ptr<VSound> owner = mOwner.lock()) owner->SetFinished(true);
}

VPlayNextMusicCallBack::VPlayNextMusicCallBack(const TString& nextName, bool loop, bool crossFade)
    : mNextName(nextName), mLoop(loop), mCrossFade(crossFade) {}

void VPlayNextMusicCallBack::OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                                        const std::shared_ptr<TSound>& following) {
  VSoundManager* manager = VSoundManager::Get();
  if (!mArmed || manager == nullptr) {
    EndPlainly(instance, following);
    return;
  }
  // The ended track is still the current music: the next one replaces it
  // (and marks it finished), even when it has the same name.
  mArmed = false;
  // The mark is cleared before the call below, so a further end notice during it takes the plain
  // path. Local copies are passed because replacing the track may delete this callback and its
  // members.
  const TString next = mNextName;
  const bool loop = mLoop, crossFade = mCrossFade;
  manager->StartMusic(next, nullptr, loop, crossFade, true);
}

void VVOCallBack::OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                             const std::shared_ptr<TSound>& following) {
  EndPlainly(instance, following);
  if (VSoundManager* manager = VSoundManager::Get()) manager->OnVoiceOverEnded(GetOwner());
}
