#pragma once

#include <cstddef>
#include <string_view>

#include "core/platform/text/string.h"

// Whether the text is a well-formed XML document of the kind the game's
// content files are: UTF-8 without control characters, an optional
// declaration, comments and processing instructions, one root element,
// properly nested elements with quoted attributes (each named once), and
// only the predefined and numeric entities. The engine's XML reader takes
// anything and builds what it can; this check is what tells a damaged file
// from a sound one. On a fault it answers false, with the byte offset of
// the first fault and the reason.
bool CheckXmlText(std::string_view text, size_t& offset, TString& reason);
