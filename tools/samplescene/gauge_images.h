#pragma once

#include <string>

// Draws the sample's gauge images into the images folder, to be nine-sliced:
// the frame of a bar gauge ("ui_gauge_frame.png", 32 x 16, margins 7) and
// the meter that fills it ("ui_gauge_meter.png", 16 x 10, margins 4). False
// when an image could not be written.
bool WriteGaugeImages(const std::string& folder);
