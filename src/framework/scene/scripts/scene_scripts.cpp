/*
 * Finds an embedded script by name and returns its text, built by length without needing a
 * terminator.
 */
#include "framework/scene/scripts/scene_scripts.h"

#include <stdexcept>

TString SceneScript(std::string_view name) {
  const EmbeddedScript* script = SceneScripts().Find(name);
  if (script == nullptr) throw std::logic_error("a scene script was not embedded");
  return TString(script->text.data(), static_cast<int>(script->text.size()));
}
