#pragma once

#include <functional>
#include <string>

#include "framework/scene/nodes/scene_node.h"

// The widget node types under their declaration names, declared once, with
// the script reference's line of what each is.
#define SCENE_WIDGET_NODE_TYPES(X)                                                             \
  X("UISprite", VUISprite,                                                                     \
    "Declares an interface sprite: a box (w, h) with background, border and the callbacks of " \
    "its description (onclick, onmousedown, ...); those of the mouse (onclick, onmousedown, "  \
    "onmouseup, ...) come only with hittestself = true, without which the pointer passes "     \
    "through the box.")                                                                        \
  X("SpriteText", VSpriteText,                                                                 \
    "Declares a text label: label (a string-table label, or \"#text\"), font ({file, size, "   \
    "colour}), flags (alignment), autosize.")                                                  \
  X("SpriteTextEdit", VSpriteTextEdit,                                                         \
    "Declares a text box the player types into: multiline, length, editable, numeric, ...")    \
  X("SpriteButton", VSpriteButton,                                                             \
    "Declares a button with a label: command (run on a click, while the button's layer is "    \
    "still on top), type (0 plain, 1 toggle, 2 radio), sounds and the states of its looks.")   \
  X("SpriteSlider", VSpriteSlider,                                                             \
    "Declares a slider: a knob (its child \"knob\") along a track, value from 0 to 1.")        \
  X("SpriteScrollable", VSpriteScrollable,                                                     \
    "Declares a scroll container: its children move inside its clipped box.")                  \
  X("SlideList", VSlideList,                                                                   \
    "Declares a carousel of its children, numvisible at a time, spacing apart, moved by its "  \
    "arrows or by scripts.")                                                                   \
  X("BarGauge", VBarGauge, "Declares a gauge that shows a value from 0 to 1 as a bar.")        \
  X("SweepGauge", VSweepGauge,                                                                 \
    "Declares a gauge that shows a value from 0 to 1 as a dial's sweep: its image (at its "    \
    "own size) drawn as a fan of straight slices from its centre to points on its edge, one "  \
    "every numsegments-th of a turn (32), from sweepstart round to the value's angle "         \
    "(sweepend at 1; radians); a corner of the image between two points is cut off (a 2:1 "    \
    "image loses 2 % at a whole turn, a 300 x 20 one a third).")                               \
  X("SpriteGradient", VSpriteGradient,                                                         \
    "Declares a box filled with a colour gradient: hmode and vmode (what each axis drives), "  \
    "const1, const2.")

// Hands every widget node type to `registerType` (the scene controller's
// registration of a node type by name).
void RegisterWidgetNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);
