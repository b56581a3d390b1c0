#pragma once

#include <memory>

class VSceneController;
class VSceneManager;
struct VSceneContext;

// Joins the sprite widgets to a scene, the one place the game, the tests and
// the benchmarks wire them: the widget node types and the radio groups of
// button declarations join the controller, the scene manager resets the
// labels of text labels and buttons after a change of language, the main
// script gets "GetTextSize", and the scene context learns the scene manager
// through which buttons queue their commands. The context's other services
// (and its "playEffect" for button sounds) are the caller's.
void AssembleWidgets(VSceneController& controller, VSceneManager& scenes,
                     const std::shared_ptr<VSceneContext>& context);
