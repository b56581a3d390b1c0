#include "framework/scene/drawing/texture_refresh_handler.h"

#include <memory>

bool ITextureRefreshHandler::RefreshTask::Run() {
  if (mHandler == nullptr) return false;
  const bool keep = mHandler->RefreshTextures();
  // The handler may have been destroyed by its own refresh: its destructor
  // then cut this link.
  if (mHandler == nullptr) return false;
  if (!keep) {
    mHandler->mTask = nullptr;
    mHandler = nullptr;
  }
  return keep;
}

ITextureRefreshHandler::~ITextureRefreshHandler() {
  if (mTask == nullptr) return;
  if (mRestoreTasks.IsRunning()) {
    // The task may be the one running: leave it to the list, unlinked.
    if (mRestoreTasks.Contains(mTask)) mTask->mHandler = nullptr;
  } else {
    mRestoreTasks.Remove(mTask);  // handed back and deleted here
  }
  mTask = nullptr;
}

void ITextureRefreshHandler::EnsureRefreshTask() {
  if (mTask != nullptr) return;
  mTask = mRestoreTasks.Add(std::make_unique<RefreshTask>(this));
}
