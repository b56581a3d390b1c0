/*
 * Forwards each timed step to the manager's tick.
 */
#include "framework/sound/sound_manager_update.h"

#include "framework/sound/sound_manager.h"

VSoundManagerUpdate::VSoundManagerUpdate(VSoundManager& manager)
    : TAnimTask(nullptr), mManager(manager) {
  Schedule(kIntervalMs, true, true, false);
}

bool VSoundManagerUpdate::Step() {
  mManager.PlayNextVoiceOver();
  // True keeps the task running until its manager removes it.
  return true;
}
