#pragma once

#include <string>

// Writes the images of the sample's engine dialogs into `folder`/dialog:
// the splash card, the two dialog panels, the shade under the taller one
// and the three states of their button.
bool WriteDialogImages(const std::string& folder);
