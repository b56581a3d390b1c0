#pragma once

#include <string_view>

#include "core/platform/text/string.h"

// The values of board and level files as their readers see them: whether a
// number is written whole, and a value shown in a message.

// The blanks the number readings skip before a number: a form feed and a
// vertical tab among them too.
bool IsNumberBlank(char c);

// Whether a text holds one number, whole, as the engine string's number
// readings take it: blanks, then the number, then blanks. Those readings
// take the leading number of any text and pass over what follows it ("12abc"
// reads as 12, "0,25" as 0, "abc" as 0); the board and level readers name a
// number written so, with what it was read as.

// An optional sign and decimal digits of a number in the int range
// (TString::ToInt saturates one beyond it).
bool IsPlainInteger(std::string_view text);

// A decimal number with an optional fraction and exponent, or a
// hexadecimal float, after an optional sign, with "." as the decimal point
// (TString::ToFloat). "inf" and "nan", which that reading takes as 0, are
// not numbers here.
bool IsPlainNumber(std::string_view text);

// Some text of a file for a message, in double quotes: at most a few
// characters, each byte outside printable ASCII as "\xNN".
TString QuotedForMessage(std::string_view text);
