/*
 * Ramps a sound's volume in steps: the constructor reads the level and schedules the task, and
 * each step works the volume out afresh from the time elapsed, so a late step does not lengthen
 * the fade.
 */
#include "framework/sound/sound_fade.h"

#include "core/platform/tasks/platform_time.h"
#include "core/sound/sound.h"
#include "framework/sound/sound.h"

VSoundFade::VSoundFade(std::shared_ptr<VSound> sound, bool fadeIn, int32_t durationMs,
                       bool finishAtEnd, const std::shared_ptr<TSoundManager>& engine)
    : TAnimTask(nullptr),
      mSound(std::move(sound)),
      mFadeIn(fadeIn),
      mDuration(durationMs),
      mFinishAtEnd(finishAtEnd) {
  mClock.Resume();
  const std::shared_ptr<VSound> faded = mSound.lock();
  const std::shared_ptr<TSoundInstance> instance = faded ? faded->GetInstance() : nullptr;
  if (instance) {
    // Without an engine or an instance the level stays 0, and either kind of fade then sets
    // silence.
    if (engine) mLevel = engine->GetGroupVolume(instance->GetGroup());
    if (mFadeIn) instance->SetVolume(0.0f);
  }
  Schedule(kStepMs, true, true, false);
}

bool VSoundFade::Step() {
  const std::shared_ptr<VSound> sound = mSound.lock();
  if (!sound || sound->IsFinished()) return false;
  const std::shared_ptr<TSoundInstance>& instance = sound->GetInstance();
  if (!instance || !instance->IsPlaying()) {
    // A fade-out that was to end its sound ends it now: the sound is over.
    if (!mFadeIn && mFinishAtEnd) sound->SetFinished(true);
    return false;
  }
  const int32_t now = mClock.GetTime();
  if (!mStartTime) mStartTime = now;
  const uint32_t elapsed = static_cast<uint32_t>(TimeDifference(now, *mStartTime));
  // A duration of 0 or less completes at the first step and avoids the division.
  float t = mDuration > 0 ? static_cast<float>(elapsed) / static_cast<float>(mDuration) : 1.0f;
  if (t > 1.0f) t = 1.0f;
  // At level 0.8, 250 ms into 1000, t is 0.25: a fade-in sets 0.2, a fade-out 0.6.
  instance->SetVolume(mFadeIn ? mLevel * t : mLevel - mLevel * t);
  if (mFinishAtEnd && !mFadeIn && t >= 1.0f) sound->SetFinished(true);
  return t < 1.0f;
}
