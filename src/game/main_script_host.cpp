/*
 * Creates the main script on the first GetScript and runs queued files in it on ticks. RunScript
 * only stores a name; the tick runs the names in order, then draws.
 */
#include "game/main_script_host.h"

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "framework/core/platform_event.h"
#include "framework/core/vscript.h"

namespace {
constexpr const char* kMainScript = "scripts/scenemanager.lua";

void RunFile(VScript& script, const TString& name) {
  TString error;
  // A failure is only logged, so the files after it still run.
  if (!script.LoadFile(name, &error)) Log("Script %s failed: %s", name.CStr(), error.CStr());
}
}  // namespace

TMainScriptHost::TMainScriptHost(TTaskList& tasks, std::function<void()> drawFrame)
    : mTasks(tasks), mDrawFrame(std::move(drawFrame)) {}

TMainScriptHost::~TMainScriptHost() {
  if (mScript) mScript->Destroy();
}

std::shared_ptr<VScript> TMainScriptHost::GetScript() {
  if (!mScript) {
    // Stored before the file runs, so a GetScript call made meanwhile finds this script.
    mScript = VScript::Create(mTasks);
    if (FileExists(kMainScript)) RunFile(*mScript, kMainScript);
  }
  return mScript;
}

bool TMainScriptHost::HandleMessage(const TPlatformEvent& event) {
  if (event.type != PlatformEventType::kTick) return false;
  // Scripts queued while these run wait for the next tick.
  std::deque<TString> due;
  due.swap(mQueue);
  for (const TString& name : due) {
    // Without a script the names taken from the queue are dropped.
    if (mScript) RunFile(*mScript, name);
  }
  if (mDrawFrame) mDrawFrame();
  return false;
}

void TMainScriptHost::RunScript(const TString& name) { mQueue.push_back(name); }
