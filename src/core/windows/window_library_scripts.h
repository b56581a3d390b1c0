#pragma once

#include "core/platform/script/embedded_script.h"

// The window library (lua/window_library.lua beside this file), embedded by
// the build and run by every window script under the chunk name
// "gScreenInit".
const EmbeddedScripts& WindowLibraryScripts();
