#pragma once

#include "core/platform/text/string.h"

// True when no byte of `text` is 0 or starts a multi-byte UTF-8 sequence
// (0xC0 and above); continuation bytes 0x80 to 0xBF alone pass. The engine's
// text entry uses it to tell typed text that needs no conversion.
bool IsPlainAscii(const char* text, unsigned length);
inline bool IsPlainAscii(const TString& text) { return IsPlainAscii(text.CStr(), text.Length()); }
