/*
 * Finds an embedded script by name and returns its text as a string, throwing when the name is
 * unknown.
 */
#include "framework/core/core_scripts.h"

#include <stdexcept>

TString FrameworkCoreScript(std::string_view name) {
  const EmbeddedScript* script = FrameworkCoreScripts().Find(name);
  if (script == nullptr) throw std::logic_error("a framework script was not embedded");
  return TString(script->text.data(), static_cast<int>(script->text.size()));
}
