/*
 * Gives Lua scripts the pause flags and the pause window through the "pause" package. The getters
 * and setters work on the same PauseFlags that the loss of the focus reads and sets, so a script
 * and the automatic pause see each other's changes at once.
 */
#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/pause_manager.h"

namespace {

// For the script reference.
constexpr VLuaDoc kPauseDocs[] = {
    {"SetPauseAvailable", "(available: boolean) -> nothing",
     "Allows or forbids the pause that comes when the game window loses the focus."},
    {"IsPauseAvailable", "() -> boolean", "Whether losing the focus pauses the game."},
    {"ShowPauseWindow", "() -> nothing",
     "Opens the pause screen (hadex.SetPauseScript names it) with the next commands; nothing "
     "when none is named. A pause screen that cannot open (its script does not compile) clears "
     "the pause, so that the next loss of the focus pauses again."},
    {"IsPaused", "() -> boolean",
     "Whether the game is paused (by a script or by losing the focus)."},
    {"SetPaused", "(paused: boolean) -> nothing",
     "Sets whether the game is paused; only a script clears a pause (or a pause screen that "
     "cannot open)."},
};

}  // namespace

void RPauseManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  // The name SetPaused is also used from within the engine: the command that ShowPauseWindow
  // queues calls pause.SetPaused(false) as Lua text, so renaming the binding means changing that
  // text too.
  const auto docs = methods.Document(kPauseDocs);
  methods.Bind("SetPauseAvailable", this, &RPauseManager::SetPauseAvailable);
  methods.Bind("IsPauseAvailable", this, &RPauseManager::IsPauseAvailable);
  methods.Bind("ShowPauseWindow", this, &RPauseManager::ShowPauseWindow);
  methods.Bind("IsPaused", this, &RPauseManager::IsPaused);
  methods.Bind("SetPaused", this, &RPauseManager::SetPaused);
}
