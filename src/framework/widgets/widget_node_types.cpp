/*
 * Expands the one list of widget types twice, into script reference rows and into registration
 * calls, so a type added to the list gets both. Its class must be declared by an include here,
 * because the second expansion names its Create function.
 */
#include "framework/widgets/widget_node_types.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/bar_gauge.h"
#include "framework/widgets/controls/slide_list.h"
#include "framework/widgets/controls/sprite_button.h"
#include "framework/widgets/controls/sprite_gradient.h"
#include "framework/widgets/controls/sprite_scrollable.h"
#include "framework/widgets/controls/sprite_slider.h"
#include "framework/widgets/controls/sweep_gauge.h"
#include "framework/widgets/drawing/ui_sprite.h"
#include "framework/widgets/text/sprite_text.h"
#include "framework/widgets/text/sprite_text_edit.h"

namespace {

// For the script reference: the declaration functions of the types.
constexpr VLuaDoc kWidgetTypeDocs[] = {
#define WIDGET_NODE_TYPE_DOC(name, type, summary) \
  {name, "(description: table) -> declaration: function", summary},
    SCENE_WIDGET_NODE_TYPES(WIDGET_NODE_TYPE_DOC)
#undef WIDGET_NODE_TYPE_DOC
};

}  // namespace

void RegisterWidgetNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
#define REGISTER_WIDGET_NODE_TYPE(name, type, summary) registerType(name, &type::Create);
  // The first entry becomes registerType("UISprite", &VUISprite::Create); and the rest follow in
  // list order. An empty registerType would throw std::bad_function_call here.
  SCENE_WIDGET_NODE_TYPES(REGISTER_WIDGET_NODE_TYPE)
#undef REGISTER_WIDGET_NODE_TYPE
  DocumentGlobals(nullptr, "", kWidgetTypeDocs);
}
