#pragma once

#include <functional>
#include <memory>

#include "framework/core/services/hadex.h"

class VSceneController;
class VSceneManager;

// The scene editor's place in a game, a test fixture or a benchmark.
//
// AssembleEditor gives the core object (through the makers it is made
// with) the scene editor to make last among its singletons: the "editor"
// package on the core's main Lua state, editing over `scenes`, joined to
// the core's fixed chain as its last hook while it lives. `controller`
// answers the scene controller, which the game makes after the core (empty:
// the package registered as "scene").
void AssembleEditor(HadexSingletonMakers& makers, VSceneManager& scenes,
                    std::function<VSceneController*()> controller = {});
