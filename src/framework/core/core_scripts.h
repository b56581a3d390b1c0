#pragma once

#include <string_view>

#include "core/platform/script/embedded_script.h"
#include "core/platform/text/string.h"

// The Lua scripts of the framework core (scripts/*.lua beside this file),
// embedded by the build: "scripts/colors.lua" defines FColor and Color,
// "scripts/asset_loading.lua" the asset package's convenience globals,
// "scripts/value_group.lua" ValueGroup.
const EmbeddedScripts& FrameworkCoreScripts();

// The text of one of them; a name that was not embedded is a fault of the
// build and throws std::logic_error.
TString FrameworkCoreScript(std::string_view name);
