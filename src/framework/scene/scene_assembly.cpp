/*
 * Builds the scene controller first, then the effect declarations over it and the effect manager
 * over those, and ties the controller to a scene manager through callbacks. The callbacks hold
 * plain pointers and references, so the destructor clears them before it destroys anything.
 * AssembleScene makes the object and hooks up the declarations, while JoinChain stays a separate
 * call.
 */
#include "framework/scene/scene_assembly.h"

#include "framework/core/services/hadex.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/effects/controller_effect_declarations.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/scene_node_types.h"

VSceneServices::VSceneServices(IMainSceneManager& scenes, TTaskList& tasks,
                               ILuaMappable* managerMethods)
    : mController(std::make_unique<VSceneController>(scenes, managerMethods)) {
  RegisterSceneNodeTypes(*mController);
  mEffectDeclarations = std::make_unique<VControllerEffectDeclarations>(*mController);
  mEffects = std::make_unique<VEffectManager>(scenes.GetScript(), tasks, mEffectDeclarations.get());
}

VSceneServices::~VSceneServices() {
  // Null unless RunDeclarationsOf was called; if it was, the scene manager must still be alive
  // here.
  if (mDeclaringScenes != nullptr) mDeclaringScenes->SetDeclarationRunner({});
  mController->SetSceneScriptHandler({});
  // Reverse of construction: the effect manager was given a plain pointer to the declarations,
  // which were built on the controller.
  mEffects.reset();
  mEffectDeclarations.reset();
  mController.reset();
}

VSceneServices::NodeTypeRegistrar VSceneServices::NodeTypes() const {
  // The returned function keeps this bare pointer, so it must not be called once this object is
  // gone.
  VSceneController* controller = mController.get();
  return [controller](const std::string& name, VSceneNode::Factory factory) {
    controller->RegisterNodeType(name, factory);
  };
}

void VSceneServices::RunDeclarationsOf(VSceneManager& scenes) {
  VSceneController* controller = mController.get();
  scenes.SetDeclarationRunner(
      [controller](const VSceneManager::NodePtr& parent, const std::shared_ptr<VLuaTable>& table) {
        controller->RunTable(parent, table);
      });
  // A layer whose scene file fails goes again instead of waiting empty.
  controller->SetSceneScriptHandler(
      [&scenes](const VSceneManager::NodePtr& node, bool ran, bool madeScene,
                const TString& error) { scenes.NoteSceneScript(node, ran, madeScene, error); });
  mDeclaringScenes = &scenes;
}

void VSceneServices::JoinChain(Hadex& hadex) {
  hadex.SetChainMember(HadexChainMember::kSceneController, mController.get());
  hadex.SetChainMember(HadexChainMember::kEffectManager, mEffects.get());
}

std::unique_ptr<VSceneServices> AssembleScene(VSceneManager& scenes, TTaskList& tasks) {
  auto services = std::make_unique<VSceneServices>(scenes, tasks, &scenes.LuaMethods());
  services->RunDeclarationsOf(scenes);
  return services;
}
