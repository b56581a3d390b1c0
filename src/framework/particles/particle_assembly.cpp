#include "framework/particles/particle_assembly.h"

#include "core/particles/particle_services.h"
#include "framework/particles/particle_node.h"
#include "framework/scene/nodes/scene_context.h"

std::shared_ptr<TParticleServices> AssembleParticles(
    TSettingsStore& settings, VSceneContext& context,
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
  auto services = std::make_shared<TParticleServices>(settings, context.textures);
  context.particles = services;
#define SCENE_PARTICLE_REGISTER(name, Class) \
  if (registerType) registerType(name, &Class::Create);
  SCENE_PARTICLE_NODE_TYPES(SCENE_PARTICLE_REGISTER)
#undef SCENE_PARTICLE_REGISTER
  return services;
}
