#pragma once

#include "core/platform/text/string.h"
#include "lua/lua.h"

// Where a game's script wrote what the engine reads now, as the language
// puts a place before a message ("<file>:<line>: "): the declaration being
// made (a SceneFade{...} in a scene file, scene.CreateNode), else the line
// of the script that runs (a method's call, effect.CreateEffect); empty
// when neither is known.
TString ScriptPlace(lua_State* state);

// Names a fault of what a script wrote, once, as a warning at ScriptPlace:
// for what the engine takes without an error but that cannot be what its
// author meant (a track that moves nothing for a misspelt kind).
void WarnAtScriptPlace(lua_State* state, const TString& reason);

// Names a curve's name that is none (a misspelt "easeoutbonce", or a curve
// the engine lacks, "easeinoutquad") as a warning at ScriptPlace: the move
// it was to shape goes evenly, as "linear" would. `what` says where the
// name stands ("the SceneFade's interp"). Nothing for a curve's name or "".
void WarnOfNoEasingCurve(lua_State* state, const char* what, const TString& name);
