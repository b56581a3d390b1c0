#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "core/platform/tasks/task_list.h"
#include "framework/core/framework_platform.h"

class VScript;

// The scene manager's share of the running game, for as long as the game
// runs without one: the main script (whose state is the main Lua state, with
// "scripts/scenemanager.lua" run in it first), a queue of script files that
// run on the main state at the next tick, and the drawing of a frame on each
// tick. The scene manager takes this place when it joins the game (GameMain
// makes this object, and the core object reaches it only through
// IMainSceneManager). It consumes no event.
class TMainScriptHost : public IMainSceneManager {
 public:
  // `drawFrame` runs on every tick after the queued scripts.
  TMainScriptHost(TTaskList& tasks, std::function<void()> drawFrame);
  ~TMainScriptHost() override;

  std::shared_ptr<VScript> GetScript() override;
  bool HandleMessage(const TPlatformEvent& event) override;
  void RunScript(const TString& name) override;

  size_t QueuedScripts() const { return mQueue.size(); }

 private:
  TTaskList& mTasks;
  std::function<void()> mDrawFrame;
  std::shared_ptr<VScript> mScript;
  std::deque<TString> mQueue;
};
