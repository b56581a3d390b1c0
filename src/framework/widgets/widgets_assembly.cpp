/*
 * Hooks widget support into an existing controller, scene manager and main script; the context and
 * the script are optional, and the steps that need them are skipped when they are null.
 */
#include "framework/widgets/widgets_assembly.h"

#include "framework/core/binding/script.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/widgets/controls/radio_group_declaration.h"
#include "framework/widgets/text/label_reset_spider.h"
#include "framework/widgets/text/text_measure.h"
#include "framework/widgets/widget_node_types.h"

void AssembleWidgets(VSceneController& controller, VSceneManager& scenes,
                     const std::shared_ptr<VSceneContext>& context) {
  RegisterWidgetNodeTypes([&controller](const std::string& name, VSceneNode::Factory factory) {
    controller.RegisterNodeType(name, factory);
  });
  controller.SetRadioGroupFactory([] { return std::make_shared<VRadioGroupDeclaration>(); });
  scenes.SetLabelResetSpider([] { return std::make_unique<VLabelResetSpider>(); });
  if (context) context->scenes = &scenes;
  // The Lua global holds the context weakly, so registering it does not keep the context alive;
  // once the context is gone, lock() answers null.
  const std::weak_ptr<VSceneContext> weakContext = context;
  if (const std::shared_ptr<VScript> script = scenes.GetScript()) {
    VTextMeasure::RegisterLuaGlobal(script->GetState(),
                                    [weakContext] { return weakContext.lock(); });
  }
}
