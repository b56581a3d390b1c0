#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/core/services/hadex.h"
#include "framework/scene/nodes/scene_node.h"

class VSceneManager;

// The zone subsystem's place in a game, a test fixture or a benchmark.
//
// AssembleZones gives the core object (through the makers it is made with)
// the zone controller to make in its place among its singletons; when a
// scene manager is given, the controller's debug drawing runs after its
// overlay in every frame while the controller lives.
void AssembleZones(HadexSingletonMakers& makers, VSceneManager* scenes);

// What that factory makes: the zone controller on the main Lua state (which
// may be null), drawing after the scene manager's overlay when one is
// given, owned by the answer. Programs without a core object (benchmarks)
// make it themselves.
std::shared_ptr<void> AssembleZoneController(lua_State* mainState, VSceneManager* scenes);

// Hands the zone node types ("PathingNode2D") to `registerType` (the scene
// controller's registration of a node type by name).
void RegisterZoneNodeTypes(
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);
