#pragma once

#include <cstdint>
#include <span>

// The built-in default font image ("MVC4"), made at build time by the font
// maker from a packaged free font. Its licence is installed beside the
// program as "fonts/default.mvec.LICENSE".
std::span<const uint8_t> DefaultFontImage();
