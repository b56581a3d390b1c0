/*
 * Identifies the listener root type by the address of an empty function.
 */
#include "framework/scene/nodes/scene_listener.h"

namespace {
void ListenerToken() {}
}  // namespace

VSceneTypeToken VSceneListener::GetFactory() { return reinterpret_cast<const void*>(&ListenerToken); }
