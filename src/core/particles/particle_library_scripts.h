#pragma once

#include "core/platform/script/embedded_script.h"

// The particle system's Lua sources (lua/ beside this file), embedded by the
// build: "lua/renderer_2d_attributes.lua", the 2-D renderer's attributes, as
// text.
const EmbeddedScripts& ParticleLibraryScripts();

// "lua/particles.lua", the library every particle Lua state starts with,
// compiled by the build into a precompiled chunk (every burst of particles
// makes a state of its own, so the library is never compiled at run time).
const EmbeddedScripts& ParticleLibraryChunks();
