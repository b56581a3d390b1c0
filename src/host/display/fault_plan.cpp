/*
 * Keeps at most one planned fault per device call, and counts the calls. Code that can be made to
 * fail asks Take first and answers the result it returns; one mutex guards both maps.
 */
#include "host/display/fault_plan.h"

namespace host::display {

const char* DeviceCallName(DeviceCall call) {
  switch (call) {
#define HOST_DISPLAY_CALL_NAME(name) \
  case DeviceCall::name:             \
    return #name;
    HOST_DISPLAY_CALL_LIST(HOST_DISPLAY_CALL_NAME)
#undef HOST_DISPLAY_CALL_NAME
  }
  return "";
}

void FaultPlan::Inject(DeviceCall call, Result result, int times, int skip) {
  std::lock_guard lock(mMutex);
  // A new plan replaces the call's earlier one, with whatever skips and times it had left.
  mPlanned[call] = Planned{result, times, skip < 0 ? 0 : skip};
}

void FaultPlan::Clear(DeviceCall call) {
  std::lock_guard lock(mMutex);
  mPlanned.erase(call);
}

void FaultPlan::ClearAll() {
  std::lock_guard lock(mMutex);
  mPlanned.clear();
}

std::optional<Result> FaultPlan::Take(DeviceCall call) {
  std::lock_guard lock(mMutex);
  ++mCounts[call];
  const auto it = mPlanned.find(call);
  if (it == mPlanned.end()) return std::nullopt;
  Planned& p = it->second;
  // With skip 2 and times 1, two calls pass, the third gets the result and the entry is erased.
  if (p.skip > 0) {
    --p.skip;
    return std::nullopt;
  }
  const Result r = p.result;
  if (p.times != kAlways && --p.times <= 0) mPlanned.erase(it);
  return r;
}

uint32_t FaultPlan::CallCount(DeviceCall call) const {
  std::lock_guard lock(mMutex);
  const auto it = mCounts.find(call);
  return it == mCounts.end() ? 0 : it->second;
}

}  // namespace host::display
