#pragma once

#include <memory>

#include "core/platform/tasks/anim_task.h"
#include "lua/lua.h"

class VLuaWrapper;

// Closes a Lua state, or lets go of a coroutine's handle, on the next pass
// of the task list (or when the list is cleared), so that a script may end
// its own world from inside one of its calls.
class VSafeCloseState : public TAnimTask {
 public:
  explicit VSafeCloseState(lua_State* state);
  explicit VSafeCloseState(std::shared_ptr<VLuaWrapper> handle);
  ~VSafeCloseState() override;

  bool Animate() override;

 private:
  void Release();

  lua_State* mState = nullptr;
  std::shared_ptr<VLuaWrapper> mHandle;
};
