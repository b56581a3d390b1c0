#pragma once

#include <cstddef>
#include <string_view>

// What a reader that finds a damaged XML text keeps of it.

// The end of the last complete element named `name` (any element for an
// empty name) that ends at or before `offset` (just after its end tag or
// "/>"), or 0 when there is none: the part of a damaged file that can be
// kept.
size_t EndOfLastElementBefore(std::string_view text, std::string_view name, size_t offset);
