#pragma once

#include <string_view>

#include "core/platform/script/embedded_script.h"
#include "core/platform/text/string.h"

// The Lua scripts of the scene graph (*.lua beside this file), embedded by
// the build: "scripts/scriptable.lua" (the globals of every object script),
// "scripts/self.lua" (Self), "scripts/animated_sprite.lua" (frames and
// setframe) and "scripts/declaration_helpers.lua" (the style, group and
// window helpers of scene scripts, a chunk answering the function that
// defines them).
const EmbeddedScripts& SceneScripts();

// The text of one of them; a name that was not embedded is a fault of the
// build and throws std::logic_error.
TString SceneScript(std::string_view name);
