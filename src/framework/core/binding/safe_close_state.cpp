/*
 * Animate and the destructor share one release path, which empties the members so a second pass
 * does nothing.
 */
#include "framework/core/binding/safe_close_state.h"

#include "framework/core/binding/lua_wrapper.h"

VSafeCloseState::VSafeCloseState(lua_State* state) : mState(state) { Schedule(0, false, true, false); }

VSafeCloseState::VSafeCloseState(std::shared_ptr<VLuaWrapper> handle) : mHandle(std::move(handle)) {
  Schedule(0, false, true, false);
}

VSafeCloseState::~VSafeCloseState() { Release(); }

void VSafeCloseState::Release() {
  if (mState) {
    lua_State* state = mState;
    // Cleared first, so a Release reached during lua_close cannot close it twice.
    mState = nullptr;
    lua_close(state);
  }
  mHandle.reset();
}

bool VSafeCloseState::Animate() {
  Release();
  return false;
}
