#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/scene/nodes/scene_node.h"

class TParticleServices;
class TSettingsStore;
class TTextureContext;
struct VSceneContext;

// The particle node types under their declaration names, declared once.
#define SCENE_PARTICLE_NODE_TYPES(X)   \
  X("ParticleNode2D", V2DParticleNode, \
    "Declares a node that runs particle systems (system: name, file, datasources, vars).")

// Joins particles to a scene: makes the services every particle system of
// the scene shares (on the settings and the scene's texture context), puts
// them in the scene context that particle nodes read, and hands the node
// types to `registerType` (the scene controller's registration by name).
// The game's start-up, the tests and the benchmarks all call it.
std::shared_ptr<TParticleServices> AssembleParticles(
    TSettingsStore& settings, VSceneContext& context,
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType);
