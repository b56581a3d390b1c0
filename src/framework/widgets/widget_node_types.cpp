#include "framework/widgets/widget_node_types.h"

#include "framework/widgets/text/sprite_text.h"
#include "framework/widgets/text/sprite_text_edit.h"
#include "framework/widgets/controls/sprite_button.h"
#include "framework/widgets/controls/sprite_slider.h"
#include "framework/widgets/controls/bar_gauge.h"
#include "framework/widgets/controls/slide_list.h"
#include "framework/widgets/controls/sprite_gradient.h"
#include "framework/widgets/controls/sprite_scrollable.h"
#include "framework/widgets/controls/sweep_gauge.h"
#include "framework/widgets/drawing/ui_sprite.h"

void RegisterWidgetNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
#define REGISTER_WIDGET_NODE_TYPE(name, type) registerType(name, &type::Create);
  SCENE_WIDGET_NODE_TYPES(REGISTER_WIDGET_NODE_TYPE)
#undef REGISTER_WIDGET_NODE_TYPE
}
