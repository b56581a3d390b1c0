#pragma once

#include <functional>
#include <memory>

#include "core/platform/text/string.h"

class Hadex;
class IFrameworkPlatform;
class IStringTable;
class TTaskList;
class VSceneInput;
class VSceneManager;
struct TSpriteContext;
class TTextureContext;
class TParticleServices;
class VAssetManager;

// The engine services scene nodes reach while they are declared, drawn and
// updated: the platform (time, tasks), the asset manager that loads images,
// animations, models and scripts by name, the texture context that makes
// textures and render targets, and what engine text sprites share. Whoever
// makes the scene controller makes one (the game at start-up, tests in their
// fixtures) and hands it to the controller, which gives it to every node it
// makes; nodes without one of their own ask their parent. Any member may be
// null where a service does not exist (a scene drawn without a display).
struct VSceneContext {
  IFrameworkPlatform* platform = nullptr;
  VAssetManager* assets = nullptr;
  std::shared_ptr<TTextureContext> textures;
  TSpriteContext* sprites = nullptr;
  // The core object, which replays the mouse position when picking rules
  // change; null where there is none.
  Hadex* core = nullptr;
  // The string table that labels are looked up in.
  IStringTable* strings = nullptr;
  // The tasks run after a display reset, once the display and the assets
  // are back (textures drawn by nodes themselves are drawn again there).
  TTaskList* restoreTasks = nullptr;
  // The scene input that keeps the keyboard focus.
  VSceneInput* input = nullptr;
  // What the scene's particle systems share (AssembleParticles).
  std::shared_ptr<TParticleServices> particles;
  // The scene manager whose main script queues the commands of buttons.
  VSceneManager* scenes = nullptr;
  // Plays a sound effect by name (the sounds of buttons); empty where the
  // game has no sound.
  std::function<void(const TString& name)> playEffect;
};
