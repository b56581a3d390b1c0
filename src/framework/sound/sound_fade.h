#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/platform/tasks/anim_task.h"
#include "core/platform/tasks/clock.h"

class TSoundManager;
class VSound;

// A timed task that ramps a sound's volume every 16 ms: a fade-in from
// silence up to the sound's level, a fade-out from the level down to
// silence, over the duration. The level is the master volume times the
// sound's group volume when the fade is made. The first step counts as time
// 0 and the last sets the final volume exactly. With finish at end, a
// completed fade-out marks the sound finished. A fade whose sound has
// stopped sounding, or was marked finished meanwhile, ends at its next step
// without touching the volume, as does one whose sound is gone (a fade does
// not keep its sound). The sound manager owns it (one fade per sound) and
// lends it to the task list.
class VSoundFade : public TAnimTask {
 public:
  static constexpr int32_t kStepMs = 16;

  // `engine` (may be null) gives the level.
  VSoundFade(std::shared_ptr<VSound> sound, bool fadeIn, int32_t durationMs, bool finishAtEnd,
             const std::shared_ptr<TSoundManager>& engine);

  bool Animate() override { return Step(); }
  // One step; false once the fade is over.
  bool Step();

  float GetLevel() const { return mLevel; }
  bool IsFadeIn() const { return mFadeIn; }

 private:
  std::weak_ptr<VSound> mSound;
  bool mFadeIn;
  float mLevel = 0.0f;
  int32_t mDuration;
  TClock mClock;
  std::optional<int32_t> mStartTime;  // taken at the first step
  bool mFinishAtEnd;
};
