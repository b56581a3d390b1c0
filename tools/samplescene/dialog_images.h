#pragma once

#include <string>

// Writes the images of the sample's splash card and questions into
// `folder`/dialog: the card, the two question panels and the three states
// of their button.
bool WriteDialogImages(const std::string& folder);
