#pragma once

#include <string>

// Draws the sample's hidden-object room into the images folder: the painted
// room ("hog_room.png", 800 x 600) and its twelve objects ("hog/<name>.png").
// False when an image could not be written.
bool WriteHogRoomImages(const std::string& folder);
