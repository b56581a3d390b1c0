#pragma once

#include "core/platform/text/string.h"

// Developer cheat codes. A code belongs to one computer and one game: it is
// made from the computer identity and the game's encryption key text, so a
// code handed out for one developer's computer does nothing elsewhere.

// The code for this computer identity and key: 16 letters and digits.
TString MakeCheatCode(const TString& computerId, const TString& encryptionKey);

// Whether `code` is the code for this identity and key (letter case ignored).
bool IsCheatCodeValid(const TString& code, const TString& computerId, const TString& encryptionKey);
