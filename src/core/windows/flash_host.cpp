#include "core/windows/flash_host.h"

#include "core/windows/window_manager.h"

bool TFlashHost::Create(bool loop, bool translate, bool allowInput) {
  // Loading the movie control is the first step of a start, and it has no
  // implementation on this system: nothing is shown, no flag is set.
  return false;
}

void TFlashHost::Destroy() {
  if (!mShown) return;
  mShown = false;
  mManager.SetMovieShown(false);
  mManager.SetMovieBlocksInput(false);
}
