#pragma once

#include <cstdint>

#include "core/platform/text/string.h"
#include "framework/core/framework_platform.h"

// Formats an amount in the current language: the string table's format text
// for the amount's magnitude ("localizer_number_*_format" or
// "localizer_currency_*_format") receives the digit groups as integers, so
// separators and signs belong to each language's texts. Negative amounts
// use the tens text with the whole amount.
TString FormatLocalizedAmount(IStringTable& strings, int32_t amount, bool currency);
