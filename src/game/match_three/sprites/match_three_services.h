#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/scene/nodes/scene_context.h"

class Hadex;
class R3Game;
class TTaskList;

// What the match-three game is made from: the core object (its main Lua
// state, where "r3" is published, and its value store), the task list of
// the game's timed updates, the scene context its sprites load and move
// through, and the random source of new piece types.
struct R3GameServices {
  Hadex* core = nullptr;
  TTaskList* tasks = nullptr;
  std::shared_ptr<VSceneContext> scene;
  std::function<uint32_t()> random;
};

// Destroys the game in `game` (if any) and makes a new one, drawn through
// the scene. The main routine, tests and benchmarks all make it here.
void CreateR3Game(std::unique_ptr<R3Game>& game, const R3GameServices& services);
