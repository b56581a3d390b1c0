#pragma once

#include "core/platform/text/string.h"

// Text helpers of the window library's hot keys.

// The label without its first "&", and the key that the "&" marked: "@"
// followed by the next character when that is a one-byte character, empty
// otherwise (also when there is no "&"). "E&xit" gives "Exit" and "@x".
struct TStrippedLabel {
  TString label;
  TString key;
};
TStrippedLabel StripKeyFromLabel(const TString& label);

// The text with the hot key's character underlined: the first occurrence,
// ignoring case, of the hot-key label's last character is wrapped in "<u>"
// and "</u>". An empty label, or a character the text lacks, leaves the text
// as it is.
TString TagHotKey(const TString& hotKeyLabel, const TString& text);
