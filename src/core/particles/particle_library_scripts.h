#pragma once

#include "core/platform/script/embedded_script.h"

// The particle system's Lua sources (lua/ beside this file), embedded by the
// build: "lua/particles.lua", the library every particle Lua state starts
// with, and "lua/renderer_2d_attributes.lua", the 2-D renderer's attributes.
const EmbeddedScripts& ParticleLibraryScripts();
