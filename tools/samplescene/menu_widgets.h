#pragma once

#include <string>

// Draws the sample's menu widgets into the images folder, each to be
// nine-sliced: a panel ("ui_panel.png", 48 x 48, margins 16), a button in
// each of its looks ("ui_button.png", "ui_button_over.png",
// "ui_button_down.png", "ui_button_disabled.png", "ui_button_on.png",
// 64 x 32, margins 12), a slider track ("ui_track.png", 32 x 12, margins 6)
// and its knob ("ui_knob.png", 20 x 28). False when an image could not be
// written.
bool WriteMenuWidgetImages(const std::string& folder);
