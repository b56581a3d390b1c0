#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/scene/nodes/scene_node.h"

class Hadex;
class IMainSceneManager;
class ILuaMappable;
class TTaskList;
class VControllerEffectDeclarations;
class VEffectManager;
class VSceneController;
class VSceneManager;

// The scene subsystem as the game, the test fixtures and the benchmarks join
// it: the scene controller (the package "scene", carrying the scene manager's
// Lua methods when given) with the engine's node types registered, and the
// effect manager (the package "effect") on the main script and the task list,
// whose effect types declare through the controller (SceneFade{ ... } inside a
// node's description attaches a fade to it). Other subsystems add their node
// types through NodeTypes().
class VSceneServices {
 public:
  using NodeTypeRegistrar =
      std::function<void(const std::string& name, VSceneNode::Factory factory)>;

  VSceneServices(IMainSceneManager& scenes, TTaskList& tasks,
                 ILuaMappable* managerMethods = nullptr);
  // Takes the scene manager's declarations back when it runs them, then
  // destroys the effect manager and the controller. A core object joined
  // with JoinChain must be gone first: its chain holds both.
  ~VSceneServices();
  VSceneServices(const VSceneServices&) = delete;
  VSceneServices& operator=(const VSceneServices&) = delete;

  VSceneController& Controller() const { return *mController; }
  VEffectManager& Effects() const { return *mEffects; }
  // Registers a node type with the controller by its declaration name.
  NodeTypeRegistrar NodeTypes() const;

  // The scene manager runs the declarations of its scenes through the
  // controller, and is told of the scene scripts that fail, until this
  // object goes.
  void RunDeclarationsOf(VSceneManager& scenes);
  // The controller and the effect manager take their places in the core
  // object's event chain.
  void JoinChain(Hadex& hadex);

 private:
  std::unique_ptr<VSceneController> mController;
  std::unique_ptr<VControllerEffectDeclarations> mEffectDeclarations;
  std::unique_ptr<VEffectManager> mEffects;
  VSceneManager* mDeclaringScenes = nullptr;
};

// The scene subsystem over a scene manager: the controller carries the
// manager's Lua methods and the manager runs its declarations through it.
std::unique_ptr<VSceneServices> AssembleScene(VSceneManager& scenes, TTaskList& tasks);
