/*
 * Keeps at most one planned failure per operation, under a mutex; Take removes what it answers, so
 * a plan fails one call.
 */
#include "host/audio/fault_plan.h"

namespace host::audio {

void FaultPlan::Inject(Operation operation, Result result) {
  std::lock_guard<std::mutex> hold(mMutex);
  if (result == Result::DS_OK) {
    mPlanned.erase(operation);
  } else {
    // A second plan for an operation replaces the first.
    mPlanned[operation] = result;
  }
}

Result FaultPlan::Take(Operation operation) {
  std::lock_guard<std::mutex> hold(mMutex);
  if (mPlanned.empty()) {
    return Result::DS_OK;
  }
  auto it = mPlanned.find(operation);
  if (it == mPlanned.end()) {
    return Result::DS_OK;
  }
  const Result result = it->second;
  mPlanned.erase(it);
  return result;
}

}  // namespace host::audio
