#pragma once

#include <functional>
#include <string>

#include "framework/scene/nodes/scene_node.h"

// The widget node types under their declaration names, declared once.
#define SCENE_WIDGET_NODE_TYPES(X) \
  X("UISprite", VUISprite)        \
  X("SpriteText", VSpriteText)    \
  X("SpriteTextEdit", VSpriteTextEdit) \
  X("SpriteButton", VSpriteButton) \
  X("SpriteSlider", VSpriteSlider) \
  X("SpriteScrollable", VSpriteScrollable) \
  X("SlideList", VSlideList)      \
  X("BarGauge", VBarGauge)        \
  X("SweepGauge", VSweepGauge)    \
  X("SpriteGradient", VSpriteGradient)

// Hands every widget node type to `registerType` (the scene controller's
// registration of a node type by name).
void RegisterWidgetNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);
