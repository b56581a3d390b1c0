#pragma once

#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/effects/effect_manager.h"

// Effect declarations through the scene controller: each effect type becomes
// a declaration hook taking one table, so that SceneFade{ ... } inside a
// node declaration attaches a fade to that node.
class VControllerEffectDeclarations : public IEffectDeclarations {
 public:
  explicit VControllerEffectDeclarations(VSceneController& controller) : mController(controller) {}

  void DefineEffectDeclaration(const TString& name, EffectDeclarationHook hook) override {
    // Effects take no keys from styles: the style is not passed on.
    mController.RegisterDCHook(
        name.CStr(),
        [hook = std::move(hook)](const VSceneController::NodePtr& parent, const VSceneController::TablePtr& style,
                                 lua_State* L) {
          (void)style;
          return hook(parent, L);
        },
        1);
  }

 private:
  VSceneController& mController;
};
