/*
 * Creates the particle services of a scene, publishes them in the scene context, then offers each
 * listed node type to the registration callback and the script reference.
 */
#include "framework/particles/particle_assembly.h"

#include "core/particles/particle_services.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/particles/particle_node.h"
#include "framework/scene/nodes/scene_context.h"

namespace {

// For the script reference: the declaration function of the type.
constexpr VLuaDoc kParticleTypeDocs[] = {
#define SCENE_PARTICLE_DOC(name, Class, summary) \
  {name, "(description: table) -> declaration: function", summary},
    SCENE_PARTICLE_NODE_TYPES(SCENE_PARTICLE_DOC)
#undef SCENE_PARTICLE_DOC
};

}  // namespace

std::shared_ptr<TParticleServices> AssembleParticles(
    TSettingsStore& settings, VSceneContext& context,
    const std::function<void(const std::string& name, VSceneNode::Factory factory)>& registerType) {
  auto services = std::make_shared<TParticleServices>(settings, context.textures);
  // CreateParticleSystem makes nothing while this pointer is empty, so it is set before a node
  // type can be registered.
  context.particles = services;
#define SCENE_PARTICLE_REGISTER(name, Class, summary) \
  if (registerType) registerType(name, &Class::Create);
  // An empty `registerType` skips registration and documentation; the services are still made and
  // returned.
  SCENE_PARTICLE_NODE_TYPES(SCENE_PARTICLE_REGISTER)
#undef SCENE_PARTICLE_REGISTER
  if (registerType) DocumentGlobals(nullptr, "", kParticleTypeDocs);
  return services;
}
