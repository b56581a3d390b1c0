/*
 * Puts the script's place in front of a warning's text: WarnOfNoEasingCurve words the fault,
 * WarnAtScriptPlace reports it, and ScriptPlace finds the place.
 */
#include "framework/scene/nodes/script_place.h"

#include "core/platform/log/content_error.h"
#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/events/easing_curves.h"
#include "framework/scene/nodes/scene_declarer.h"

TString ScriptPlace(lua_State* state) {
  if (state == nullptr) return {};
  // With no such package the cast gives null, and the line of the running script is used instead.
  if (const auto* declarer =
          dynamic_cast<const ISceneDeclarer*>(ILuaPackage::FindPackage(state, "scene"))) {
    TString place = declarer->DeclarationPlace();
    if (!place.IsEmpty()) return place;
  }
  return LuaTextAtScriptPlace(state, TString());
}

void WarnAtScriptPlace(lua_State* state, const TString& reason) {
  ContentError warning = ParseLuaError(ScriptPlace(state) + reason);
  warning.severity = ContentSeverity::kWarning;
  ReportContentError(warning);
}

void WarnOfNoEasingCurve(lua_State* state, const char* what, const TString& name) {
  if (name.IsEmpty() || IsEasingCurveName(name)) return;
  WarnAtScriptPlace(state,
                    TString::Format("%s \"%s\" is no easing curve (%s): the move goes evenly, "
                                    "as \"linear\"",
                                    what, name.CStr(), kEasingCurveNames));
}
