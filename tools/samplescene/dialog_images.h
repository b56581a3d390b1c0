#pragma once

#include <string>

// Writes the images of the sample's engine dialogs into `folder`/dialog:
// the splash card, the dialog panel and the three states of its button.
bool WriteDialogImages(const std::string& folder);
